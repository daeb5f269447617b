// What a dialog of the program is made of, on real forms: a group box holds its controls (they
// sit and tab inside it and their events reach the program), a set of radio buttons keeps one
// checked, a numbers box takes digits only, and a modal form keeps its owner disabled until a
// handler or the close box ends it.

#include "caption_fit.h"
#include "platform/check_box.h"
#include "platform/edit.h"
#include "platform/form.h"
#include "platform/group_box.h"
#include "platform/radio_button.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace plat {
namespace {

TFormArgs DialogArgs(const wchar_t* className, const TForm* owner = nullptr) {
    TFormArgs args;
    args.className = className;
    args.caption = "詳細";
    args.clientWidth = 300;
    args.clientHeight = 200;
    args.borderStyle = TBorderStyle::bsDialog;
    args.owner = owner;
    return args;
}

// Not shown: under Wine here each showing of a window takes some 2 s (measured), and nothing
// below needs the form on the screen.
class GroupBoxTest : public ::testing::Test {
protected:
    TForm form{DialogArgs(L"GroupBoxTestForm")};
    TGroupBox group{form, {.left = 10, .top = 10, .width = 280, .height = 120, .caption = "入力方法"}};
    TRadioButton posted{form, {.left = 12, .top = 20, .width = 100, .height = 17, .caption = "キーのメッセージ", .parent = &group}, true};
    TRadioButton input{form, {.left = 12, .top = 44, .width = 100, .height = 17, .caption = "システムの入力", .parent = &group}, false};
    TCheckBox hold{form, {.left = 12, .top = 68, .width = 100, .height = 17, .caption = "押したまま", .parent = &group},
                   TCaptionSide::csRight};
    TEdit days{form, {.left = 12, .top = 92, .width = 60, .height = 21, .parent = &group}, TEditKind::ekNumbers, 4};
    TButton ok{form, {.left = 200, .top = 160, .width = 80, .height = 25, .caption = "OK"}, true};
};

TEST_F(GroupBoxTest, HoldsItsControlsWhoseEventsReachTheProgramAndWhoseCaptionsAreWhole) {
    for (const TControl* control : std::vector<const TControl*>{&posted, &input, &hold, &days}) {
        EXPECT_EQ(::GetParent(control->Handle()), group.Handle());
    }
    RECT rect;
    ::GetWindowRect(input.Handle(), &rect);
    ::MapWindowPoints(nullptr, group.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, ScaleForDpi(12, form.Dpi()));
    EXPECT_EQ(rect.top, ScaleForDpi(44, form.Dpi()));

    std::vector<std::string> clicks;
    for (TCheckBox* box : std::vector<TCheckBox*>{&posted, &input, &hold}) {
        box->OnClick = [&clicks](TControl& sender) { clicks.push_back(sender.Caption()); };
    }
    posted.SetChecked(true);
    ::SendMessageW(input.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(input.Checked());
    EXPECT_FALSE(posted.Checked()) << "a set keeps one checked";
    ::SendMessageW(hold.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(hold.Checked());
    EXPECT_EQ(clicks, (std::vector<std::string>{"システムの入力", "押したまま"}));

    std::vector<std::string> measured;
    for (const testkit::CaptionFit& fit : testkit::MeasureCaptions(form.Handle())) {
        measured.push_back(WideToUtf8(fit.text));
        EXPECT_TRUE(fit.Fits()) << testkit::Describe(fit);
    }
    for (const char* text : {"入力方法", "キーのメッセージ", "システムの入力", "押したまま", "OK"}) {
        EXPECT_NE(std::find(measured.begin(), measured.end(), text), measured.end()) << text;
    }
}

TEST_F(GroupBoxTest, ANumbersBoxTakesOnlyTypedDigitsUpToItsLength) {
    days.SetText("31");
    EXPECT_EQ(days.Text(), "31");
    days.SetFocus();
    days.SelectAll();
    for (const wchar_t c : std::wstring(L"7a-12345")) ::SendMessageW(days.Handle(), WM_CHAR, c, 1);
    EXPECT_EQ(days.Text(), "7123");
}

// Run as the page is: OK's handler ends the loop with its result, the close box with キャンセル;
// meanwhile the owner takes no input, afterwards it does again, and the dialog is hidden.
TEST(ModalForm, KeepsItsOwnerDisabledUntilAHandlerOrTheCloseBoxEndsIt) {
    TForm owner{DialogArgs(L"ModalOwnerForm")};
    TForm dialog{DialogArgs(L"ModalDialogForm", &owner)};
    EXPECT_EQ(::GetWindow(dialog.Handle(), GW_OWNER), owner.Handle());
    EXPECT_FALSE(::GetWindowLongPtrW(dialog.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    TButton ok{dialog, {.left = 10, .top = 10, .width = 80, .height = 25, .caption = "OK"}, true};
    bool ownerEnabledMeanwhile = true;
    ok.OnClick = [&](TControl&) {
        ownerEnabledMeanwhile = ::IsWindowEnabled(owner.Handle()) != FALSE;
        dialog.SetModalResult(TModalResult::mrOK);
    };

    ::PostMessageW(ok.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), TModalResult::mrOK);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(::IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(dialog.Visible());

    ::PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), TModalResult::mrCancel);
    EXPECT_TRUE(::IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(dialog.Visible());
    EXPECT_TRUE(::IsWindow(owner.Handle())) << "closing the dialog is not closing its owner";
}

}  // namespace
}  // namespace plat
