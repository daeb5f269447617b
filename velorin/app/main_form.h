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
#include "velorin/commx/commx.h"
#include "velorin/inigt/inigt.h"

#include <optional>
#include <string_view>

namespace velorin {

class TfrmMain final : public plat::TForm {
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
    void ShowPortOpenMessage(std::string_view caption);
    void ReopenPort();
    std::optional<char> ReadOneMoreByte();  // a byte that arrives within a moment, if any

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
};

// The main window, for the handlers that ask whether it is shown.
extern TfrmMain* frmMain;

}  // namespace velorin
