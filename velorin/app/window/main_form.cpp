#include "velorin/app/window/main_form.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/notice_box.h"
#include "platform/scoped_flag.h"
#include "platform/shell_open.h"
#include "platform/str_to_int.h"
#include "platform/text.h"
#include "velorin/app/window/details_form.h"
#include "velorin/app/window/details_page.h"
#include "velorin/app/port/port_discovery.h"
#include "velorin/app/port/port_discovery_win.h"
#include "velorin/app/port/port_open_message.h"
#include "velorin/app/port/port_setting_items.h"
#include "velorin/app/scan/received_data.h"
#include "velorin/app/scan/received_reads_win.h"
#include "velorin/app/scan/scan_encoding.h"
#include "velorin/app/scan/scan_shaping.h"
#include "velorin/app/window/velorin_settings.h"
#include "velorin/resources/resource_ids.h"
#include "velorin/sendkey/typing_method.h"
#include "velorin/sendkey/sendkey.h"

#include <dbt.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velorin {

TfrmMain* frmMain = nullptr;

namespace {

constexpr const char* kCredits =
    "このソフトウェアは下記のコンポーネントを使用しています。\r\n"
    "\r\n"
    "2026 Sendkey キー送信  Velorin開発チーム\r\n"
    "2026 CommX シリアル通信  Velorin開発チーム\r\n"
    "2026 TTrayIcon タスクトレイアイコン  Velorin開発チーム";

std::vector<std::string> ItemTexts(const plat::TComboBox& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Item(i));
    return items;
}

// Selects the item showing `text`, or none when the list has no such item.
void SelectText(plat::TComboBox& list, std::string_view text) {
    list.SetItemIndex(FindItemIgnoringCase(ItemTexts(list), text));
}

// For the enumerations: a value outside the enumeration leaves the selection as it was.
void SelectEnumText(plat::TComboBox& list, std::optional<std::string_view> text) {
    if (text) SelectText(list, *text);
}

void Pause10ms() { ::Sleep(10); }

constexpr UINT kScanHandlingMessage = WM_APP + 1;
constexpr UINT kPortGoneMessage = WM_APP + 2;
constexpr UINT kJournalFlushMessage = WM_APP + 3;
constexpr UINT_PTR kScanTimerId = 1;
constexpr UINT_PTR kReconnectTimerId = 2;
constexpr UINT_PTR kJournalTimerId = 3;
// Readers 2 …: each its own retry timer, this plus its number.
constexpr UINT_PTR kOtherReconnectTimerBase = 16;
// While the journal is on: lines a held file did not take are tried again, and a new day sweeps
// the old day files, without waiting for the next scan. Soon enough that a person who closed the
// day's file finds the lines in it at once; rare enough to cost nothing.
constexpr UINT kJournalTimerMs = 5000;

// What a cut must not split: the rules' finds, in UTF-8 too (a scan may be either).
std::vector<std::string> KeptWhole(const TScanShaping& shaping) {
    return FindsInEitherEncoding(shaping, [](std::string_view ansi) { return plat::AnsiToUtf8(ansi); });
}

plat::UniqueIcon LoadIconResource(int id) {
    return plat::UniqueIcon(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
}

}  // namespace

void TfrmMain::FormCreate() {
    savedSettings_ = LoadVelorinSettings(IniGT1);
    std::vector<std::string> refusedSettings = ApplySettings(savedSettings_);
    StartOtherReaders(savedSettings_.OtherReaders, refusedSettings);
    const std::string refused = RefusedShapingMessage(refusedSettings);
    // Told before the port opens, so no scan waits behind the box; what it names is not used.
    if (!refused.empty()) plat::MessageDlg(refused, plat::TMsgDlgType::mtWarning, plat::mbOK, 0);
    journal_.Start(journalSettings_, IniGT1.Path());
    PopupMenu1.SetVisible(logMenuItem_, journal_.On());
    RefreshPortList();
    Pause10ms();
    try {
        SelectPortSettings();
        portOpener_.OpenNoting();
    } catch (const std::exception& error) {
        // Also with FollowReader=1: nobody knows which port present at start is the reader, so none
        // is followed; one that arrives later may be.
        ShowPortOpenMessage(kPortOpenCaptionAtStart, error);
    }
    OpenOtherReaders();
    connectedIcon_ = LoadIconResource(IDI_MAIN);
    disconnectedIcon_ = LoadIconResource(IDI_DISCONNECTED);
    // A port missing at start is waited for like one that went away (the retry timer).
    ShowConnection();
    TrayIcon1.SetActive(true);
    TrayIcon1.SetPopupMenu(&PopupMenu1);
    // From here on the port's opens and closes handle messages while they wait (a Bluetooth
    // port's open can take seconds); the keeper keeps the port actions from nesting.
    CommX1.SetHandleMessagesWhileWaiting(true);
    for (const auto& reader : otherReaders_) reader->Port.SetHandleMessagesWhileWaiting(true);
    formCreated_ = true;
    journal_.OnFailedChange = [this] { ShowConnection(); };
    // The unclosed brace of the block being typed, told with the other failed scans.
    SetUnclosedBraceTeller([this] {
        const TScanBlock* const typing = scanRoute_.BlockBeingTyped();
        if (!typing) return TellFailedScan(TScanNoticeKind::snUnclosedBrace, "不正な文字があります", {});
        TellFailedScan(TScanNoticeKind::snUnclosedBrace, NamedForReader(*typing, "不正な文字があります"),
                       scanRoute_.ShownBlockText(*typing));
    });
    if (journal_.On()) ::SetTimer(Handle(), kJournalTimerId, kJournalTimerMs, nullptr);
    ScheduleJournalFlush();
}

