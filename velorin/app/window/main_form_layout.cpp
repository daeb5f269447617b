// The window as designed: its controls with their places, captions and fonts, the design values
// of its components and which handler each event runs; its creation runs FormCreate and its
// destruction FormDestroy. The handlers are in main_form.cpp.

#include "platform/application.h"
#include "platform/picture.h"
#include "velorin/app/window/main_form.h"
#include "velorin/app/port/port_setting_items.h"
#include "velorin/resources/resource_ids.h"
#include "velorin_version.h"

#include <string>

namespace velorin {

namespace {

// Builds the main window in one fixed sequence and takes it down in another. The form arguments go
// to the base class first, then the initialiser list makes the components and controls, and the
// constructor body sets component values, fills the lists, wires the events and ends with
// FormCreate. The small helpers turn bitmap resources into pictures for the buttons, the image and
// the menu. The handlers capture the form itself, so they may run only while it exists. The
// destructor runs FormDestroy while the parts are still alive, then drops the other readers before
// the remaining members go.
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

// The caller owns the bitmap. The zero width and height without LR_DEFAULTSIZE keep the resource's
// own size, and a failed load comes back as an empty handle, with no exception raised here.
plat::UniqueBitmap LoadBitmapResource(int id) {
    return plat::UniqueBitmap(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

// The source bitmap is freed on return, so the icon has to carry its own copy of the picture.
plat::UniqueIcon LoadBitmapAsIcon(int id) {
    const plat::UniqueBitmap bitmap = LoadBitmapResource(id);
    return plat::IconFromBitmap(bitmap.get());
}

// A template because the item tables may differ in type and length; each text is copied into a
// std::string and added in table order.
template <typename Texts>
void AddItems(plat::TComboBox& list, const Texts& texts) {
    for (const auto& text : texts) list.Add(std::string(text));
}

}  // namespace

// Members are made in the order the class declares them, whatever the order written here, so
// Panel1 must stay declared before the controls that take its address as parent. Tab orders count
// separately within each parent: Panel1 is 0 and btnClose 1 on the form, while Panel1's children
// run from 0 to 11. btnClose is centred: 113 + 169 + 113 gives the client width of 395.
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
                          .parent = &Panel1, .tag = TagOf(TSettingList::Port)}),
      btnReload(*this, {.left = 278, .top = 17, .width = 27, .height = 27, .tabOrder = 1, .parent = &Panel1}),
      cbbBitRate(*this, {.left = 124, .top = 45, .width = 145, .height = 21, .tabOrder = 2, .font = kListFont,
                         .parent = &Panel1, .tag = TagOf(TSettingList::BitRate)}),
      cbbCharSize(*this, {.left = 124, .top = 69, .width = 145, .height = 21, .tabOrder = 3, .font = kListFont,
                          .parent = &Panel1, .tag = TagOf(TSettingList::CharSize)}),
      cbbParity(*this, {.left = 124, .top = 93, .width = 145, .height = 21, .tabOrder = 4, .font = kListFont,
                        .parent = &Panel1, .tag = TagOf(TSettingList::Parity)}),
      cbbStopBit(*this, {.left = 124, .top = 117, .width = 145, .height = 21, .tabOrder = 5, .font = kListFont,
                         .parent = &Panel1, .tag = TagOf(TSettingList::StopBit)}),
      cbbFlowCtrl(*this, {.left = 124, .top = 141, .width = 145, .height = 21, .tabOrder = 6, .font = kListFont,
                          .parent = &Panel1, .tag = TagOf(TSettingList::FlowControl)}),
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
                     .wordWrap = true}),
      // Beside the two check boxes, its right edge the receive box's; after the window's own
      // controls in the tab order.
      btnDetails(*this, {.left = 257, .top = 163, .width = 80, .height = 22, .caption = "詳細設定…", .tabOrder = 11,
                         .parent = &Panel1}) {
    // Set before FormCreate, so that code reached from there already finds the window through
    // frmMain.
    frmMain = this;
    // Design values, in place before FormCreate brings in the settings read from Velorin.ini.
    CommX1.SetPortNo(3);
    CommX1.SetFlowCtrl(cfcNone);
    // Both port events are connected before FormCreate opens the port, so neither the first bytes
    // nor an early loss of the port goes unheard.
    CommX1.OnReceive = [this](TCustomCommX* sender, int size) { CommX1Receive(sender, size); };
    CommX1.OnGone = [this](TCustomCommX*) { CommX1Gone(); };
    IniGT1.SetDefaultDir(TIniGTDefaultDir::ddApplication);
    IniGT1.SetFileName("Velorin.ini");
    IniGT1.SetFence(TIniGTFence::fnNone);
    // Comes after the directory, file name and fence are set, and before FormCreate reads the
    // settings.
    IniGT1.Loaded();

    // Filled before WireEvents, so adding items cannot reach cbbPortNameChange, and before
    // FormCreate, so the settings find their items to select. cbbPortName gets nothing here, as
    // its items depend on the ports present.
    AddItems(cbbBitRate, kBitRateItems);
    AddItems(cbbCharSize, kCharSizeItems);
    AddItems(cbbParity, kParityItems);
    AddItems(cbbStopBit, kStopBitItems);
    AddItems(cbbFlowCtrl, kFlowCtrlItems);
    btnReload.SetPicture(LoadBitmapAsIcon(IDB_RELOAD));
    btnReload.SetHint("ポートを再検索･再接続します");
    Image1.SetPicture(LoadBitmapAsIcon(IDB_HELP));

    // Must precede FormCreate: it stores the menu positions that showing the port's state and the
    // journal item rely on.
    WireEvents();
    FormCreate();
}

