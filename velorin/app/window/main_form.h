#pragma once
// TfrmMain: Velorin's one window. Hidden while the program sits in the task tray, shown as the
// settings window from the tray menu. It owns the serial component, the settings file, the tray
// icon and its menu, and routes every received block: into the receive box while it is shown,
// otherwise typed into the focused application. Main thread only.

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
#include "velorin/app/scan/scan_failure.h"
#include "velorin/app/scan/scan_journal_win.h"
#include "velorin/app/scan/scan_scheduler.h"
#include "velorin/app/scan/scan_shaping.h"
#include "velorin/app/window/velorin_settings.h"
#include "velorin/commx/commx_win.h"
#include "velorin/inigt/inigt.h"
#include "velorin/sendkey/typing_method.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

class TfrmDetails;

class TfrmMain final : public plat::TForm, private TScanSchedulerSeam {
public:
    // Creates the window hidden and runs FormCreate: settings, ports, the port, the tray icon.
    // The window's layout and its events' wiring: main_form_layout.cpp.
    TfrmMain();
    // FormDestroy: writes the settings file; then the port is closed and the icon removed.
    ~TfrmMain() override;

private:
    // Handlers, named after the control and the event.
    void WireEvents();
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    bool FormCloseQuery();  // false: the window was shown and is hidden instead
    void SetupClick();
    void ExitClick();
    void CommX1Receive(TCustomCommX* sender, int receiveSize);
    void cbbPortNameChange(plat::TControl& sender);
    void cbbPortNameEnter();
    void cbbPortNameExit();
    void cbbPortNameClick();
    void btnCloseClick();
    void btnReloadClick();
    void btnDetailsClick();
    void Label9Click();
    void LogOpenClick();

    void RefreshPortList();
    void ShowPortSettings();
    void SelectPortSettings();
    void SaveSettings();
    void SaveReaderIdentity();
    // Windows is ending the session (WM_ENDSESSION): everything is saved inside the handler.
    void EndSession();
    void JournalUnfinishedScans();
    // Velorin.ini's values (velorin_settings) into the component, the boxes and the typing, and
    // back.
    // Returns what of them is refused and not used (scan_shaping), for the start-up box.
    std::vector<std::string> ApplySettings(const TVelorinSettings& settings);
    TVelorinSettings CurrentSettings();
    // The details page's values, at once: the scan's rules and the typing from the next scan on
    // (not inside one being typed), following the reader, the journal started or stopped.
    void ApplyDetails(const TVelorinSettings& settings);
    void ApplyScanRules(const TVelorinSettings& settings);
    void TakeChosenTyping();
    void TakeChosenShaping();
    void StartJournal(const TJournalSettings& settings);
    void ShowPortOpenMessage(std::string_view caption, const std::exception& error);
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
    // The journal ([LOG] Journal=1): a line per block and per port event, written from the
    // message loop once no scan is being typed.
    // `typedKeys`: what was typed, when a replacement rule made it differ from what came.
    void JournalBlock(const TScanBlock& block, std::string_view outcome, std::string_view typedKeys = {});
    void ScheduleJournalFlush();

    // The reader comes and goes. When the open port stops answering it is closed, and the
    // configured port is opened again quietly: about once a second (every 10 s for a port that
    // refuses its settings), and at once when Windows reports a new port or the machine wakes
    // up. The tray icon tells the state. Every port action (these, and the user's: reload
    // button, port choice, close button) goes through the keeper of portOpener_, one at a time;
    // the user's run as they always did and win over a retry; their outcome sets the state.
    void CommX1Gone();
    void RunUserPortAction(std::function<void()> action);
    void ShowConnection();  // tray icon, tooltip and retry timer from the port's state

    void FormClose(plat::TCloseAction& action) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    TCommX CommX1;
    TIniGT IniGT1;
    plat::TLabel Label9;
    plat::TPanel Panel1;
    plat::TLabel Label1, Label2, Label3, Label4, Label5, Label6;
    plat::TComboBox cbbPortName;
    plat::TBitBtn btnReload;
    plat::TComboBox cbbBitRate, cbbCharSize, cbbParity, cbbStopBit, cbbFlowCtrl;
    plat::TCheckBox chkAddCR, chkAddLF;
    plat::TMemo Memo1;
    plat::TListBox PortList;
    plat::TLabel lblMSG1;
    plat::TButton btnClose;
    plat::TImage Image1;
    plat::TLabel Label8;
    plat::TButton btnDetails;  // 詳細設定…: the details page
    plat::TPopupMenu PopupMenu1;
    std::size_t logItem_ = 0;  // ログを開く, shown while the journal is on
    plat::TTrayIcon TrayIcon1;
    bool activated_ = false;
    TScanAssembler assembler_{TScanLimits{}};
    TScanFailureState scanFailure_;       // a scan whose typing failed types no more and is told once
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
    TVelorinSettings saved_;
    struct TTyping {
        TTypingMethod Method;
        bool HoldModifiers;
    };
    std::optional<TTyping> typingChosen_;  // from the details page, taken once no scan is typed
    TScanScheduler scanScheduler_{assembler_, *this};
    TPortOpener portOpener_{CommX1, journal_, [this] { ShowConnection(); }, [this] { ScheduleJournalFlush(); },
                            [this] { SaveReaderIdentity(); }};
    const TScanBlock* blockInHand_ = nullptr;  // the block RouteBlock is typing, for the session's end
    bool sessionEnded_ = false;
    std::optional<TPortShown> shown_;  // what the tray shows
    plat::UniqueIcon connectedIcon_, disconnectedIcon_;
};

// The main window, for the handlers that ask whether it is shown.
extern TfrmMain* frmMain;

}  // namespace velorin