void TfrmMain::StartOtherReaders(const std::vector<TVelorinSettings>& readers, std::vector<std::string>& refused) {
    for (const TVelorinSettings& settings : readers) StartOtherReader(settings, refused);
}

// A reader made, its port still closed, its scans on the road at its number's place.
void TfrmMain::StartOtherReader(const TVelorinSettings& settings, std::vector<std::string>& refused) {
    const std::string name = "リーダー" + std::to_string(settings.ReaderNumber);
    int holder = CommX1.PortNo() == settings.PortNo ? 1 : 0;
    for (const auto& reader : otherReaders_) {
        if (!holder && reader->Port.PortNo() == settings.PortNo) holder = reader->Number;
    }
    if (holder) {
        // Two readers on one port would take turns at it, each open refused by the other.
        refused.push_back(name + ": " + PortNoItemText(settings.PortNo) + " はリーダー" + std::to_string(holder) +
                          "が使っています");
        idleReaders_.push_back(settings);
        return;
    }
    auto reader = std::make_unique<TOtherReader>(
        settings.ReaderNumber, journal_, [this] { ShowConnection(); }, [this] { ScheduleJournalFlush(); },
        [this, number = settings.ReaderNumber] { SaveOtherReaderIdentity(number); });
    TOtherReader& unit = *reader;
    for (const std::string& line : unit.Apply(settings, [](std::string_view ansi) { return plat::AnsiToUtf8(ansi); })) {
        refused.push_back(name + ": " + line);
    }
    const std::size_t roadIndex = static_cast<std::size_t>(settings.ReaderNumber - 1);
    scanRoad_.SetReader(roadIndex, &unit.Assembler);
    unit.Port.OnReceive = [this, &unit](TCustomCommX*, int size) {
        ReadReceivedInto(unit.Port, unit.Assembler, size);
        scanScheduler_.BytesAdded();
    };
    unit.Port.OnGone = [this, &unit, roadIndex](TCustomCommX*) {
        journal_.NotePortEvent(unit.Port.PortNo(), journal_.PortEvents().Gone());
        ScheduleJournalFlush();
        ::PostMessageW(Handle(), kPortGoneMessage, roadIndex, 0);
    };
    // No reader follows its device to a port another reader uses.
    unit.Opener.PortsOfOtherReaders = [this, port = &unit.Port] { return PortsOfReadersBut(port); };
    portOpener_.PortsOfOtherReaders = [this] { return PortsOfReadersBut(&CommX1); };
    const auto after = std::find_if(otherReaders_.begin(), otherReaders_.end(),
                                    [&](const auto& each) { return each->Number > unit.Number; });
    otherReaders_.insert(after, std::move(reader));
}

// Off the road and closed; what it had not typed yet goes with it.
void TfrmMain::StopOtherReader(int number) {
    const auto found = std::find_if(otherReaders_.begin(), otherReaders_.end(),
                                    [&](const auto& each) { return each->Number == number; });
    if (found == otherReaders_.end()) return;
    scanRoad_.SetReader(static_cast<std::size_t>(number - 1), nullptr);
    ::KillTimer(Handle(), kOtherReconnectTimerBase + static_cast<UINT_PTR>(number));
    (*found)->Port.OnReceive = nullptr;
    (*found)->Port.OnGone = nullptr;
    otherReaders_.erase(found);
}

std::vector<std::int32_t> TfrmMain::PortsOfReadersBut(const TCommX* own) {
    std::vector<std::int32_t> ports;
    if (own != &CommX1) ports.push_back(CommX1.PortNo());
    for (const auto& reader : otherReaders_) {
        if (&reader->Port != own) ports.push_back(reader->Port.PortNo());
    }
    return ports;
}

// Each after reader 1, each on its own: one missing is retried by its own keeper and holds no
// other up.
void TfrmMain::OpenOtherReaders() {
    for (const auto& reader : otherReaders_) {
        if (reader->Port.IsOpen()) continue;
        try {
            reader->Opener.OpenNoting();
        } catch (const std::exception& error) {
            ShowPortOpenMessage(reader->Port, kPortOpenCaptionAtStart, error);
        }
        // As reader 1's from FormCreate on: opens and closes handle messages while they wait.
        if (formCreated_) reader->Port.SetHandleMessagesWhileWaiting(true);
    }
}

TOtherReader* TfrmMain::OtherReaderOf(const TScanBlock& block) { return OtherReaderAt(block.Reader); }

