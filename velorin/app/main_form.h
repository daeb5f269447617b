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
#include "velorin/app/port_keeper.h"
#include "velorin/app/port_open_message.h"
#include "velorin/app/reader_follow.h"
#include "velorin/app/scan_assembler.h"
#include "velorin/app/scan_delivery.h"
#include "velorin/app/scan_journal_win.h"
#include "velorin/commx/commx_win.h"
#include "velorin/inigt/inigt.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace velorin {

class TfrmMain final : public plat::TForm, private TPortKeeperSeam {
public:
    // Creates the window hidden and runs FormCreate: settings, ports, the port, the tray icon.
    TfrmMain();
    // FormDestroy: writes the settings file; then the port is closed and the icon removed.
    ~TfrmMain() override;

private:
    // Handlers, named after the control and the event.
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
    void Label9Click();

    void RefreshPortList();
    void ShowPortSettings();
    void SelectPortSettings();
    void SaveSettings();
    void ShowPortOpenMessage(std::string_view caption, std::string_view cause = {});
    void ReopenPort();
    // Received bytes on their way: read from the port into the assembler, which tells the scans
    // apart; each block it hands on is typed or shown. Driven from the message loop (a posted
    // message, then a timer for the next time a block may be ready), never from a sleep.
    void ReadIntoAssembler(int count);
    void HandleAssembledScans();
    void RouteBlock(const TScanBlock& block);
    void ScheduleScanHandling();
    // The journal ([LOG] Journal=1): a line per block and per port event, written from the
    // message loop once no scan is being typed.
    void JournalBlock(const TScanBlock& block, std::string_view outcome);
    void JournalOpenOutcome(TOpenOutcome outcome, std::string_view cause);
    void ScheduleJournalFlush();

    // The reader comes and goes. When the open port stops answering it is closed, and the
    // configured port is opened again quietly: about once a second (every 10 s for a port that
    // refuses its settings), and at once when Windows reports a new port or the machine wakes
    // up. The tray icon tells the state. Every port action (these, and the user's: reload
    // button, port choice, close button) goes through portKeeper_, one at a time; the user's
    // run as they always did and win over a retry; their outcome sets the state.
    void CommX1Gone();
    void RunUserPortAction(std::function<void()> action);
    void OpenPortNoting();  // CommX1.Open, its outcome noted for the tray and the retries
    void ShowConnection();  // tray icon, tooltip and retry timer from the port's state
    TPortCondition Condition() override;
    void ClosePort() override;
    TOpenOutcome OpenPort() override;
    void StateChanged() override { ShowConnection(); }
    void DeferredActionFailed() override;
    // Following the reader to a new COM number (FollowReader=1): see reader_follow.h.
    std::optional<TOpenOutcome> OpenFollowedPort() override;
    bool OnFollowedPort() override;
    bool ConfiguredPortBack() override;
    TFollowChoice LookForReader();
    // Remembers the device of the port just opened; a port chosen by hand whose device is not
    // listed forgets the one remembered.
    void RememberReader(bool chosenByHand);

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
    plat::TPopupMenu PopupMenu1;
    plat::TTrayIcon TrayIcon1;
    bool activated_ = false;
    TScanAssembler assembler_{TScanLimits{}};
    TScanDelivery scanDelivery_;       // a scan whose typing failed types no more and is told once
    TScanJournal journal_;
    TJournalSettings journalSettings_;  // as read, written back at exit
    bool notation_ = true;             // received data read as key strings
    bool handlingScans_ = false;       // HandleAssembledScans is running (maybe up the stack)
    bool scanHandlingPosted_ = false;
    TPortKeeper portKeeper_{*this};
    std::optional<TPortShown> shown_;    // what the tray shows
    std::uint32_t retryIntervalMs_ = 0;  // of the running retry timer; 0: none
    plat::UniqueIcon connectedIcon_, disconnectedIcon_;
    std::int32_t configuredPortNo_ = 1;  // PortNo of the file or the user's choice; wins when there
    bool followReader_ = false;
    TReaderIdentity reader_;             // the device of the configured port, as last seen
    bool severalReaders_ = false;        // the last look found two or more: no guess
    // The last look's outcome, kept while the serial device map stays the same, so that a missing
    // port costs one registry read a second and no SetupAPI enumeration.
    std::optional<std::vector<std::string>> lookedAtMap_;
    std::optional<TFollowChoice> lastLook_;
};

// The main window, for the handlers that ask whether it is shown.
extern TfrmMain* frmMain;

}  // namespace velorin
