// SendKeys into a form of three edit fields in another process (form.exe), in both ways of
// typing: keys that move the focus (Tab, Shift+Tab, Enter, the data's own TAB and CR bytes, fields
// that move on when full) take the keys after them to the field that then has the focus. One form
// per mode for all its cases: each case clears the fields and starts in the first.

#include "velorin/sendkey/typing_method.h"
#include "velorin/sendkey/sendkey.h"

#include "form_target.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using testkit::Fields;
using testkit::Form;

struct Case {
    std::vector<std::string> strings;  // typed one after the other, as a scan and its suffix
    Fields fields;
    int focus;  // where the focus ends
};

const char* MethodName(velorin::TTypingMethod method) {
    return method == velorin::TTypingMethod::tmSystemInput ? "system input" : "posted";
}

std::string Joined(const std::vector<std::string>& strings) {
    std::string out;
    for (const std::string& s : strings) out += "[" + s + "]";
    return out;
}

void TypeCases(const char* mode, const std::vector<Case>& cases) {
    Form form(mode);
    for (const velorin::TTypingMethod method :
         {velorin::TTypingMethod::tmPostedMessages, velorin::TTypingMethod::tmSystemInput}) {
        velorin::SetTypingMethod(method);
        for (const Case& c : cases) {
            form.Reset();
            std::optional<velorin::TTypingTarget> scanTarget;
            for (const std::string& keys : c.strings) {
                EXPECT_EQ(velorin::SendKeys(keys, &scanTarget), velorin::TTypingFailure::tfNone)
                    << mode << ", " << MethodName(method) << ": " << Joined(c.strings);
            }
            EXPECT_EQ(form.WaitForTexts(c.fields), c.fields)
                << mode << ", " << MethodName(method) << ": " << Joined(c.strings);
            EXPECT_EQ(form.WaitForFocus(c.focus), c.focus) << mode << ", " << MethodName(method) << ": " << Joined(c.strings);
        }
    }
    velorin::SetTypingMethod(velorin::TTypingMethod::tmPostedMessages);
}

TEST(SendKeysToForm, TabAndShiftTabTakeTheKeysAfterThemToTheNextField) {
    TypeCases("dialog", {
                            {{"AAA{TAB}BBB{TAB}CCC"}, {"AAA", "BBB", "CCC"}, 2},
                            {{"111\t222\t333"}, {"111", "222", "333"}, 2},
                            {{"{TAB}{TAB}z3+{TAB}y2+{TAB}x1"}, {"x1", "y2", "z3"}, 0},
                            // A scan, then its suffix as a string of its own.
                            {{"S1", "{TAB}"}, {"S1", "", ""}, 1},
                            // Three scans, each with the reader's own TAB.
                            {{"T1\t", "T2\t", "T3\t"}, {"T1", "T2", "T3"}, 0},
                        });
}

TEST(SendKeysToForm, EnterThatMovesOnTakesTheKeysAfterItToTheNextField) {
    TypeCases("enter", {
                           {{"F1\rF2\rF3\r"}, {"F1", "F2", "F3"}, 2},
                           {{"F1{ENTER}F2{ENTER}F3"}, {"F1", "F2", "F3"}, 2},
                           {{"E1\r", "E2\r", "E3\r"}, {"E1", "E2", "E3"}, 2},
                       });
}

// A postal code cut 3 + 4: the first box moves on once full, or once a character did not fit
// (that character, refused by the full box, goes to the next).
TEST(SendKeysToForm, FieldsThatMoveOnWhenFullGetTheRestOfTheCode) {
    TypeCases("auto", {
                          {{"1234567"}, {"123", "4567", ""}, 2},
                          {{"\x82\xA0\x82\xA2\x82\xA4" "abcdx"}, {"あいう", "abcd", "x"}, 2},
                      });
    // The last box stays where it is until a character does not fit.
    TypeCases("automax", {
                             {{"1234567"}, {"123", "4567", ""}, 1},
                             {{"\x82\xA0\x82\xA2\x82\xA4" "abcdx"}, {"あいう", "abcd", "x"}, 2},
                         });
}

TEST(SendKeysToForm, SlowFieldsGetEachTheirPart) {
    TypeCases("slow", {{{"ab{TAB}cd{TAB}ef"}, {"ab", "cd", "ef"}, 2}});
}

}  // namespace
