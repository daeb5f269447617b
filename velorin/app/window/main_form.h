#pragma once
// TfrmMain: Velorin's one window, hidden while Velorin sits in the task tray and shown as the
// settings window from the tray menu. Main thread only. What it does: docs/behaviour.md.
// Owns: the serial component and the port's keeper, Velorin.ini, the tray icon and its menu, and
// the scans' road (assembler, scheduler, route, shaping, journal); readers 2 … 8
// (other_reader.h), each with its own port, keeper, assembler and shaping, on the same road.
// Promises:
//   - Each received block goes, decided before its typing starts: into the details page's sample
//     field when that has the focus, into the receive box while the window is shown, otherwise
//     typed into the focused application.
//   - Velorin.ini is read once at start and written (what Velorin changed) by btnClose, at exit
//     and at the session's end; the details page's keys also by its OK.

#include "platform/bit_btn.h"
#include "platform/check_box.h"
#include "platform/combo_box.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/list_box.h"
#include "platform/memo.h"
#include "platform/panel.h"
#include "platform/tray_icon.h"
#include "velorin/app/port/port_open_message.h"
#include "velorin/app/port/port_opener_win.h"
#include "velorin/app/scan/scan_assembler.h"
#include "velorin/app/journal/journal_win.h"
#include "velorin/app/scan/scan_notices.h"
#include "velorin/app/scan/scan_road.h"
#include "velorin/app/scan/scan_route.h"
#include "velorin/app/scan/scan_scheduler.h"
#include "velorin/app/scan/scan_shaping.h"
#include "velorin/app/window/other_reader.h"
#include "velorin/app/window/velorin_settings.h"
#include "velorin/commx/commx_win.h"
#include "velorin/inigt/inigt.h"
#include "velorin/sendkey/typing_method.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

class TfrmDetails;

// The six drop-down lists' Tags, as designed: which setting the shared change handler
// (cbbPortNameChange) sets from the list that changed.
enum class TSettingList : int { Port = 1, BitRate = 2, CharSize = 3, Parity = 4, StopBit = 5, FlowControl = 6 };
constexpr int TagOf(TSettingList list) { return static_cast<int>(list); }

class TfrmMain final : public plat::TForm, private TScanSchedulerSeam, private TScanRouteSeam {
public:
    // Creates the window hidden and runs FormCreate: settings, ports, the port, the tray icon.
    // The window's layout and its events' wiring: main_form_layout.cpp.
    TfrmMain();
    // FormDestroy: writes the settings file; then the port is closed and the icon removed.
    ~TfrmMain() override;

private:
    // Handlers, named after the control and the event as designed.
    void WireEvents();
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    bool FormCloseQuery();  // false: the window was shown and is hidden instead
    void SetupClick();
    void ExitClick();
    void CommX1Receive(TCustomCommX* sender, int receiveSize);
    void cbbPortNameChange(plat::TControl& sender);  // any of the six lists: its Tag says which
    void cbbPortNameEnter();
    void cbbPortNameExit();
    void cbbPortNameClick();
    void btnCloseClick();
    void btnReloadClick();
    void btnDetailsClick();
    void Label9Click();
    void LogOpenClick();

    void ShowCredits();  // Label9Click's box

