// The standard controls on a real form: what the program sets raises nothing, what the user does
// raises the events in the order the windows rely on, controls in a panel sit and tab inside it,
// and an error escaping a handler reaches the default error display.

#include "caption_fit.h"
#include "message_box_closer.h"
#include "platform/application.h"
#include "platform/bit_btn.h"
#include "platform/check_box.h"
#include "platform/combo_box.h"
#include "platform/errors.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/list_box.h"
#include "platform/memo.h"
#include "platform/panel.h"
#include "platform/picture.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {
namespace {

// Both the fixture and the picture test start from these settings; the picture test then puts in
// its own window class name.
TFormArgs FormArgs() {
    TFormArgs args;
    args.className = L"ControlsTestForm";
    args.caption = "コントロール";
    args.clientWidth = 395;
    args.clientHeight = 429;
    args.borderStyle = TBorderStyle::bsDialog;
    return args;
}

// A null parent puts the control on the form itself. Positions are relative to the parent and not
// scaled for DPI, which is why the placement test passes them through ScaleForDpi before
// comparing.
TControlArgs At(int left, int top, int width, int height, TControl* parent, int tabOrder = -1) {
    TControlArgs args;
    args.left = left;
    args.top = top;
    args.width = width;
    args.height = height;
    args.parent = parent;
    args.tabOrder = tabOrder;
    return args;
}

// Takes and returns the arguments by value, so the helpers nest inside a control's initializer
// without changing a shared object.
TControlArgs WithCaption(TControlArgs args, std::string caption) {
    args.caption = std::move(caption);
    return args;
}

TControlArgs Hidden(TControlArgs args) {
    args.visible = false;
    return args;
}

// A small settings window: a panel holding two lists (created in reverse tab order), a check
// box, a memo, a list box over it and a clickable caption; a button and a picture outside.
class ControlsTest : public ::testing::Test {
protected:
    // The controls already exist here, since members are built before SetUp runs. The lists are
    // filled before the form is shown, and the wait at the end gives the activation time to settle
    // before a test moves the focus.
    void SetUp() override {
        for (const char* item : {"COM1", "COM3", "COM12"}) port.Add(item);
        for (const char* item : {"2400", "4800", "9600"}) rate.Add(item);
        form.Show();
        ::SetForegroundWindow(form.Handle());
        Pump();
    }
    // The condition never holds, so the wait lasts until its 50 ms are up.
    static void Pump() { testkit::WaitUntil([] { return false; }, std::chrono::milliseconds(50)); }
    // What the keyboard does to the focused control, through the dialog manager as in the
    // application's message loop.
    void Key(WPARAM key, bool shift = false) {
        // The table belongs to the calling thread. IsDialogMessage looks Shift up there to choose
        // between Tab and Shift+Tab, so the key message alone could not express the direction.
        BYTE keys[256];
        ::GetKeyboardState(keys);
        const BYTE before = keys[VK_SHIFT];
        keys[VK_SHIFT] = shift ? 0x80 : 0;  // as the dialog manager sees Shift
        ::SetKeyboardState(keys);
        // The message is built by hand and never queued. IsDialogMessage returns zero for a key it
        // does not handle, and the key then goes straight to the focused window, without
        // TranslateMessage and so without a WM_CHAR.
        MSG msg{::GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
        if (!::IsDialogMessageW(form.Handle(), &msg)) ::SendMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        // Put back so that a Shift held for one call does not turn a later Tab into a backward
        // one.
        keys[VK_SHIFT] = before;
        ::SetKeyboardState(keys);
    }
    // The closure keeps its own copy of the name, because it runs long after this call has
    // returned.
    std::function<void(TControl&)> Record(std::string what) {
        return [this, what](TControl&) { events.push_back(what); };
    }

    // The declaration order matters: members are built from top to bottom, so the form comes
    // before the controls that take it, and the panel before the controls that name it as parent.
    TForm form{FormArgs()};
    TPanel panel{form, At(17, 17, 361, 327, nullptr, 0)};
    TComboBox rate{form, At(124, 45, 145, 21, &panel, 1)};
    TComboBox port{form, At(124, 21, 145, 21, &panel, 0)};
    TCheckBox addCr{form, WithCaption(At(48, 166, 90, 17, &panel, 2), "CR(0DH)付加")};
    TMemo memo{form, At(24, 196, 313, 89, &panel, 3)};
    // Lies at the same place as the memo, so it starts hidden; the focus test shows it while the
    // port list has the focus.
    TListBox ports{form, Hidden(At(24, 196, 313, 88, &panel, 4)), 12};
    TLabel caption{form, WithCaption(At(32, 288, 305, 36, &panel), "↑受信確認ボックス")};
    TButton close{form, WithCaption(At(113, 350, 169, 25, nullptr, 1), "閉じる")};
    TImage image{form, At(343, 368, 25, 25, nullptr)};
    std::vector<std::string> events;
};

TEST_F(ControlsTest, ProgramSelectionRaisesNothingAndUserPickRaisesClickThenChange) {
    port.OnClick = Record("click");
    port.OnChange = Record("change");
    // Indexes start at 0, so 1 is COM3, the second item added. Setting -1 takes the selection
    // away, and the text is then empty.
    port.SetItemIndex(1);
    EXPECT_EQ(port.ItemIndex(), 1);
    EXPECT_EQ(port.Text(), "COM3");
    port.SetItemIndex(-1);
    EXPECT_EQ(port.Text(), "");
    EXPECT_TRUE(events.empty());

    // The user picks with the keyboard: the next item, then the last.
    port.SetItemIndex(0);
    // Starting from COM1, Down moves to COM3 and End to COM12. The keys are sent to the list's own
    // window, so the dialog manager has no part in this.
    port.SetFocus();
    ::SendMessageW(port.Handle(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(port.Text(), "COM3");
    ::SendMessageW(port.Handle(), WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(port.Text(), "COM12");
    // Two picks give two pairs. The SetItemIndex(0) before them adds nothing, although the
    // handlers were already set.
    EXPECT_EQ(events, (std::vector<std::string>{"click", "change", "click", "change"}));
}

TEST_F(ControlsTest, FocusMovesRaiseEnterAndExitAndAClickHandlerMayMoveTheFocusBeforeTheChange) {
    // This comes before the handlers are set, so the list losing the focus here records no exit,
    // and the later SetFocus is a real move that raises enter.
    memo.SetFocus();  // away from the list, which the form's first activation focused
    port.OnEnter = [&](TControl&) {
        ports.SetVisible(true);
        events.push_back("enter");
    };
    port.OnExit = [&](TControl&) {
        ports.SetVisible(false);
        events.push_back("exit");
    };
    // SetFocus delivers the loss of focus before it returns, so the exit handler runs inside this
    // one. That is why exit is recorded between click and change.
    port.OnClick = [&](TControl&) {
        events.push_back("click");
        memo.SetFocus();
    };
    port.OnChange = [&](TControl& sender) { events.push_back("change " + static_cast<TComboBox&>(sender).Text()); };

    port.SetFocus();
    EXPECT_TRUE(port.Focused());
    EXPECT_TRUE(ports.Visible());
    ::SendMessageW(port.Handle(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_TRUE(memo.Focused());
    EXPECT_FALSE(ports.Visible());
    // No item was selected, so Down picks the first one, COM1. The change event still arrives,
    // with the new text, after the focus has gone to the memo.
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "click", "exit", "change COM1"}));
}

TEST_F(ControlsTest, DropDownListTakesNoTypedText) {
    port.SetItemIndex(0);
    // A drop-down list answers a typed letter by looking for an item that begins with it. All
    // three items begin with C, so X finds nothing and COM1 stays selected.
    port.SetFocus();
    ::SendMessageW(port.Handle(), WM_CHAR, L'X', 1);
    EXPECT_EQ(port.Text(), "COM1");
    EXPECT_EQ(port.Count(), 3);
    EXPECT_EQ(port.Tag(), 0);
}

TEST_F(ControlsTest, CheckBoxKeepsItsStateAndAClickTogglesIt) {
    int clicks = 0;
    addCr.OnClick = [&](TControl&) { ++clicks; };
    addCr.SetChecked(true);
    EXPECT_TRUE(addCr.Checked());
    addCr.SetChecked(false);
    EXPECT_FALSE(addCr.Checked());
    // BM_CLICK acts as a press and release by the user, so it toggles the box and raises the
    // event, unlike the SetChecked calls above.
    EXPECT_EQ(clicks, 0);
    ::SendMessageW(addCr.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(addCr.Checked());
    EXPECT_EQ(clicks, 1);
    // BS_LEFTTEXT puts the caption to the left of the box; this check box was built without naming
    // a side.
    EXPECT_TRUE(::GetWindowLongPtrW(addCr.Handle(), GWL_STYLE) & BS_LEFTTEXT);
}

TEST_F(ControlsTest, MemoTextCaretAndFocus) {
    memo.SetText("ｱｲｳ受信\r\nABC");
    EXPECT_EQ(memo.Text(), "ｱｲｳ受信\r\nABC");
    // Positions count UTF-16 units, not the bytes of the UTF-8 string: 3 half-width kana, 2 kanji,
    // CR and LF, and 3 letters make 10, where the bytes would be 20.
    memo.SetSelStart(static_cast<int>(::GetWindowTextLengthW(memo.Handle())));
    EXPECT_EQ(memo.SelStart(), 10);
    memo.SetSelStart(2);
    EXPECT_EQ(memo.SelStart(), 2);
    memo.SetFocus();
    EXPECT_TRUE(memo.Focused());
    memo.Refresh();
    // No word wrap: a long line stays one line.
    memo.SetText(std::string(400, 'x'));
    // EM_GETLINECOUNT counts lines as displayed, so a wrapping memo would report several for 400
    // letters in a box 313 wide.
    EXPECT_EQ(::SendMessageW(memo.Handle(), EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(ControlsTest, ListBoxItemsCarryTheirNumbers) {
    // The edge cases are an empty text, the largest 32-bit number, and -1, which is also LB_ERR,
    // the value a list box returns for a failure. Each has to come back unchanged.
    const std::vector<std::pair<std::string, std::int32_t>> items{
        {"通信ポート (COM1)", 1}, {"USB Serial Port (COM12)", 12}, {"", -1}, {"max", 0x7FFFFFFF}};
    for (const auto& [text, data] : items) ports.Add(text, data);
    ASSERT_EQ(ports.Count(), 4);
    // Sorted? No: in the order added.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ports.Item(i), items[static_cast<size_t>(i)].first);
        EXPECT_EQ(ports.Data(i), items[static_cast<size_t>(i)].second);
    }
    // With four items the last valid index is 3, so 4 is the first one refused.
    EXPECT_THROW(ports.Item(4), Exception);
    ports.Clear();
    EXPECT_EQ(ports.Count(), 0);
    ports.Repaint();
}

TEST_F(ControlsTest, LabelClickAndHandPointer) {
    int clicks = 0;
    // The click is made of a press and a release inside the label, at (5, 5) in its client area;
    // the pair must count once.
    caption.OnClick = [&](TControl&) { ++clicks; };
    ::SendMessageW(caption.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(caption.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1);

    TControlArgs args = WithCaption(At(18, 2, 165, 12, nullptr), "2017/09/09 -->more");
    args.cursor = TCursor::crHandPoint;
    TLabel link(form, args);
    ::SendMessageW(link.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link.Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // LoadCursor gives the same shared handle each time for a system cursor, so comparing handles
    // is enough.
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
}

// Captions are whole whatever face the system gives for the font's name: a label fits its caption
// and keeps its left edge, a word-wrapped one keeps its width and fits its lines, a check box
// only widens; a control told to keep its size keeps it.
TEST_F(ControlsTest, LabelsAndCheckBoxesTakeTheRoomTheirCaptionsNeed) {
    // The spaces give the wrapped label places to break the line.
    const std::string longText = "ストップビット データビット フロー制御 パリティ ポート名 ビット/秒";
    auto fixed = [](TControlArgs args) {
        args.autoSize = false;
        return args;
    };
    auto wrapped = [](TControlArgs args) {
        args.wordWrap = true;
        return args;
    };
    TLabel narrow{form, WithCaption(At(53, 122, 20, 12, &panel), "ストップビット")};
    TLabel wide{form, WithCaption(At(24, 32, 368, 16, nullptr), "ポート名")};
    TLabel lines{form, wrapped(WithCaption(At(40, 394, 120, 12, nullptr), longText))};
    TLabel kept{form, fixed(WithCaption(At(32, 300, 20, 12, nullptr), "固定の見出しは切れる"))};
    TCheckBox tight{form, WithCaption(At(161, 166, 30, 17, &panel), "LF(0AH)付加")};
    TCheckBox roomy{form, WithCaption(At(161, 140, 200, 17, &panel), "LF")};

    // Holds a reference, so the controls must outlive the table. Zero can mean "not checked"
    // because no side expected here really lies at 0.
    struct Expected {
        const TControl& control;
        RECT bounds;  // in the parent's client area; 0 for a side that follows the caption
    };
    auto placed = [](const TControl& control) {
        RECT bounds;
        ::GetWindowRect(control.Handle(), &bounds);
        ::MapWindowPoints(nullptr, ::GetParent(control.Handle()), reinterpret_cast<POINT*>(&bounds), 2);
        return bounds;
    };
    // The wrapped label keeps its right side at 40 + 120 = 160 and its bottom is open. The tight
    // check box keeps its bottom at 166 + 17 = 183 while its right side may grow, and the roomy
    // one stays at 161 + 200 = 361 because a check box does not shrink.
    for (const Expected& expected : {Expected{narrow, {53, 122, 0, 0}}, Expected{wide, {24, 32, 0, 0}},
                                     Expected{lines, {40, 394, 160, 0}}, Expected{kept, {32, 300, 52, 312}},
                                     Expected{tight, {161, 166, 0, 183}}, Expected{roomy, {161, 140, 361, 157}}}) {
        SCOPED_TRACE(expected.control.Caption());
        const RECT bounds = placed(expected.control);
        for (auto side : {&RECT::left, &RECT::top, &RECT::right, &RECT::bottom}) {
            if (expected.bounds.*side) {
                EXPECT_EQ(bounds.*side, expected.bounds.*side);
            }
        }
    }
    EXPECT_GT(placed(lines).bottom - placed(lines).top, 24) << "a long wrapped caption takes more lines";

    // Counted because a walk that found no captions would skip every check in the loop and still
    // pass.
    size_t measured = 0;
    for (const testkit::CaptionFit& fit : testkit::MeasureCaptions(form.Handle())) {
        ++measured;
        // The one label with autoSize off: ten characters in a width of 20, so it has to be
        // reported as cut off.
        if (fit.text == L"固定の見出しは切れる") {
            EXPECT_FALSE(fit.Fits()) << testkit::Describe(fit);
            continue;
        }
        EXPECT_TRUE(fit.Fits()) << testkit::Describe(fit);
        // A label that is not wrapped is exactly as wide as its caption.
        if (fit.className == L"Static" && !fit.wrapped) {
            EXPECT_EQ(fit.needed.cx, fit.client.cx) << testkit::Describe(fit);
        }
    }
    EXPECT_EQ(measured, 9u);  // the fixture's label, check box and button, and the six above
}

TEST_F(ControlsTest, VisibleAndEnabledToggle) {
    EXPECT_FALSE(ports.Visible());  // hidden from the start
    // The panel comes first and is shown again before its children have their turn.
    // IsWindowVisible also looks at the ancestors, so under a hidden panel every child would count
    // as not visible.
    for (TControl* control : std::vector<TControl*>{&panel, &port, &addCr, &memo, &ports, &caption, &close, &image}) {
        SCOPED_TRACE(control->Id());
        control->SetVisible(true);
        EXPECT_TRUE(control->Visible());
        EXPECT_TRUE(::IsWindowVisible(control->Handle()));
        control->SetVisible(false);
        EXPECT_FALSE(control->Visible());
        EXPECT_FALSE(::IsWindowVisible(control->Handle()));
        control->SetVisible(true);
        control->SetEnabled(false);
        EXPECT_FALSE(control->Enabled());
        control->SetEnabled(true);
        EXPECT_TRUE(control->Enabled());
    }
}

TEST_F(ControlsTest, ControlsInAPanelSitInItsClientArea) {
    EXPECT_EQ(::GetParent(port.Handle()), panel.Handle());
    RECT rect;
    ::GetWindowRect(port.Handle(), &rect);
    ::MapWindowPoints(nullptr, panel.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    // The rectangle was mapped from the screen to the panel, so these are the numbers given to At,
    // scaled, and not offset by the panel's own 17.
    EXPECT_EQ(rect.left, ScaleForDpi(124, form.Dpi()));
    EXPECT_EQ(rect.top, ScaleForDpi(21, form.Dpi()));
    EXPECT_EQ(rect.right - rect.left, ScaleForDpi(145, form.Dpi()));
    ::GetWindowRect(panel.Handle(), &rect);
    ::MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, ScaleForDpi(17, form.Dpi()));
    EXPECT_EQ(rect.top, ScaleForDpi(17, form.Dpi()));
    // This style lets the dialog manager step into the panel's children; without it Tab would not
    // reach them.
    EXPECT_TRUE(::GetWindowLongPtrW(panel.Handle(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
}

TEST_F(ControlsTest, TabWalksThePanelInItsOrderThenTheForm) {
    // The hidden list box takes no focus; the labels and the picture never do.
    port.SetFocus();
    std::vector<HWND> visited;
    // From the port list, Tab goes to the rate list, the check box and the memo, leaves the panel
    // for the button, and on the fifth press wraps round to the port list. The rate list was
    // created before the port list, so the walk follows the tab order given, not the creation
    // order.
    for (int i = 0; i < 5; ++i) {
        Key(VK_TAB);
        visited.push_back(::GetFocus());
    }
    EXPECT_EQ(visited, (std::vector<HWND>{rate.Handle(), addCr.Handle(), memo.Handle(), close.Handle(), port.Handle()}));
    // Backwards from the first control of the panel wraps round to the last stop of the form.
    Key(VK_TAB, true);
    EXPECT_EQ(::GetFocus(), close.Handle());
}

TEST_F(ControlsTest, ErrorEscapingAHandlerReachesTheDefaultErrorDisplay) {
    struct Case {
        const char* name;
        TControl* control;
        std::function<void()> raise;
    };
    int after = 0;
    close.OnClick = [](TControl&) { throw Exception("ポートをオープンできませんでした"); };
    port.OnChange = [](TControl&) { throw Exception("ポートをオープンできませんでした"); };
    caption.OnClick = [](TControl&) { throw Exception("ポートをオープンできませんでした"); };
    // The errors arrive by different ways: the button notifies the form, the list notifies the
    // panel, and the label gets the mouse messages in its own window.
    const std::vector<Case> cases{
        {"button on the form", &close, [&] { ::SendMessageW(close.Handle(), BM_CLICK, 0, 0); }},
        {"list in the panel", &port,
         [&] {
             port.SetFocus();
             ::SendMessageW(port.Handle(), WM_KEYDOWN, VK_DOWN, 1);
         }},
        {"label in the panel", &caption,
         [&] {
             ::SendMessageW(caption.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             ::SendMessageW(caption.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the error is raised: the handler runs inside SendMessage, and a modal
        // message box would hold that call up until something closes it.
        testkit::MessageBoxCloser closer;
        c.raise();
        ++after;  // the program goes on
        EXPECT_TRUE(closer.Closed());
        EXPECT_EQ(closer.Text(), "ポートをオープンできませんでした");
        EXPECT_EQ(closer.Caption(), Application.Title());
    }
    EXPECT_EQ(after, 3);
}

TEST(PictureControls, BitButtonHasItsPictureAndHintAndImageItsPicture) {
    TFormArgs args = FormArgs();
    args.className = L"ControlsTestPictureForm";
    TForm form(args);
    TBitBtn reload(form, At(278, 17, 27, 27, nullptr));
    TImage help(form, At(343, 368, 25, 25, nullptr));

    // A 16 x 16 32-bit picture with alpha: opaque blue, a transparent corner.
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, so pixel 0 is the top left corner. At 32 bits
    // the rows need no padding, and 16 x 16 gives the 256 values filled below.
    info.bmiHeader = {sizeof info.bmiHeader, 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 256; ++i) pixels[i] = 0xFF0000FF;
    pixels[0] = 0;
    // Each control gets an icon made for it, and the bitmap is deleted right afterwards, so the
    // pictures must not depend on it.
    reload.SetPicture(IconFromBitmap(bitmap));
    help.SetPicture(IconFromBitmap(bitmap));
    ::DeleteObject(bitmap);
    EXPECT_NE(reinterpret_cast<HICON>(::SendMessageW(reload.Handle(), BM_GETIMAGE, IMAGE_ICON, 0)), nullptr);
    EXPECT_EQ(reload.Caption(), "");
    EXPECT_NE(help.Picture(), nullptr);
    EXPECT_EQ(::GetWindowLongPtrW(help.Handle(), GWL_STYLE) & WS_TABSTOP, 0);

    reload.SetHint("ポートを再検索･再接続します");
    EXPECT_EQ(reload.Hint(), "ポートを再検索･再接続します");
    // One tool means that the button itself is registered with the tooltip window, which is what
    // makes the hint appear over it.
    EXPECT_EQ(::SendMessageW(reload.ToolTip(), TTM_GETTOOLCOUNT, 0, 0), 1);
    int clicks = 0;
    reload.OnClick = [&](TControl&) { ++clicks; };
    ::SendMessageW(reload.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace plat