TOtherReader* TfrmMain::OtherReaderAt(std::size_t roadIndex) {
    for (const auto& reader : otherReaders_) {
        if (static_cast<std::size_t>(reader->Number - 1) == roadIndex) return reader.get();
    }
    return nullptr;
}

TCommX& TfrmMain::PortOf(const TScanBlock& block) {
    TOtherReader* other = OtherReaderOf(block);
    return other ? other->Port : CommX1;
}

TPortKeeper& TfrmMain::KeeperOf(std::size_t roadIndex) {
    TOtherReader* other = OtherReaderAt(roadIndex);
    return other ? other->Opener.Keeper() : portOpener_.Keeper();
}

std::string TfrmMain::NamedForReader(const TScanBlock& block, std::string_view text) {
    if (otherReaders_.empty()) return std::string(text);
    const TOtherReader* other = OtherReaderOf(block);
    return ReaderName(other ? other->Number : 1, PortOf(block).PortNo()) + ": " + std::string(text);
}

// The port is still closed: the component only stores each setting.
std::vector<std::string> TfrmMain::ApplySettings(const TVelorinSettings& settings) {
    StorePortSettings(portOpener_, CommX1, settings);
    chkAddLF.SetChecked(settings.AddLF);
    chkAddCR.SetChecked(settings.AddCR);
    ApplyScanRules(settings);
    SetTypingMethod(settings.Method);
    SetHoldModifiers(settings.HoldModifiers);
    journalSettings_ = settings.Journal;
    shapingSettings_ = settings.Shaping;
    TShapingCheck shaping = CheckShaping(settings, [](std::string_view ansi) { return plat::AnsiToUtf8(ansi); });
    shaping_ = std::move(shaping.Shaping);
    assembler_.KeepWhole(KeptWhole(shaping_));
    return std::move(shaping.Refused);
}

void TfrmMain::ApplyScanRules(const TVelorinSettings& settings) {
    assembler_.SetRules(TScanLimits{.GapMs = settings.ScanGapMs},
                        settings.Notation ? TScanText::stKeyStrings : TScanText::stAsItStands, settings.Encoding);
}

void TfrmMain::ApplyDetails(const TVelorinSettings& settings) {
    ApplyScanRules(settings);
    // The page refused what the check would not use: all of it is used.
    shapingSettings_ = settings.Shaping;
    shapingChosen_ = CheckShaping(settings).Shaping;
    // Until the new rules are taken, a cut splits neither the old rules' finds nor the new ones.
    std::vector<std::string> finds = KeptWhole(shaping_);
    for (std::string& find : KeptWhole(*shapingChosen_)) finds.push_back(std::move(find));
    assembler_.KeepWhole(std::move(finds));
    typingChosen_ = TTypingChoice{settings.Method, settings.HoldModifiers};
    if (!scanScheduler_.Handling()) TakeChosenTyping();
    portOpener_.SetFollowReader(settings.FollowReader);
    if (settings.Journal != journalSettings_) StartJournal(settings.Journal);
    ApplyOtherReaders(settings.OtherReaders);
    ShowConnection();
}

// The details page's readers 2 …: one taken out is closed, one whose port or line changed is
// opened again with them, one added is opened; the others go on as they are, their shaping taken.
void TfrmMain::ApplyOtherReaders(const std::vector<TVelorinSettings>& readers) {
    // Their closes and opens wait with messages handled, as a keeper's actions do.
    const plat::ScopedFlag changing(readersChanging_);
    ChangeOtherReaders(readers);
}

void TfrmMain::ChangeOtherReaders(const std::vector<TVelorinSettings>& readers) {
    const auto chosen = [&](int number) {
        const auto found = std::find_if(readers.begin(), readers.end(),
                                        [&](const TVelorinSettings& each) { return each.ReaderNumber == number; });
        return found == readers.end() ? nullptr : &*found;
    };
    std::vector<int> stopped;
    for (const auto& reader : otherReaders_) {
        const TVelorinSettings* settings = chosen(reader->Number);
        if (!settings || !reader->SamePort(*settings)) stopped.push_back(reader->Number);
    }
    for (const int number : stopped) StopOtherReader(number);
    idleReaders_.clear();
    std::vector<std::string> refused;
    const auto toUtf8 = [](std::string_view ansi) { return plat::AnsiToUtf8(ansi); };
    for (const TVelorinSettings& settings : readers) {
        TOtherReader* running = OtherReaderAt(static_cast<std::size_t>(settings.ReaderNumber - 1));
        if (running) {
            running->ApplyScanRules(settings, toUtf8);
        } else {
            StartOtherReader(settings, refused);
        }
    }
    OpenOtherReaders();
}

void TfrmMain::TakeChosenShaping() {
    if (!shapingChosen_) return;
    shaping_ = std::move(*shapingChosen_);
    shapingChosen_.reset();
    assembler_.KeepWhole(KeptWhole(shaping_));
}

void TfrmMain::TakeChosenTyping() {
    if (!typingChosen_) return;
    SetTypingMethod(typingChosen_->Method);
    SetHoldModifiers(typingChosen_->HoldModifiers);
    typingChosen_.reset();
}