    void RefreshPortList();
    void ShowPortSettings();
    void SelectPortSettings();
    void SaveSettings();
    void SaveReaderIdentity();
    void SaveOtherReaderIdentity(int number);
    // Windows is ending the session (WM_ENDSESSION): everything is saved inside the handler.
    void EndSession();
    void JournalUnfinishedScans();
    // Velorin.ini's values (velorin_settings) into the component, the boxes and the typing, and
    // back.
    // Returns what of them is refused and not used (scan_shaping), for the start-up box.
    std::vector<std::string> ApplySettings(const TVelorinSettings& settings);
    TVelorinSettings CurrentSettings();
    std::vector<TVelorinSettings> OtherReadersNow();  // readers 2 …: their values in use
    // The details page's values, at once: the scan's rules and the typing from the next scan on
    // (not inside one being typed), following the reader, the journal started or stopped.
    void ApplyDetails(const TVelorinSettings& settings);
    void ApplyScanRules(const TVelorinSettings& settings);
    void TakeChosenTyping();
    void TakeChosenShaping();
    void StartJournal(const TJournalSettings& settings);
    void ShowPortOpenMessage(std::string_view caption, const std::exception& error);
    void ShowPortOpenMessage(TCommX& port, std::string_view caption, const std::exception& error);
    void ReopenPort();
    // Received bytes on their way: read from the port into the assembler, which tells the scans
    // apart; each block it hands on is typed or shown. scanScheduler_ drives it from the message
    // loop (a posted message, then a timer for the next time a block may be ready).
    void RouteBlock(const TScanBlock& block) override;
    bool PostScanHandling() override;
    void StartScanTimer(std::uint32_t delayMs) override;
    void StopScanTimer() override;
    bool ProgramEnding() override;
    std::uint64_t ScanClockMs() override;
    void ReadWaitingBytes() override;
    void RouteFailed() override;
    void BlocksRouted() override;
    // Any reader's port is being opened or closed (its keeper runs an action).
    bool PortActionRuns() override;
    // Each block's way (scan_route), through the window's parts: the receive box, the details
    // page's sample field, the typist, the journal and the notices.
    bool SettingsWindowShown() override;
    bool SampleFieldTakes(std::string_view bytes, bool beginsScan, bool utf8) override;
    std::string ReceiveBoxText() override;
    void ShowInReceiveBox(const std::string& text) override;
    std::string AnsiToUtf8(std::string_view ansi) override;
    TTypingFailure TypeKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget, TKeyParseEnd* parseEnd,
                            std::vector<std::string>* controls, TKeyTextEncoding encoding) override;
    bool JournalOn() override;
    TJournalWindow DescribeForegroundWindow() override;
    bool SessionEnded() override;
    // The journal ([LOG] Journal=1): a line per block and per port event, written from the
    // message loop once no scan is being typed.
    // `typedKeys`: what was typed, when a replacement rule made it differ from what came.
    void JournalBlock(const TScanBlock& block, std::string_view outcome, std::string_view typedKeys = {}) override;
    // A failed scan told in its kind's notice (scan_notices): made for the first, updated in
    // place with the count for the next ones while it is up. `shownScan`: UTF-8.
    void TellFailedScan(TScanNoticeKind kind, const std::string& message, const std::string& shownScan) override;
    void ScheduleJournalFlush();

    // The port's life (port_keeper.h, port_opener_win.h): every port action, the retries and
    // the user's (reload, port choice, close button), goes through portOpener_'s keeper, one at
    // a time; the user's win over a retry. The tray icon tells the state.
    void CommX1Gone();  // the open port stopped answering: the keeper closes it, then retries
    void RunUserPortAction(std::function<void()> action);
    void OpenPortChosenByHand(const std::string& itemText);  // cbbPortName's item picked
    void ShowConnection();  // tray icon, tooltip and retry timer from the port's state

    // Readers 2 … ([COMPORTn]): each its own port, keeper and shaping, its scans on the one road
    // with reader 1's. Made at start from Velorin.ini; the refused shaping and the readers not
    // started (a port an earlier reader has) go to `refused` for the start-up box.
    void StartOtherReaders(const std::vector<TVelorinSettings>& readers, std::vector<std::string>& refused);
    void StartOtherReader(const TVelorinSettings& settings, std::vector<std::string>& refused);
    void StopOtherReader(int number);
    void ApplyOtherReaders(const std::vector<TVelorinSettings>& readers);
    void ChangeOtherReaders(const std::vector<TVelorinSettings>& readers);
    void OpenOtherReaders();
    std::vector<std::int32_t> PortsOfReadersBut(const TCommX* own);
    // The reader a block came from, or at a road index (its number less 1): nullptr for reader 1
    // (the window's own parts).
    TOtherReader* OtherReaderOf(const TScanBlock& block);
    TOtherReader* OtherReaderAt(std::size_t roadIndex);
    TCommX& PortOf(const TScanBlock& block);
    TPortKeeper& KeeperOf(std::size_t roadIndex);  // 0: reader 1
    // With several readers, a failed scan's text names its reader; with one it stays as it is.
    std::string NamedForReader(const TScanBlock& block, std::string_view text) override;
    void ShowOtherReadersRetries();
    void ShowReaderStatusLines(std::vector<TReaderShown>& readers);
    void FormClose(plat::TCloseAction& action) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The components and controls as designed, in the order made (main_form_layout.cpp).
    TCommX CommX1;                // the serial port
    TIniGT IniGT1;                // Velorin.ini
    plat::TLabel Label9;          // the version note at the top; a click shows the credits
    plat::TPanel Panel1;          // the frame around the port's settings and the receive box
    plat::TLabel Label1;          // ポート名: cbbPortName's caption
    plat::TLabel Label2;          // ビット/秒: cbbBitRate's
    plat::TLabel Label3;          // データビット: cbbCharSize's
    plat::TLabel Label4;          // パリティ: cbbParity's
    plat::TLabel Label5;          // ストップビット: cbbStopBit's
    plat::TLabel Label6;          // フロー制御: cbbFlowCtrl's
    plat::TComboBox cbbPortName;  // the port; while it has the focus, PortList shows the devices
    plat::TBitBtn btnReload;      // looks for the ports again and reopens the port
    // The line's settings: bit rate, data bits, parity, stop bits, flow control.
    plat::TComboBox cbbBitRate, cbbCharSize, cbbParity, cbbStopBit, cbbFlowCtrl;
    plat::TCheckBox chkAddCR, chkAddLF;  // a CR, a LF after each scan
    plat::TMemo Memo1;                   // the receive box: where scans go while the window is shown
    plat::TListBox PortList;             // the present devices, over Memo1 while cbbPortName has the focus
    plat::TLabel lblMSG1;                // the receive box's caption; a click closes like btnClose
    plat::TButton btnClose;    // 閉じてタスクトレイへ常駐: reopens the port, saves, hides the window
    plat::TImage Image1;       // a help picture (a speech bubble with a "?") by Label8; no action
    plat::TLabel Label8;       // how to end Velorin: through the tray icon's menu
    plat::TButton btnDetails;  // 詳細設定…: the details page
    plat::TPopupMenu PopupMenu1;   // the tray icon's menu: 設定画面表示, ログを開く, 常駐終了
    std::size_t logMenuItem_ = 0;  // ログを開く, shown while the journal is on
    plat::TTrayIcon TrayIcon1;     // the tray icon: the port's state in its picture and tooltip
    bool formActivated_ = false;   // FormActivate has run (once, at the first showing)
    bool formCreated_ = false;     // FormCreate has opened the ports
    bool readersChanging_ = false; // the details page's readers are being closed and opened
    TScanAssembler assembler_{TScanLimits{}};
    TScanNotices scanNotices_;            // how many failures each kind's notice tells
    std::array<HWND, kScanNoticeKinds> scanNoticeBoxes_{};  // each kind's notice, while it is up
    TScanJournal journal_;
    TJournalSettings journalSettings_;  // in use
    TShapingSettings shapingSettings_;  // as read, or as the details page set them: what is saved
    TScanShaping shaping_;              // how a scan becomes keys (what of the above is used)
    // From the details page, taken at the next block that begins a scan: a scan cut into blocks
    // gets its prefix and its suffix from the same shaping.
    std::optional<TScanShaping> shapingChosen_;
    TfrmDetails* detailsPage_ = nullptr;  // while it is open: its sample field may take scans
    // What Velorin knows Velorin.ini to say: as read at start, and each key as Velorin last wrote
    // it. A save writes only what differs from it (velorin_settings).
    TVelorinSettings savedSettings_;
    struct TTypingChoice {
        TTypingMethod Method;
        bool HoldModifiers;
    };
    std::optional<TTypingChoice> typingChosen_;  // from the details page, taken once no scan is typed
    // Readers 2 …, in number order; on the road at their number less 1 (reader 1 at 0).
    std::vector<std::unique_ptr<TOtherReader>> otherReaders_;
    // Readers of the file not started (their port is an earlier reader's): saved as read.
    std::vector<TVelorinSettings> idleReaders_;
    std::size_t firstStatusMenuItem_ = 0;  // the tray menu's status lines, a reader each
    TScanRoad scanRoad_{assembler_};
    TScanScheduler scanScheduler_{scanRoad_, *this};
    TPortOpener portOpener_{CommX1, journal_, [this] { ShowConnection(); }, [this] { ScheduleJournalFlush(); },
                            [this] { SaveReaderIdentity(); }};
    TScanRoute scanRoute_{*this};  // where each block goes; the block being typed, for the session's end
    bool sessionEnded_ = false;
    std::optional<TPortShown> trayShown_;  // what the tray shows
    plat::UniqueIcon connectedIcon_, disconnectedIcon_;
};

// The main window, for the handlers that ask whether it is shown.
extern TfrmMain* frmMain;

}  // namespace velorin
