#include "velorin/app/main_form.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/picture.h"
#include "platform/str_to_int.h"
#include "platform/text.h"
#include "velorin/app/port_discovery.h"
#include "velorin/app/port_discovery_win.h"
#include "velorin/app/port_open_message.h"
#include "velorin/app/port_setting_items.h"
#include "velorin/app/received_data.h"
#include "velorin/resources/resource_ids.h"
#include "velorin/sendkey/key_delivery.h"
#include "velorin/sendkey/sendkey.h"
#include "velorin_version.h"

#include <dbt.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace velorin {

TfrmMain* frmMain = nullptr;

namespace {

constexpr const char* kPortSection = "COMPORT";
constexpr const char* kReceiveSection = "RX_DATA";
// Milliseconds of quiet on the line that end a scan (0: every read is a block).
constexpr const char* kScanGapKey = "ScanGap";
// 1: received data is read as key strings; 0: every received character is typed as it stands.
constexpr const char* kNotationKey = "Notation";
// How typed keys reach the target: 0 posted messages, 1 the system's keyboard input.
constexpr const char* kOutputSection = "OUTPUT";
constexpr const char* kMethodKey = "Method";
constexpr const char* kHoldModifiersKey = "HoldModifiers";
// The scan journal: 0 (nothing written) or 1; its folder (beside the INI file by default); days kept.
constexpr const char* kLogSection = "LOG";
constexpr const char* kJournalKey = "Journal";
constexpr const char* kJournalFolderKey = "JournalFolder";
constexpr const char* kJournalDaysKey = "JournalDays";

constexpr const char* kCredits =
    "このソフトウェアは下記のコンポーネントを使用しています。\r\n"
    "\r\n"
    "2026 Sendkey キー送信  Velorin開発チーム\r\n"
    "2026 CommX シリアル通信  Velorin開発チーム\r\n"
    "2026 TTrayIcon タスクトレイアイコン  Velorin開発チーム";

plat::TFormArgs MainFormArgs() {
    plat::TFormArgs args;
    args.className = L"TfrmMain";
    args.caption = "Velorin32";
    args.clientWidth = 395;
    args.clientHeight = 429;
    args.borderStyle = plat::TBorderStyle::bsDialog;
    args.position = plat::TPosition::poScreenCenter;
    args.stayOnTop = true;
    return args;
}

const plat::TFont kListFont{"ＭＳ Ｐゴシック", -13, SHIFTJIS_CHARSET, plat::clWindowText};
const plat::TFont kGreyFont{"ＭＳ Ｐゴシック", -12, SHIFTJIS_CHARSET, plat::clGray};

plat::UniqueBitmap LoadBitmapResource(int id) {
    return plat::UniqueBitmap(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

plat::UniqueIcon LoadPicture(int id) {
    const plat::UniqueBitmap bitmap = LoadBitmapResource(id);
    return plat::IconFromBitmap(bitmap.get());
}

std::vector<std::string> Items(const plat::TComboBox& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Item(i));
    return items;
}

template <typename Texts>
void Fill(plat::TComboBox& list, const Texts& texts) {
    for (const auto& text : texts) list.Add(std::string(text));
}

// Selects the item showing `text`, or none when the list has no such item.
void SelectText(plat::TComboBox& list, std::string_view text) {
    list.SetItemIndex(FindItemIgnoringCase(Items(list), text));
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

plat::UniqueIcon LoadIconResource(int id) {
    return plat::UniqueIcon(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
}

}  // namespace

TfrmMain::TfrmMain()
    : plat::TForm(MainFormArgs()),
      IniGT1(Win32IniSystem()),
      Label9(*this, {.left = 18, .top = 2, .width = 165, .height = 12,
                     .caption = "2017/09/09 Ver" VELORIN_VERSION_TEXT " -->more", .font = kGreyFont, .cursor = plat::TCursor::crHandPoint}),
      Panel1(*this, {.left = 17, .top = 17, .width = 361, .height = 327, .tabOrder = 0}),
      Label1(*this, {.left = 76, .top = 25, .width = 43, .height = 12, .caption = "ポート名", .parent = &Panel1}),
      Label2(*this, {.left = 74, .top = 49, .width = 45, .height = 12, .caption = "ビット/秒", .parent = &Panel1}),
      Label3(*this, {.left = 59, .top = 73, .width = 60, .height = 12, .caption = "データビット", .parent = &Panel1}),
      Label4(*this, {.left = 79, .top = 98, .width = 40, .height = 12, .caption = "パリティ", .parent = &Panel1}),
      Label5(*this, {.left = 53, .top = 122, .width = 66, .height = 12, .caption = "ストップビット", .parent = &Panel1}),
      Label6(*this, {.left = 63, .top = 146, .width = 56, .height = 12, .caption = "フロー制御", .parent = &Panel1}),
      cbbPortName(*this, {.left = 124, .top = 21, .width = 145, .height = 21, .tabOrder = 0, .font = kListFont,
                          .parent = &Panel1, .tag = 1}),
      btnReload(*this, {.left = 278, .top = 17, .width = 27, .height = 27, .tabOrder = 1, .parent = &Panel1}),
      cbbBitRate(*this, {.left = 124, .top = 45, .width = 145, .height = 21, .tabOrder = 2, .font = kListFont,
                         .parent = &Panel1, .tag = 2}),
      cbbCharSize(*this, {.left = 124, .top = 69, .width = 145, .height = 21, .tabOrder = 3, .font = kListFont,
                          .parent = &Panel1, .tag = 3}),
      cbbParity(*this, {.left = 124, .top = 93, .width = 145, .height = 21, .tabOrder = 4, .font = kListFont,
                        .parent = &Panel1, .tag = 4}),
      cbbStopBit(*this, {.left = 124, .top = 117, .width = 145, .height = 21, .tabOrder = 5, .font = kListFont,
                         .parent = &Panel1, .tag = 5}),
      cbbFlowCtrl(*this, {.left = 124, .top = 141, .width = 145, .height = 21, .tabOrder = 6, .font = kListFont,
                          .parent = &Panel1, .tag = 6}),
      chkAddCR(*this, {.left = 48, .top = 166, .width = 90, .height = 17, .caption = "CR(0DH)付加", .tabOrder = 7,
                       .parent = &Panel1}),
      chkAddLF(*this, {.left = 161, .top = 166, .width = 87, .height = 17, .caption = "LF(0AH)付加", .tabOrder = 8,
                       .parent = &Panel1}),
      Memo1(*this, {.left = 24, .top = 196, .width = 313, .height = 89, .tabOrder = 9, .parent = &Panel1}),
      PortList(*this, {.left = 24, .top = 196, .width = 313, .height = 88, .tabOrder = 10, .parent = &Panel1,
                       .visible = false}, 12),
      lblMSG1(*this, {.left = 32, .top = 288, .width = 305, .height = 36,
                      .caption = "↑受信確認ボックス　このダイアログボックスが閉じると出力先がフォーカスのある"
                                 "アプリケーションに切り替わります",
                      .wordWrap = true, .autoSize = false, .parent = &Panel1}),
      btnClose(*this, {.left = 113, .top = 350, .width = 169, .height = 25, .caption = "閉じてタスクトレイへ常駐",
                       .tabOrder = 1}),
      Image1(*this, {.left = 343, .top = 368, .width = 25, .height = 25}),
      Label8(*this, {.left = 40, .top = 394, .width = 310, .height = 24,
                     .caption = "Velorinを終了させるにはタスクトレイ内のCOMアイコンを右クリックして「終了」を選択します",
                     .wordWrap = true}) {
    frmMain = this;
    CommX1.SetPortNo(3);
    CommX1.SetFlowCtrl(cfcNone);
    CommX1.OnReceive = [this](TCustomCommX* sender, int size) { CommX1Receive(sender, size); };
    CommX1.OnGone = [this](TCustomCommX*) { CommX1Gone(); };
    IniGT1.SetDefaultDir(TIniGTDefaultDir::ddApplication);
    IniGT1.SetFileName("Velorin.ini");
    IniGT1.SetFence(TIniGTFence::fnNone);
    IniGT1.Loaded();

    Fill(cbbBitRate, kBitRateItems);
    Fill(cbbCharSize, kCharSizeItems);
    Fill(cbbParity, kParityItems);
    Fill(cbbStopBit, kStopBitItems);
    Fill(cbbFlowCtrl, kFlowCtrlItems);
    btnReload.SetPicture(LoadPicture(IDB_RELOAD));
    btnReload.SetHint("ポートを再検索･再接続します");
    Image1.SetPicture(LoadPicture(IDB_HELP));

    for (plat::TComboBox* list : {&cbbPortName, &cbbBitRate, &cbbCharSize, &cbbParity, &cbbStopBit, &cbbFlowCtrl}) {
        list->OnChange = [this](plat::TControl& sender) { cbbPortNameChange(sender); };
    }
    cbbPortName.OnEnter = [this](plat::TControl&) { cbbPortNameEnter(); };
    cbbPortName.OnExit = [this](plat::TControl&) { cbbPortNameExit(); };
    cbbPortName.OnClick = [this](plat::TControl&) { cbbPortNameClick(); };
    btnClose.OnClick = [this](plat::TControl&) { btnCloseClick(); };
    lblMSG1.OnClick = [this](plat::TControl&) { btnCloseClick(); };
    btnReload.OnClick = [this](plat::TControl&) { btnReloadClick(); };
    Label9.OnClick = [this](plat::TControl&) { Label9Click(); };

    PopupMenu1.Add("設定画面表示", LoadBitmapResource(IDB_SETUP), [this] { SetupClick(); });
    PopupMenu1.Add("常駐終了", LoadBitmapResource(IDB_EXIT), [this] { ExitClick(); });
    TrayIcon1.OnDblClick = [this] {
        Show();
        ::SetForegroundWindow(Handle());
    };
    FormCreate();
}

TfrmMain::~TfrmMain() {
    try {
        FormDestroy();
    } catch (...) {
        plat::Application.HandleException();
    }
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::FormCreate() {
    CommX1.SetPortNo(IniGT1.ReadInteger(kPortSection, "PortNo", 1));
    configuredPortNo_ = CommX1.PortNo();
    followReader_ = FollowReaderFromSetting(IniGT1.ReadInteger(kPortSection, kFollowReaderKey, 0));
    reader_ = IdentityFromSettings(IniGT1.ReadString(kPortSection, kReaderHardwareIdKey),
                                   IniGT1.ReadString(kPortSection, kReaderDescriptionKey));
    CommX1.SetBitRate(IniGT1.ReadInteger(kPortSection, "BitRate", 9600));
    CommX1.SetCharSize(IniGT1.ReadInteger(kPortSection, "CharSize", 8));
    // The enumerations keep the low 8 bits of whatever the file holds.
    CommX1.SetParityBit(static_cast<TCommParityBits>(IniGT1.ReadInteger(kPortSection, "ParityBit", 0) & 0xFF));
    CommX1.SetStopBit(static_cast<TCommStopBits>(IniGT1.ReadInteger(kPortSection, "StopBit", 0) & 0xFF));
    CommX1.SetFlowCtrl(static_cast<TCommFlowCtrls>(IniGT1.ReadInteger(kPortSection, "FlowControl", 5) & 0xFF));
    chkAddLF.SetChecked(IniGT1.ReadBool(kReceiveSection, "Add_LF", false));
    chkAddCR.SetChecked(IniGT1.ReadBool(kReceiveSection, "Add_CR", false));
    notation_ = IniGT1.ReadBool(kReceiveSection, kNotationKey, true);
    assembler_ = TScanAssembler(
        TScanLimits{.GapMs = ScanGapFromSetting(IniGT1.ReadInteger(kReceiveSection, kScanGapKey, kDefaultScanGapMs))},
        notation_ ? TScanText::stKeyStrings : TScanText::stAsItStands);
    SetKeyDelivery(KeyDeliveryFromSetting(IniGT1.ReadInteger(kOutputSection, kMethodKey, 0)));
    SetHoldModifiers(HoldModifiersFromSetting(IniGT1.ReadInteger(kOutputSection, kHoldModifiersKey, 0)));
    journalSettings_ = {JournalOnFromSetting(IniGT1.ReadInteger(kLogSection, kJournalKey, 0)),
                        IniGT1.ReadString(kLogSection, kJournalFolderKey),
                        JournalDaysFromSetting(IniGT1.ReadInteger(kLogSection, kJournalDaysKey, kDefaultJournalDays))};
    journal_.Start(journalSettings_, IniGT1.Path());
    RefreshPortList();
    Pause10ms();
    try {
        SelectPortSettings();
        OpenPortNoting();
    } catch (const std::exception& error) {
        // A reader missing under its number but present under another is followed without a box.
        const bool followed = portKeeper_.LastOutcome() == TOpenOutcome::Missing &&
                              OpenFollowedPort() == TOpenOutcome::Opened;
        if (followed) {
            portKeeper_.NoteOpenOutcome(TOpenOutcome::Opened);
            SelectText(cbbPortName, PortNoItemText(CommX1.PortNo()));
        } else {
            ShowPortOpenMessage(kPortOpenCaptionAtStart, error.what());
        }
    }
    connectedIcon_ = LoadIconResource(IDI_MAIN);
    disconnectedIcon_ = LoadIconResource(IDI_DISCONNECTED);
    // A port missing at start is waited for like one that went away (the retry timer).
    ShowConnection();
    TrayIcon1.SetActive(true);
    TrayIcon1.SetPopupMenu(&PopupMenu1);
    // From here on the port's opens and closes handle messages while they wait (a Bluetooth
    // port's open can take seconds); portKeeper_ keeps the port actions from nesting.
    CommX1.SetHandleMessagesWhileWaiting(true);
    journal_.OnFailed = [this] { ShowConnection(); };
    ScheduleJournalFlush();
}

void TfrmMain::CommX1Gone() {
    journal_.NotePortEvent(CommX1.PortNo(), journal_.PortEvents().Gone());
    ScheduleJournalFlush();
    // Closed from the message loop, not from inside the component's notification.
    ::PostMessageW(Handle(), kPortGoneMessage, 0, 0);
}

void TfrmMain::RunUserPortAction(std::function<void()> action) { portKeeper_.RunUserAction(std::move(action)); }

void TfrmMain::OpenPortNoting() {
    try {
        CommX1.Open();
    } catch (const std::exception& error) {
        const TOpenOutcome outcome = IsRefusedSetting(error.what()) ? TOpenOutcome::Refused : TOpenOutcome::Missing;
        portKeeper_.NoteOpenOutcome(outcome);
        JournalOpenOutcome(outcome, error.what());
        throw;
    }
    portKeeper_.NoteOpenOutcome(TOpenOutcome::Opened);
    RememberReader(false);
    JournalOpenOutcome(TOpenOutcome::Opened, {});
}

void TfrmMain::JournalOpenOutcome(TOpenOutcome outcome, std::string_view cause) {
    if (!journal_.On()) return;
    journal_.NotePortEvent(CommX1.PortNo(), journal_.PortEvents().OpenOutcome(outcome),
                           outcome == TOpenOutcome::Opened ? std::string_view() : ShownCause(cause, CommX1.BitRate()));
    ScheduleJournalFlush();
}

void TfrmMain::ScheduleJournalFlush() {
    if (journal_.Pending()) ::PostMessageW(Handle(), kJournalFlushMessage, 0, 0);
}

TPortCondition TfrmMain::Condition() {
    if (!CommX1.IsOpen()) return TPortCondition::Closed;
    return CommX1.Gone() ? TPortCondition::Gone : TPortCondition::Open;
}

void TfrmMain::ClosePort() { CommX1.Close(); }

TOpenOutcome TfrmMain::OpenPort() {
    // Quiet: the next retry comes; the user was told once, at start, and the tray tells the state.
    TOpenOutcome outcome = TOpenOutcome::Opened;
    std::string cause;
    try {
        CommX1.SetPortNo(configuredPortNo_);  // it may have been a followed port's
        CommX1.Open();
        RememberReader(false);
    } catch (const std::exception& error) {
        outcome = IsRefusedSetting(error.what()) ? TOpenOutcome::Refused : TOpenOutcome::Missing;
        cause = error.what();
    } catch (...) {
        outcome = TOpenOutcome::Missing;
    }
    JournalOpenOutcome(outcome, cause);
    return outcome;
}

void TfrmMain::DeferredActionFailed() { plat::Application.HandleException(); }

TFollowChoice TfrmMain::LookForReader() {
    // Every port's arrival and removal changes the serial device map; while it stays the same,
    // so does what SetupAPI would tell. A look that met a port held by another program is not
    // kept: that program may let it go without any change to the map.
    std::optional<std::vector<std::string>> map = ReadSerialDeviceMap();
    if (lastLook_ && map == lookedAtMap_) return *lastLook_;
    const TFollowChoice choice = ChooseFollowedPort(reader_, configuredPortNo_, ReadPresentPortDevices(),
                                                    [](std::int32_t portNo) { return PortHeldElsewhere(portNo); });
    lookedAtMap_ = std::move(map);
    lastLook_.reset();
    if (!choice.AnyHeld && choice.Verdict != TFollowVerdict::One) lastLook_ = choice;
    return choice;
}

std::optional<TOpenOutcome> TfrmMain::OpenFollowedPort() {
    // A configured port that another program holds is there, not missing: nothing to follow.
    if (!followReader_ || !reader_.Known() || PortHeldElsewhere(configuredPortNo_)) return std::nullopt;
    const TFollowChoice choice = LookForReader();
    severalReaders_ = choice.Verdict == TFollowVerdict::Several;
    if (choice.Verdict != TFollowVerdict::One) return std::nullopt;
    CommX1.SetPortNo(choice.PortNo);
    try {
        CommX1.Open();
        RememberReader(false);
        JournalOpenOutcome(TOpenOutcome::Opened, {});
        return TOpenOutcome::Opened;
    } catch (...) {
        // Held by another program or gone meanwhile: wait under the configured number.
        CommX1.SetPortNo(configuredPortNo_);
        return TOpenOutcome::Missing;
    }
}

bool TfrmMain::OnFollowedPort() { return CommX1.IsOpen() && CommX1.PortNo() != configuredPortNo_; }

bool TfrmMain::ConfiguredPortBack() { return PortCanBeOpened(configuredPortNo_); }

void TfrmMain::RememberReader(bool chosenByHand) {
    lastLook_.reset();
    severalReaders_ = false;
    const std::optional<TPortDevice> device = PortDeviceOf(CommX1.PortNo());
    const TReaderIdentity identity = device ? IdentityOf(*device) : TReaderIdentity{};
    if (identity.Known() || chosenByHand) reader_ = identity;
}

void TfrmMain::ShowConnection() {
    // Set only when the interval changes: setting it again would restart its count.
    if (const std::uint32_t interval = portKeeper_.RetryIntervalMs(); interval != retryIntervalMs_) {
        if (interval) {
            ::SetTimer(Handle(), kReconnectTimerId, interval, nullptr);
        } else {
            ::KillTimer(Handle(), kReconnectTimerId);
        }
        retryIntervalMs_ = interval;
    }
    const TPortCondition condition = Condition();
    TPortShown shown = TPortShown::Waiting;
    if (condition == TPortCondition::Open) {
        shown = TPortShown::Connected;
    } else if (condition == TPortCondition::Closed && portKeeper_.LastOutcome() == TOpenOutcome::Refused) {
        shown = TPortShown::Refused;
    } else if (condition == TPortCondition::Closed && severalReaders_) {
        shown = TPortShown::Several;
    }
    // The hint too: the user may have chosen another port in the same state.
    const std::string hint =
        TrayHint(CommX1.PortNo(), shown) + std::string(journal_.Failed() ? kJournalTrayNote : std::string_view());
    if (shown == shown_ && hint == TrayIcon1.Hint()) return;
    // A port followed or left while the settings window is shown: its list shows the port in use.
    if (hint != TrayIcon1.Hint() && Visible()) SelectText(cbbPortName, PortNoItemText(CommX1.PortNo()));
    shown_ = shown;
    TrayIcon1.SetIcon(shown == TPortShown::Connected ? connectedIcon_.get() : disconnectedIcon_.get());
    TrayIcon1.SetHint(hint);
}

void TfrmMain::FormDestroy() {
    journal_.OnFailed = nullptr;  // the tray is going
    journal_.Flush();             // what the last scans and events left
    SaveSettings();
}

void TfrmMain::FormActivate() {
    Memo1.SetSelStart(static_cast<int>(plat::Utf8ToWide(Memo1.Text()).size()));
    Memo1.SetFocus();
    ShowPortSettings();
    RunUserPortAction([this] { ReopenPort(); });
}

void TfrmMain::ShowPortOpenMessage(std::string_view caption, std::string_view cause) {
    const std::wstring text = plat::Utf8ToWide(PortOpenMessage(CommX1.PortNo(), ShownCause(cause, CommX1.BitRate())));
    const std::wstring title = plat::Utf8ToWide(caption);
    ::MessageBoxW(Handle(), text.c_str(), title.c_str(), MB_OK | MB_SYSTEMMODAL);
}

void TfrmMain::ReopenPort() {
    CommX1.Close();
    Pause10ms();
    OpenPortNoting();
}

void TfrmMain::RefreshPortList() {
    std::vector<std::string> previous;
    for (const std::string& item : Items(cbbPortName)) previous.push_back(plat::WideToAnsi(plat::Utf8ToWide(item)));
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
        ShowPortOpenMessage(kPortOpenCaptionInSettings, error.what());
    }
}

void TfrmMain::SaveSettings() {
    IniGT1.WriteInteger(kPortSection, "PortNo", CommX1.PortNo());
    IniGT1.WriteInteger(kPortSection, "BitRate", CommX1.BitRate());
    IniGT1.WriteInteger(kPortSection, "CharSize", CommX1.CharSize());
    IniGT1.WriteInteger(kPortSection, "ParityBit", CommX1.ParityBit());
    IniGT1.WriteInteger(kPortSection, "StopBit", CommX1.StopBit());
    IniGT1.WriteInteger(kPortSection, "FlowControl", CommX1.FlowCtrl());
    IniGT1.WriteInteger(kPortSection, kFollowReaderKey, followReader_ ? 1 : 0);
    IniGT1.WriteString(kPortSection, kReaderHardwareIdKey, reader_.HardwareId);
    IniGT1.WriteString(kPortSection, kReaderDescriptionKey, reader_.Description);
    IniGT1.WriteBool(kReceiveSection, "Add_LF", chkAddLF.Checked());
    IniGT1.WriteBool(kReceiveSection, "Add_CR", chkAddCR.Checked());
    IniGT1.WriteInteger(kReceiveSection, kScanGapKey, assembler_.Limits().GapMs);
    IniGT1.WriteBool(kReceiveSection, kNotationKey, notation_);
    IniGT1.WriteInteger(kOutputSection, kMethodKey, static_cast<int>(KeyDelivery()));
    IniGT1.WriteInteger(kOutputSection, kHoldModifiersKey, HoldModifiers() ? 1 : 0);
    IniGT1.WriteInteger(kLogSection, kJournalKey, journalSettings_.On ? 1 : 0);
    IniGT1.WriteString(kLogSection, kJournalFolderKey, journalSettings_.Folder);
    IniGT1.WriteInteger(kLogSection, kJournalDaysKey, journalSettings_.Days);
}

void TfrmMain::CommX1Receive(TCustomCommX*, int receiveSize) {
    ReadIntoAssembler(receiveSize);
    ScheduleScanHandling();
}

void TfrmMain::ReadIntoAssembler(int count) {
    // Past this much unhandled data the bytes wait in the driver (and its flow control), not here.
    constexpr std::size_t kMostPendingBytes = 1 << 20;
    if (count <= 0 || assembler_.PendingBytes() >= kMostPendingBytes) return;
    std::vector<char> buffer(static_cast<size_t>(count), '\0');
    const std::int32_t read = CommX1.Read(buffer.data(), count);
    // A failed read has nothing to type: no suffix either, which would submit an empty code.
    if (read <= 0) return;
    const std::string_view bytes(buffer.data(), static_cast<size_t>(read));
    if (assembler_.Limits().GapMs == 0) {
        assembler_.Add(bytes, CommX1.NowMs());  // one read, one block
        return;
    }
    size_t offset = 0;
    for (const TArrivalRun& run : CommX1.LastReadArrivals()) {
        const size_t runBytes = std::min(run.Count, bytes.size() - offset);
        assembler_.Add(bytes.substr(offset, runBytes), run.Time);
        offset += runBytes;
    }
    if (offset < bytes.size()) assembler_.Add(bytes.substr(offset), CommX1.NowMs());
}

void TfrmMain::ScheduleScanHandling() {
    if (scanHandlingPosted_ || handlingScans_) return;
    scanHandlingPosted_ = ::PostMessageW(Handle(), kScanHandlingMessage, 0, 0) != FALSE;
}

void TfrmMain::HandleAssembledScans() {
    scanHandlingPosted_ = false;
    // Typing handles messages between keys: bytes that arrive meanwhile are read into the
    // assembler and wait their turn here, so blocks are typed one at a time and in order.
    if (handlingScans_) return;
    handlingScans_ = true;
    ::KillTimer(Handle(), kScanTimerId);
    while (!plat::Application.Terminated()) {
        // What waits in the driver may still belong to the scan at hand.
        if (const std::int32_t waiting = CommX1.InputQueueCount(); waiting > 0) ReadIntoAssembler(waiting);
        std::optional<TScanBlock> block = assembler_.Next(CommX1.NowMs());
        if (!block) break;
        try {
            RouteBlock(*block);
        } catch (...) {
            // Shown here, while the blocks behind it wait: the box is the foreground window now.
            plat::Application.HandleException();
        }
    }
    handlingScans_ = false;
    // Every block is typed: now the journal may take its time.
    journal_.Flush();
    if (plat::Application.Terminated()) return;
    if (const std::optional<std::uint64_t> due = assembler_.NextDue()) {
        const std::uint64_t now = CommX1.NowMs();
        const std::uint64_t delay = *due > now ? *due - now : 0;
        ::SetTimer(Handle(), kScanTimerId, static_cast<UINT>(std::clamp<std::uint64_t>(delay, 1, 60000)), nullptr);
    }
}

void TfrmMain::RouteBlock(const TScanBlock& block) {
    const bool suffix = block.EndsScan;
    const std::string text = ReceivedText(block.Bytes, suffix && chkAddCR.Checked(), suffix && chkAddLF.Checked());
    const bool typeIt = scanDelivery_.Begin(block);
    TDeliveryFailure failure = TDeliveryFailure::dfNone;
    TKeyParseEnd parseEnd = TKeyParseEnd::kpeEndOfString;
    HWND target = nullptr;  // for the journal: what was in front when typing began
    // Decided once per block, before any typing starts.
    const bool shown = frmMain->Visible();
    if (shown) {
        const std::string box = ReceiveBoxWithBlock(Memo1.Text(), plat::AnsiToUtf8(text), block.EndsScan);
        Memo1.SetText(box);
        Memo1.SetSelStart(static_cast<int>(plat::Utf8ToWide(box).size()));
        Memo1.SetFocus();
        Memo1.Refresh();
    } else if (typeIt) {
        if (journal_.On()) target = ::GetForegroundWindow();
        try {
            failure = SendKeys(notation_ ? text : TypedAsItStands(text), &scanDelivery_.Target(), &parseEnd);
        } catch (const plat::EConvertError& error) {
            JournalBlock(block, ParseErrorOutcome(error.what()));  // the box it will make
            throw;
        }
    }
    if (journal_.On()) {
        if (shown) {
            JournalBlock(block, ReceiveBoxOutcome());
        } else if (!typeIt) {
            JournalBlock(block, NotTypedOutcome());
        } else if (failure != TDeliveryFailure::dfNone) {
            JournalBlock(block, RefusedOutcome(failure, DescribeWindow(target)));
        } else if (parseEnd == TKeyParseEnd::kpeUnclosedBrace) {
            JournalBlock(block, ParseErrorOutcome("不正な文字があります"));
        } else {
            JournalBlock(block, TypedOutcome(DescribeWindow(target)));
        }
    }
    // One box a scan, once all of it is in, while the scans behind it wait.
    const std::optional<TUndeliveredScan> undelivered = scanDelivery_.End(block, failure);
    if (undelivered && !plat::Application.Terminated()) {
        plat::MessageDlg(UndeliveredScanMessage(undelivered->Reason,
                                                plat::AnsiToUtf8(ShownScanText(undelivered->Text, undelivered->Cut))),
                         plat::TMsgDlgType::mtError, plat::mbOK, 0);
    }
}

void TfrmMain::JournalBlock(const TScanBlock& block, std::string_view outcome) {
    journal_.NoteBlock(CommX1.PortNo(), block.Bytes, outcome);
    journal_.NoteDropped(CommX1.PortNo(), block.Dropped);
}

void TfrmMain::cbbPortNameChange(plat::TControl& sender) {
    const std::string text = static_cast<plat::TComboBox&>(sender).Text();
    switch (sender.Tag()) {
    case 1: {
        if (text.find("COM") == std::string::npos) return;
        const std::int32_t portNo = *PortNoFromItemText(text);
        RunUserPortAction([this, portNo] {
            CommX1.Close();
            Pause10ms();
            CommX1.SetPortNo(portNo);
            configuredPortNo_ = portNo;
            // The device of the port chosen, as a person expects, even if the open fails.
            RememberReader(true);
            Pause10ms();
            OpenPortNoting();
        });
        break;
    }
    case 2: CommX1.SetBitRate(plat::StrToIntOrRaise(text)); break;
    case 3: CommX1.SetCharSize(plat::StrToIntOrRaise(text)); break;
    case 4:
        if (const auto parity = ParityFromItemText(text)) CommX1.SetParityBit(static_cast<TCommParityBits>(*parity));
        break;
    case 5:
        if (const auto stopBit = StopBitFromItemText(text)) CommX1.SetStopBit(static_cast<TCommStopBits>(*stopBit));
        break;
    case 6:
        if (const auto flow = FlowCtrlFromItemText(text)) CommX1.SetFlowCtrl(static_cast<TCommFlowCtrls>(*flow));
        break;
    default: break;
    }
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

void TfrmMain::Label9Click() { plat::ShowMessage(kCredits); }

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
    case WM_QUERYENDSESSION: return FormCloseQuery() ? TRUE : FALSE;
    case kScanHandlingMessage: HandleAssembledScans(); return 0;
    case kPortGoneMessage: portKeeper_.Handle(TPortEvent::Gone); return 0;
    case kJournalFlushMessage:
        // While scans are typed (this may come between their keys) their end flushes instead.
        if (!handlingScans_) journal_.Flush();
        return 0;
    case WM_TIMER:
        if (wParam == kScanTimerId) {
            HandleAssembledScans();
            return 0;
        }
        if (wParam == kReconnectTimerId) {
            portKeeper_.Handle(TPortEvent::RetryTimer);
            return 0;
        }
        break;
    case WM_DEVICECHANGE:
        // A port arrived: perhaps the reader, back under its name.
        if (wParam == DBT_DEVICEARRIVAL && lParam &&
            reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam)->dbch_devicetype == DBT_DEVTYP_PORT) {
            portKeeper_.Handle(TPortEvent::DeviceArrived);
        }
        break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) portKeeper_.Handle(TPortEvent::Resumed);
        break;
    case WM_ACTIVATE:
        // Velorin has no other window of its own, so activation runs once: at the first showing.
        if (LOWORD(wParam) != WA_INACTIVE && !activated_) {
            activated_ = true;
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