// Started, stopped, or moved to another folder while Velorin runs; the tray follows.
void TfrmMain::StartJournal(const TJournalSettings& settings) {
    journalSettings_ = settings;
    journal_.Start(settings, IniGT1.Path());
    if (journal_.On()) {
        ::SetTimer(Handle(), kJournalTimerId, kJournalTimerMs, nullptr);
    } else {
        ::KillTimer(Handle(), kJournalTimerId);
    }
    PopupMenu1.SetVisible(logMenuItem_, journal_.On());
    ShowConnection();
}

// The values as they are now: the settings window changes the component and the boxes directly,
// and a followed reader's port number is the one saved.
TVelorinSettings TfrmMain::CurrentSettings() {
    return {
        .PortNo = CommX1.PortNo(),
        .BitRate = CommX1.BitRate(),
        .CharSize = CommX1.CharSize(),
        .ParityBit = CommX1.ParityBit(),
        .StopBit = CommX1.StopBit(),
        .FlowControl = CommX1.FlowCtrl(),
        .FollowReader = portOpener_.FollowReader(),
        .Reader = portOpener_.Reader(),
        .AddLF = chkAddLF.Checked(),
        .AddCR = chkAddCR.Checked(),
        .ScanGapMs = assembler_.ChosenLimits().GapMs,
        .Notation = assembler_.ChosenText() == TScanText::stKeyStrings,
        .Encoding = assembler_.ChosenEncoding(),
        .Shaping = shapingSettings_,
        .Method = typingChosen_ ? typingChosen_->Method : TypingMethod(),
        .HoldModifiers = typingChosen_ ? typingChosen_->HoldModifiers : HoldModifiers(),
        .Journal = journalSettings_,
        .OtherReaders = OtherReadersNow(),
    };
}

std::vector<TVelorinSettings> TfrmMain::OtherReadersNow() {
    std::vector<TVelorinSettings> readers = idleReaders_;
    for (const auto& reader : otherReaders_) readers.push_back(reader->Current());
    std::sort(readers.begin(), readers.end(),
              [](const TVelorinSettings& a, const TVelorinSettings& b) { return a.ReaderNumber < b.ReaderNumber; });
    return readers;
}

void TfrmMain::CommX1Gone() {
    journal_.NotePortEvent(CommX1.PortNo(), journal_.PortEvents().Gone());
    ScheduleJournalFlush();
    // Closed from the message loop, not from inside the component's notification.
    ::PostMessageW(Handle(), kPortGoneMessage, 0, 0);
}

void TfrmMain::RunUserPortAction(std::function<void()> action) {
    portOpener_.Keeper().RunUserAction(std::move(action));
}

void TfrmMain::ScheduleJournalFlush() {
    if (journal_.Pending()) ::PostMessageW(Handle(), kJournalFlushMessage, 0, 0);
}

void TfrmMain::ShowConnection() {
    // Each keeper's last call after its action: the scans put off meanwhile are typed now.
    if (!PortActionRuns()) scanScheduler_.PortActionsOver();
    TPortKeeper& keeper = portOpener_.Keeper();
    if (const std::optional<std::uint32_t> interval = keeper.RetryTimerChange()) {
        if (*interval) {
            ::SetTimer(Handle(), kReconnectTimerId, *interval, nullptr);
        } else {
            ::KillTimer(Handle(), kReconnectTimerId);
        }
    }
    ShowOtherReadersRetries();
    TPortShown shown = PortShown(portOpener_.Condition(), keeper.LastOutcome(), portOpener_.SeveralReaders());
    // The hint too: the user may have chosen another port in the same state.
    std::string hint =
        TrayHint(CommX1.PortNo(), shown) + std::string(journal_.Failed() ? kJournalTrayNote : std::string_view());
    if (!otherReaders_.empty()) {
        std::vector<TReaderShown> readers{{1, CommX1.PortNo(), shown}};
        for (const auto& reader : otherReaders_) readers.push_back({reader->Number, reader->Port.PortNo(), reader->Shown()});
        ShowReaderStatusLines(readers);
        // The picture says connected only while every reader is.
        for (const TReaderShown& reader : readers) {
            if (reader.Shown != TPortShown::Connected) shown = reader.Shown;
        }
        hint = ReadersTrayHint(readers, journal_.Failed() ? kJournalTrayNote : std::string_view());
    }
    if (shown == trayShown_ && hint == TrayIcon1.Hint()) return;
    // A port followed or left while the settings window is shown: its list shows the port in use.
    if (hint != TrayIcon1.Hint() && Visible()) SelectText(cbbPortName, PortNoItemText(CommX1.PortNo()));
    trayShown_ = shown;
    TrayIcon1.SetIcon(shown == TPortShown::Connected ? connectedIcon_.get() : disconnectedIcon_.get());
    TrayIcon1.SetHint(hint);
}

void TfrmMain::ShowOtherReadersRetries() {
    for (const auto& reader : otherReaders_) {
        const std::optional<std::uint32_t> interval = reader->Opener.Keeper().RetryTimerChange();
        if (!interval) continue;
        const UINT_PTR timer = kOtherReconnectTimerBase + static_cast<UINT_PTR>(reader->Number);
        if (*interval) {
            ::SetTimer(Handle(), timer, *interval, nullptr);
        } else {
            ::KillTimer(Handle(), timer);
        }
    }
}

