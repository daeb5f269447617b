// Types a sample key string into a fresh notepad and prints what notepad then holds (UTF-8).
// Exit code 0 when notepad holds exactly the expected text.

#include "velorin/sendkey/sendkey.h"

#include "notepad.h"

#include <cstdio>
#include <exception>
#include <string>

int main() {
    // A scanned code with Enter, a Tab, a Shift prefix, a repeat count and Shift-JIS text.
    const std::string keys = "4901234567894{ENTER}+velorin{TAB}x{BS 1}\x82\xA0\x82\xA2\x82\xA4 {F5 0}OK~{ENTER}";
    const std::string expected = "4901234567894\r\nVelorin\tあいう OK\r\n";
    try {
        testkit::Notepad notepad;
        if (!notepad.BringToFront()) {
            std::fputs("notepad did not come to the front\n", stderr);
            return 1;
        }
        velorin::SendKeys(keys);
        const bool same = notepad.WaitForText(expected);
        std::printf("key string: %s\nnotepad holds:\n%s\n%s\n", "4901234567894{ENTER}+velorin{TAB}x{BS 1}あいう {F5 0}OK~{ENTER}",
                    notepad.Text().c_str(), same ? "(as expected)" : "(NOT as expected)");
        return same ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo failed: %s\n", error.what());
        return 1;
    }
}