// The designer's event table: which handler each control, menu item and the tray icon call.
void TfrmMain::WireEvents() {
    // One change handler for the six lists, told apart by their Tags (TSettingList).
    for (plat::TComboBox* list : {&cbbPortName, &cbbBitRate, &cbbCharSize, &cbbParity, &cbbStopBit, &cbbFlowCtrl}) {
        // The lambda passes the sender on, because the shared handler needs its Tag to know which
        // setting changed.
        list->OnChange = [this](plat::TControl& sender) { cbbPortNameChange(sender); };
    }
    cbbPortName.OnEnter = [this](plat::TControl&) { cbbPortNameEnter(); };
    cbbPortName.OnExit = [this](plat::TControl&) { cbbPortNameExit(); };
    cbbPortName.OnClick = [this](plat::TControl&) { cbbPortNameClick(); };
    btnClose.OnClick = [this](plat::TControl&) { btnCloseClick(); };
    lblMSG1.OnClick = [this](plat::TControl&) { btnCloseClick(); };  // its caption tells what closing does
    btnReload.OnClick = [this](plat::TControl&) { btnReloadClick(); };
    btnDetails.OnClick = [this](plat::TControl&) { btnDetailsClick(); };
    Label9.OnClick = [this](plat::TControl&) { Label9Click(); };

    // With several readers, a line a reader's state first (ShowConnection); none with one.
    firstStatusMenuItem_ = PopupMenu1.Count();
    // The lines are made up front and hidden, so later items keep their positions however many
    // readers run. Reader n sits at firstStatusMenuItem_ + n - 1: with a first position of 0,
    // reader 3 has position 2. They have no click handler.
    for (int reader = 1; reader <= kMostReaders; ++reader) PopupMenu1.SetVisible(PopupMenu1.Add({}, {}, nullptr), false);
    PopupMenu1.Add("設定画面表示", LoadBitmapResource(IDB_SETUP), [this] { SetupClick(); });
    // The position is kept because this item is shown or hidden later; an item inserted above it
    // must be added before this line.
    logMenuItem_ = PopupMenu1.Add("ログを開く", {}, [this] { LogOpenClick(); });
    PopupMenu1.Add("常駐終了", LoadBitmapResource(IDB_EXIT), [this] { ExitClick(); });
    // Showing the window alone need not give it the keyboard, hence the call to bring it to the
    // foreground. From then on scans go to its boxes instead of being typed.
    TrayIcon1.OnDblClick = [this] {
        Show();
        ::SetForegroundWindow(Handle());
    };
}

TfrmMain::~TfrmMain() {
    try {
        // An exception leaving a destructor would end the process, so it is caught here and
        // reported, and the teardown below still runs.
        FormDestroy();
    } catch (...) {
        plat::Application.HandleException();
    }
    // Readers 2 … go first, their events with them: nothing of theirs reaches a window going away.
    for (const auto& reader : otherReaders_) {
        reader->Port.OnReceive = nullptr;
        reader->Port.OnGone = nullptr;
    }
    // Left to member destruction, the readers would outlive scanRoad_, scanScheduler_ and
    // portOpener_, which are declared after them and so destroyed earlier.
    otherReaders_.clear();
    // Cleared only if it still points to this window, and only now, so that FormDestroy could
    // still use it.
    if (frmMain == this) frmMain = nullptr;
}

}  // namespace velorin