void TfrmMain::ShowReaderStatusLines(std::vector<TReaderShown>& readers) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(kMostReaders); ++i) {
        const std::size_t item = firstStatusMenuItem_ + i;
        PopupMenu1.SetVisible(item, i < readers.size());
        if (i < readers.size()) PopupMenu1.SetCaption(item, ReaderStatusLine(readers[i]));
    }
}

void TfrmMain::FormDestroy() {
    SetUnclosedBraceTeller(nullptr);
    if (sessionEnded_) return;  // EndSession saved everything, and nothing has changed since
    journal_.OnFailedChange = nullptr;  // the tray is going
    ::KillTimer(Handle(), kJournalTimerId);
    journal_.Flush();  // what the last scans and events left
    SaveSettings();
}

void TfrmMain::FormActivate() {
    Memo1.SetSelStart(static_cast<int>(plat::Utf8ToWide(Memo1.Text()).size()));
    Memo1.SetFocus();
    ShowPortSettings();
    RunUserPortAction([this] { ReopenPort(); });
}

void TfrmMain::ShowPortOpenMessage(std::string_view caption, const std::exception& error) {
    ShowPortOpenMessage(CommX1, caption, error);
}

void TfrmMain::ShowPortOpenMessage(TCommX& port, std::string_view caption, const std::exception& error) {
    const std::wstring text = plat::Utf8ToWide(PortOpenMessage(port.PortNo(), OpenFailureOf(error), port.BitRate()));
    const std::wstring title = plat::Utf8ToWide(caption);
    ::MessageBoxW(Handle(), text.c_str(), title.c_str(), MB_OK | MB_SYSTEMMODAL);
}

void TfrmMain::ReopenPort() {
    CommX1.Close();
    Pause10ms();
    portOpener_.OpenNoting();
}

void TfrmMain::RefreshPortList() {
    std::vector<std::string> previous;
    for (const std::string& item : ItemTexts(cbbPortName)) previous.push_back(plat::WideToAnsi(plat::Utf8ToWide(item)));
    const TPortNameList names = RefreshPortNames(previous, ReadSerialDeviceMap());
    cbbPortName.Clear();
    for (const std::string& name : names.Items) cbbPortName.Add(plat::AnsiToUtf8(name));
    cbbPortName.SetEnabled(names.Enabled);
    cbbPortName.SetItemIndex(names.SelectedIndex);

    PortList.Clear();
    std::vector<TPortListItem> devices;
    EnumComPorts(devices);
    for (const TPortListItem& device : devices) PortList.Add(plat::AnsiToUtf8(device.Text), device.Number);
    PortList.Repaint();
}

void TfrmMain::SelectPortSettings() {
    SelectText(cbbPortName, PortNoItemText(CommX1.PortNo()));
    SelectText(cbbBitRate, NumberItemText(CommX1.BitRate()));
    SelectText(cbbCharSize, NumberItemText(CommX1.CharSize()));
    SelectEnumText(cbbParity, ParityItemText(CommX1.ParityBit()));
    SelectEnumText(cbbStopBit, StopBitItemText(CommX1.StopBit()));
    SelectEnumText(cbbFlowCtrl, FlowCtrlItemText(CommX1.FlowCtrl()));
}

void TfrmMain::ShowPortSettings() {
    try {
        SelectPortSettings();
    } catch (const std::exception& error) {
        ShowPortOpenMessage(kPortOpenCaptionInSettings, error);
    }
}

// What Velorin changed; a person's edits of other keys made while it runs stay.
void TfrmMain::SaveSettings() { SaveChangedSettings(IniGT1, savedSettings_, CurrentSettings()); }

// A port's device learnt or forgotten goes to the file at once: a session ended by a power cut
// or a killed process still leaves the reader to be followed the next morning. A file that cannot
// be written gives no box here (it would come back at every open of the port, a retry a second
// while the reader is away); the save at exit tells it once, and the identity is in it.
void TfrmMain::SaveReaderIdentity() {
    try {
        velorin::SaveReaderIdentity(IniGT1, portOpener_.Reader());
        savedSettings_.Reader = portOpener_.Reader();
    } catch (const std::exception&) {
    }
}

// As reader 1's (SaveReaderIdentity), in the reader's own section.
void TfrmMain::SaveOtherReaderIdentity(int number) {
    for (const auto& reader : otherReaders_) {
        if (reader->Number != number) continue;
        try {
            velorin::SaveReaderIdentity(IniGT1, reader->Opener.Reader(), number);
            for (TVelorinSettings& saved : savedSettings_.OtherReaders) {
                if (saved.ReaderNumber == number) saved.Reader = reader->Opener.Reader();
            }
        } catch (const std::exception&) {
        }
    }
}

// Windows may end the process as soon as WM_ENDSESSION's handler returns (it gives a program
// about 5 s for it before it asks the person), so everything is done here: typing is told to
// stop at its next key (none is held then: a wait that may run this handler runs with no Shift or
// Control of ours down, and system input sends each key whole with its releases), the scans not
// typed are journalled, the journal written and the settings saved. No box: nobody would answer
// it. What is still in the port's driver is not read: reading would handle messages here.
void TfrmMain::EndSession() {
    if (sessionEnded_) return;
    sessionEnded_ = true;
    plat::Application.TerminateNow();
    StopScanTimer();
    ::KillTimer(Handle(), kReconnectTimerId);
    for (const auto& reader : otherReaders_) {
        ::KillTimer(Handle(), kOtherReconnectTimerBase + static_cast<UINT_PTR>(reader->Number));
    }
    JournalUnfinishedScans();
    journal_.OnFailedChange = nullptr;
    ::KillTimer(Handle(), kJournalTimerId);
    journal_.Flush();
    try {
        SaveSettings();
    } catch (const std::exception&) {
    }
}

void TfrmMain::JournalUnfinishedScans() {
    const TScanBlock* inHand = scanRoute_.TakeBlockBeingTyped();
    if (!journal_.On()) return;
    if (inHand) JournalBlock(*inHand, SessionEndedOutcome(true));
    // Every byte that came is due now: nothing more will come to complete a scan.
    while (const std::optional<TScanBlock> block = scanRoad_.Next(UINT64_MAX)) {
        JournalBlock(*block, SessionEndedOutcome(false));
    }
}

void TfrmMain::CommX1Receive(TCustomCommX*, int receiveSize) {
    ReadReceivedInto(CommX1, assembler_, receiveSize);
    scanScheduler_.BytesAdded();
}

bool TfrmMain::PostScanHandling() { return ::PostMessageW(Handle(), kScanHandlingMessage, 0, 0) != FALSE; }

void TfrmMain::StartScanTimer(std::uint32_t delayMs) { ::SetTimer(Handle(), kScanTimerId, delayMs, nullptr); }

void TfrmMain::StopScanTimer() { ::KillTimer(Handle(), kScanTimerId); }

bool TfrmMain::ProgramEnding() { return plat::Application.Terminated(); }

std::uint64_t TfrmMain::ScanClockMs() { return CommX1.NowMs(); }

void TfrmMain::ReadWaitingBytes() {
    ReadWaitingInto(CommX1, assembler_);
    for (const auto& reader : otherReaders_) ReadWaitingInto(reader->Port, reader->Assembler);
}

// The error's box is a notice while the program is resident: the blocks behind it go on. Once
// the session has ended nobody would answer it.
void TfrmMain::RouteFailed() {
    if (!sessionEnded_) plat::Application.HandleException();
}

// A port waiting for its driver's open holds nothing up: a Bluetooth reader that is away can
// keep its open waiting for seconds at every retry, and the other readers' scans go on.
bool TfrmMain::PortActionRuns() {
    const auto holds = [](TPortOpener& opener, const TCommX& port) {
        return opener.Keeper().Busy() && !port.WaitingForDriverOpen();
    };
    if (holds(portOpener_, CommX1)) return true;
    // The details page's change of readers closes and opens theirs outside their keepers.
    const auto waitsForDriver = [](const auto& reader) { return reader->Port.WaitingForDriverOpen(); };
    const bool changeWaitsForDriver = std::any_of(otherReaders_.begin(), otherReaders_.end(), waitsForDriver);
    if (readersChanging_ && !changeWaitsForDriver) return true;
    return std::any_of(otherReaders_.begin(), otherReaders_.end(),
                       [&](const auto& reader) { return holds(reader->Opener, reader->Port); });
}

// Every block is typed: now the journal may take its time.
void TfrmMain::BlocksRouted() {
    journal_.Flush();
    TakeChosenTyping();
}

// A scan cut into blocks (a long code on a slow line) gets its prefix before its first block and
// its suffix and CR/LF after its last, with its reader's shaping: reader 1's as chosen on the
// details page when the scan begins. Where the block goes and what is told: scan_route.
void TfrmMain::RouteBlock(const TScanBlock& block) {
    TOtherReader* const other = OtherReaderOf(block);
    if (block.BeginsScan && !other) TakeChosenShaping();
    TScanShaping& shaping = other ? other->Shaping : shaping_;
    const bool addCR = other ? other->AddCR : chkAddCR.Checked();
    const bool addLF = other ? other->AddLF : chkAddLF.Checked();
    scanRoute_.Route(block, shaping, addCR, addLF);
}

bool TfrmMain::SettingsWindowShown() { return frmMain->Visible(); }

bool TfrmMain::SampleFieldTakes(std::string_view bytes, bool beginsScan, bool utf8) {
    return detailsPage_ && detailsPage_->TakeScan(bytes, beginsScan, utf8);
}

std::string TfrmMain::ReceiveBoxText() { return Memo1.Text(); }

void TfrmMain::ShowInReceiveBox(const std::string& text) {
    Memo1.SetText(text);
    Memo1.SetSelStart(static_cast<int>(plat::Utf8ToWide(text).size()));
    Memo1.SetFocus();
    Memo1.Refresh();
}

std::string TfrmMain::AnsiToUtf8(std::string_view ansi) { return plat::AnsiToUtf8(ansi); }

TTypingFailure TfrmMain::TypeKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget,
                                  TKeyParseEnd* parseEnd, std::vector<std::string>* controls,
                                  TKeyTextEncoding encoding) {
    return SendKeys(keys, scanTarget, parseEnd, controls, encoding);
}

bool TfrmMain::JournalOn() { return journal_.On(); }

TJournalWindow TfrmMain::DescribeForegroundWindow() { return DescribeWindow(::GetForegroundWindow()); }

bool TfrmMain::SessionEnded() { return sessionEnded_; }

void TfrmMain::TellFailedScan(TScanNoticeKind kind, const std::string& message, const std::string& shownScan) {
    // Once the session has ended or the program is ending nobody would answer it.
    if (sessionEnded_ || plat::Application.Terminated()) return;
    HWND& box = scanNoticeBoxes_[static_cast<std::size_t>(kind)];
    const bool up = plat::NoticeUp(box);
    const std::string folder = journal_.On() ? plat::WideToUtf8(journal_.Folder()) : std::string();
    const TScanNotices::TNotice notice = scanNotices_.Add(kind, message, shownScan, up, folder);
    if (!notice.New && plat::UpdateNotice(box, notice.Text)) return;
    // Each kind keeps the caption its box always had: a count's error was the default error display's.
    const std::string caption = kind == TScanNoticeKind::snBadCount
                                    ? plat::Application.Title()
                                    : std::string(plat::MessageDlgCaption(plat::TMsgDlgType::mtError));
    box = plat::ShowNotice(notice.Text, caption, plat::TMsgDlgType::mtError);
}

void TfrmMain::JournalBlock(const TScanBlock& block, std::string_view outcome, std::string_view typedKeys) {
    // Its time is when its first byte arrived, however long it waited for its turn and its typing.
    const std::uint64_t now = ScanClockMs();
    const std::uint64_t ageMs = now > block.ArrivedAt ? now - block.ArrivedAt : 0;
    // Its data as its encoding read it; a UTF-8 block's line says so.
    const TKeyTextEncoding encoding = DecodeBlock(block.Bytes, block.Encoding, block.BeginsScan).Encoding;
    journal_.NoteBlock(PortOf(block).PortNo(), block.Bytes, outcome, ageMs, typedKeys, encoding);
    const TDroppedBytes& dropped = block.Dropped;
    journal_.NoteDropped(PortOf(block).PortNo(), {dropped.LoneLeadByte, dropped.FromZero, dropped.FromZeroStart}, ageMs);
}

void TfrmMain::cbbPortNameChange(plat::TControl& sender) {
    const std::string text = static_cast<plat::TComboBox&>(sender).Text();
    switch (static_cast<TSettingList>(sender.Tag())) {
    case TSettingList::Port: OpenPortChosenByHand(text); break;
    case TSettingList::BitRate: CommX1.SetBitRate(plat::StrToIntOrRaise(text)); break;
    case TSettingList::CharSize: CommX1.SetCharSize(plat::StrToIntOrRaise(text)); break;
    // The enumerations: a text that is none of their items changes nothing.
    case TSettingList::Parity:
        if (const auto parity = ParityFromItemText(text)) CommX1.SetParityBit(static_cast<TCommParityBits>(*parity));
        break;
    case TSettingList::StopBit:
        if (const auto stopBit = StopBitFromItemText(text)) CommX1.SetStopBit(static_cast<TCommStopBits>(*stopBit));
        break;
    case TSettingList::FlowControl:
        if (const auto flow = FlowCtrlFromItemText(text)) CommX1.SetFlowCtrl(static_cast<TCommFlowCtrls>(*flow));
        break;
    default: break;
    }
}

void TfrmMain::OpenPortChosenByHand(const std::string& itemText) {
    // A text without "COM" changes nothing.
    if (itemText.find("COM") == std::string::npos) return;
    const std::int32_t portNo = *PortNoFromItemText(itemText);
    RunUserPortAction([this, portNo] {
        CommX1.Close();
        Pause10ms();
        portOpener_.ChooseByHand(portNo);
        Pause10ms();
        portOpener_.OpenNoting();
    });
}

void TfrmMain::cbbPortNameEnter() {
    PortList.SetVisible(true);
    lblMSG1.SetVisible(false);
}

void TfrmMain::cbbPortNameExit() {
    PortList.SetVisible(false);
    lblMSG1.SetVisible(true);
}

void TfrmMain::cbbPortNameClick() { Memo1.SetFocus(); }

void TfrmMain::btnCloseClick() {
    std::exception_ptr error;
    try {
        RunUserPortAction([this] {
            ReopenPort();
            SaveSettings();
        });
    } catch (...) {
        error = std::current_exception();
    }
    Close();
    if (error) std::rethrow_exception(error);
}

void TfrmMain::btnReloadClick() {
    RefreshPortList();
    if (cbbPortName.Count() == 0) return;
    ShowPortSettings();
    RunUserPortAction([this] { ReopenPort(); });
    cbbPortName.SetFocus();
}

// The page is a dialog of this window; what its OK takes applies at once, and its own keys are
// written (the window's lists and boxes still wait for the close button or the exit).
void TfrmMain::btnDetailsClick() {
    // A second press queued behind the first (a double click, a press as the page comes up) is
    // handled by the page's own loop: it would open a page over the page.
    if (detailsPage_) return;
    std::optional<TVelorinSettings> chosen;
    {
        std::vector<std::int32_t> ports;
        for (const std::string& item : ItemTexts(cbbPortName)) {
            if (const std::optional<std::int32_t> portNo = PortNoFromItemText(item)) ports.push_back(*portNo);
        }
        TfrmDetails page(*this, CurrentSettings(), IniGT1.Path(), std::move(ports));
        detailsPage_ = &page;
        struct TForget {
            TfrmDetails*& page;
            ~TForget() { page = nullptr; }
        } forget{detailsPage_};
        chosen = page.Run();
    }
    if (!chosen) return;
    ApplyDetails(*chosen);
    SaveChangedSettings(IniGT1, savedSettings_, WithDetailsOf(*chosen, savedSettings_));
}

void TfrmMain::Label9Click() { ShowCredits(); }

// The components Velorin is built of, in the plain message box.
void TfrmMain::ShowCredits() { plat::ShowMessage(kCredits); }

// Today's file with the program Windows has for it (notepad); before today's first line, or
// when nothing opens a .log file (Wine 8 here has no program for it, measured), the folder.
void TfrmMain::LogOpenClick() {
    const std::wstring today = journal_.TodaysFile();
    if (!today.empty() && plat::FileExists(today) && plat::ShellOpen(Handle(), today)) return;
    if (!journal_.Folder().empty() && plat::ShellOpen(Handle(), journal_.Folder())) return;
    throw plat::Exception("ログのフォルダーを開けません");
}

bool TfrmMain::FormCloseQuery() {
    if (frmMain->Visible()) {
        frmMain->Hide();
        return false;
    }
    return true;
}

void TfrmMain::FormClose(plat::TCloseAction& action) {
    if (!FormCloseQuery()) action = plat::TCloseAction::caNone;
}

LRESULT TfrmMain::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The session may always end, the settings window shown or not: refusing would hold up the
    // shop's shutdown for a window that keeps nothing unsaved.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        // FALSE: the session goes on after all, and so does Velorin.
        if (wParam) EndSession();
        return 0;
    case kScanHandlingMessage: scanScheduler_.HandleScans(); return 0;
    case kPortGoneMessage: KeeperOf(wParam).Handle(TPortEvent::Gone); return 0;
    case kJournalFlushMessage:
        // While scans are typed (this may come between their keys) their end flushes instead.
        if (!scanScheduler_.Handling()) journal_.Flush();
        return 0;
    case WM_TIMER:
        if (wParam == kScanTimerId) {
            scanScheduler_.HandleScans();
            return 0;
        }
        if (wParam == kJournalTimerId) {
            if (!scanScheduler_.Handling()) journal_.Flush();
            return 0;
        }
        if (wParam == kReconnectTimerId) {
            portOpener_.Keeper().Handle(TPortEvent::RetryTimer);
            return 0;
        }
        if (wParam > kOtherReconnectTimerBase + 1 && wParam <= kOtherReconnectTimerBase + kMostReaders) {
            KeeperOf(wParam - kOtherReconnectTimerBase - 1).Handle(TPortEvent::RetryTimer);
            return 0;
        }
        break;
    case WM_DEVICECHANGE:
        // A port arrived: perhaps the reader, back under its name.
        if (wParam == DBT_DEVICEARRIVAL && lParam &&
            reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam)->dbch_devicetype == DBT_DEVTYP_PORT) {
            portOpener_.Keeper().Handle(TPortEvent::DeviceArrived);
            for (const auto& reader : otherReaders_) reader->Opener.Keeper().Handle(TPortEvent::DeviceArrived);
        }
        break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) {
            portOpener_.Keeper().Handle(TPortEvent::Resumed);
            for (const auto& reader : otherReaders_) reader->Opener.Keeper().Handle(TPortEvent::Resumed);
        }
        break;
    case WM_ACTIVATE:
        // Once: at the first showing. Velorin's only other window, the details page, is a dialog
        // of this one, which hands the activation back when it closes.
        if (LOWORD(wParam) != WA_INACTIVE && !formActivated_) {
            formActivated_ = true;
            FormActivate();
        }
        break;
    default: break;
    }
    return plat::TForm::WndProc(message, wParam, lParam);
}

void TfrmMain::SetupClick() {
    if (!frmMain->Visible()) {
        Show();
        ::SetForegroundWindow(Handle());
    }
    RefreshPortList();
    ShowPortSettings();
}

void TfrmMain::ExitClick() {
    frmMain->Hide();
    // The close query lets a hidden window close; as the main window its closing ends the
    // message loop, and the window is destroyed once the program has left every handler, so
    // nothing still in use (a string being typed) is torn down under it.
    Close();
}

}  // namespace velorin
