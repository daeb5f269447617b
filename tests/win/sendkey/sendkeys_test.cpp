// SendKeys against real windows in other processes: the key recorder, which logs every key and
// character message with the keyboard state it saw, and Wine's notepad.

#include "velorin/sendkey/typing_method.h"
#include "velorin/sendkey/sendkey.h"
#include "velorin/sendkey/windows_clock.h"

#include "child_process.h"
#include "cpu_load.h"
#include "window_search.h"
#include "notepad.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RecordedMessage {
    std::string name;
    unsigned key = 0;
    unsigned long lParam = 0;
    unsigned shift = 0;
    unsigned ctrl = 0;
};

class Recorder {
public:
    Recorder()
        : logPath_(TempLogPath()),
          process_(L"\"" + testkit::ExecutableFolder() + L"key_recorder.exe\" " + logPath_) {
        window_ = process_.WaitForTopWindow(L"VelorinKeyRecorder");
    }
    ~Recorder() {
        process_.Terminate();
        ::DeleteFileW(logPath_.c_str());
    }

    HWND Window() const { return window_; }

    // Types `keys` into the recorder and returns what it received for them.
    std::vector<RecordedMessage> Type(const std::string& keys) {
        EXPECT_TRUE(testkit::BringToFront(window_));
        velorin::SendKeys(keys);
        return CollectUntilMark();
    }

    // Everything the recorder logged since the previous call. Two marks: a character that the
    // target translates from a key is queued behind whatever was posted by then, so the first
    // mark can overtake it; it cannot overtake the second, posted once the first was taken.
    std::vector<RecordedMessage> CollectUntilMark() {
        const bool marked = PostMarkAndWait() && PostMarkAndWait();
        EXPECT_TRUE(marked) << "the recorder did not answer mark " << marks_;
        std::vector<RecordedMessage> fresh;
        for (size_t i = consumed_; i < log_.size(); ++i) {
            if (log_[i].name != "MARK") fresh.push_back(log_[i]);
        }
        consumed_ = log_.size();
        return fresh;
    }

    const RecordedMessage& LastMark() const { return lastMark_; }

private:
    static std::wstring TempLogPath() {
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        return std::wstring(folder) + L"velorin-key-recorder-" + std::to_wstring(::GetCurrentProcessId()) + L".log";
    }

    bool PostMarkAndWait() {
        const unsigned mark = ++marks_;
        ::PostMessageW(window_, WM_APP, mark, 0);
        return testkit::WaitUntil([&] {
            log_ = ReadLog();
            for (size_t i = consumed_; i < log_.size(); ++i) {
                if (log_[i].name == "MARK" && log_[i].key == mark) {
                    lastMark_ = log_[i];
                    return true;
                }
            }
            return false;
        });
    }

    std::vector<RecordedMessage> ReadLog() const {
        std::ifstream file(logPath_.c_str());
        std::vector<RecordedMessage> messages;
        std::string line;
        while (std::getline(file, line)) {
            RecordedMessage m;
            std::istringstream fields(line);
            std::string shift, ctrl;
            fields >> m.name >> std::hex >> m.key >> m.lParam >> shift >> ctrl;
            if (shift.size() < 8 || ctrl.size() < 7) break;  // a line still being written
            m.shift = std::stoul(shift.substr(6), nullptr, 16);
            m.ctrl = std::stoul(ctrl.substr(5), nullptr, 16);
            messages.push_back(m);
        }
        return messages;
    }

    std::wstring logPath_;
    testkit::ChildProcess process_;
    HWND window_ = nullptr;
    unsigned marks_ = 0;
    std::vector<RecordedMessage> log_;
    RecordedMessage lastMark_;
    size_t consumed_ = 0;
};

// The key messages in short: "D41" key-down with lParam 1, "U41" key-up with 0xC0000001, "S46"
// system key-down with 0x20000001; any other lParam shows as "@lParam". A key-down of a key
// other than Shift and Control also shows the modifiers held in the target's keyboard state
// when it took the message ("D42+S").
std::string KeyEvents(const std::vector<RecordedMessage>& messages) {
    std::string out;
    for (const RecordedMessage& m : messages) {
        char text[48];
        unsigned long expectedLParam;
        char letter;
        if (m.name == "KEYDOWN") {
            letter = 'D';
            expectedLParam = 0x00000001;
        } else if (m.name == "KEYUP") {
            letter = 'U';
            expectedLParam = 0xC0000001;
        } else if (m.name == "SYSKEYDOWN") {
            letter = 'S';
            expectedLParam = 0x20000001;
        } else {
            continue;
        }
        std::snprintf(text, sizeof text, "%c%02X", letter, m.key);
        std::string event = text;
        if (m.lParam != expectedLParam) {
            std::snprintf(text, sizeof text, "@%08lX", m.lParam);
            event += text;
        }
        if (letter == 'D' && m.key != VK_SHIFT && m.key != VK_CONTROL && (m.shift || m.ctrl)) {
            event += "+";
            if (m.shift == 0x81) event += "S";
            if (m.ctrl == 0x81) event += "C";
        }
        if (!out.empty()) out += ' ';
        out += event;
    }
    return out;
}

// The characters the target received (translated from keys or posted), as bytes.
std::string TypedText(const std::vector<RecordedMessage>& messages) {
    std::string text;
    for (const RecordedMessage& m : messages) {
        if (m.name == "CHAR") text += static_cast<char>(m.key);
    }
    return text;
}

class SendKeysToRecorder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        recorder_ = std::make_unique<Recorder>();
        // A freshly started program is slow to take its first keys; the tests are about one
        // that handles its messages promptly.
        recorder_->Type("x");
    }
    static void TearDownTestSuite() { recorder_.reset(); }
    void SetUp() override { ASSERT_NE(recorder_->Window(), nullptr); }
    static std::unique_ptr<Recorder> recorder_;
};
std::unique_ptr<Recorder> SendKeysToRecorder::recorder_;

TEST_F(SendKeysToRecorder, PostsTheKeyMessagesInOrderWithModifiersHeld) {
    struct Case {
        std::string keys;
        std::string events;
        std::string text;
    };
    const Case cases[] = {
        {"aB1", "D41 U41 D10 D42+S U42 U10 D31 U31", "aB1"},
        {"+^a", "D10 D11 D41+SC U41 U11 U10", "\x01"},
        {"^(ab)", "D11 D41+C U41 U11 D11 D42+C U42 U11", "\x01\x02"},
        {"%f", "S46", ""},
        {"%+a", "S41", ""},
        {"{TAB 3}", "D09 U09 D09 U09 D09 U09", "\t\t\t"},
        {"{TAB 0}x{TAB -1}", "D58 U58", "x"},
        {"{ENTER}", "D0D U0D", "\r"},
        {"~", "D13 U13", ""},
        {"\x82\xA0", "", "\x82\xA0"},
        {"+\x8A\xBF" "a", "D41 U41", "\x8A\xBF" "a"},
    };
    // The same messages and the same text with Shift and Control held from key to key.
    for (const bool hold : {false, true}) {
        velorin::SetHoldModifiers(hold);
        for (const Case& c : cases) {
            const std::vector<RecordedMessage> received = recorder_->Type(c.keys);
            EXPECT_EQ(KeyEvents(received), c.events) << "keys '" << c.keys << "'" << (hold ? ", held" : "");
            EXPECT_EQ(TypedText(received), c.text) << "keys '" << c.keys << "'" << (hold ? ", held" : "");
        }
        for (const char* keys : {"ABC", "+^a+^b"}) {
            recorder_->Type(keys);
            EXPECT_EQ(recorder_->LastMark().shift, 0u) << keys << (hold ? ", held" : "");
            EXPECT_EQ(recorder_->LastMark().ctrl, 0u) << keys << (hold ? ", held" : "");
        }
    }
    velorin::SetHoldModifiers(false);
}

TEST_F(SendKeysToRecorder, ModifiersAreReleasedAfterEveryKey) {
    for (const char* keys : {"+^a", "^(AB)", "+{TAB 2}"}) {
        recorder_->Type(keys);
        // The mark is logged with the keyboard state the target saw once typing was over.
        EXPECT_EQ(recorder_->LastMark().shift, 0u) << keys;
        EXPECT_EQ(recorder_->LastMark().ctrl, 0u) << keys;
    }
}

// A window that holds no text shows nothing of its progress: Shift goes back to 0 once round trips
// have found it back at its queue and a short pause has passed. With every processor busy, on
// Wine's clock and on Windows' default one (simulated), every capital still comes out as one.
TEST_F(SendKeysToRecorder, CapitalsAndPlainKeysComeOutRightWithEveryProcessorBusyOnEitherClock) {
    const testkit::CpuLoad load;
    const std::string keys = "AbCdEfGhIjKlMnOpQrStUvWxYz" "ABCDEFGHIJ" "a1B2c3D4";
    for (const bool windowsClock : {false, true}) {
        velorin::SimulateWindowsClock(windowsClock);
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(TypedText(recorder_->Type(keys)), keys)
                << "with " << load.Burners() << " processors busy" << (windowsClock ? ", Windows' clock" : "");
        }
    }
    velorin::SimulateWindowsClock(false);
}

// Each scanned code is a string of its own: typing one must leave the target in front for the next.
TEST_F(SendKeysToRecorder, TheTargetStaysInFrontForTheNextString) {
    ASSERT_TRUE(testkit::BringToFront(recorder_->Window()));
    for (const char* keys : {"a", "b", "C"}) {
        velorin::SendKeys(keys);
        EXPECT_EQ(::GetForegroundWindow(), recorder_->Window()) << keys;
    }
    EXPECT_EQ(TypedText(recorder_->CollectUntilMark()), "abC");
}

// The box for an unclosed brace is a notice: SendKeys returns with it up, above every window, and
// the target keeps the front and the keys, so the next string is typed while it is up. It comes
// once this thread's input is its own again: shown while attached to the target's, the target's
// window would count as ours, to own the box and be disabled by it.
TEST_F(SendKeysToRecorder, UnclosedBraceShowsItsBoxAfterWhatCameBeforeAndHoldsNothingUp) {
    const std::vector<RecordedMessage> received = recorder_->Type("ab{cd");
    EXPECT_EQ(TypedText(received), "ab");
    HWND box = testkit::FirstTopWindow([](HWND window) {
        return testkit::ProcessOf(window) == ::GetCurrentProcessId() && ::IsWindowVisible(window) &&
               testkit::ClassIs(window, L"#32770", false);
    });
    ASSERT_NE(box, nullptr) << "no box";
    wchar_t text[256] = {}, caption[64] = {};
    ::GetWindowTextW(::GetDlgItem(box, 0xFFFF), text, 256);
    ::GetWindowTextW(box, caption, 64);
    EXPECT_EQ(plat::WideToUtf8(text), "不正な文字があります");
    EXPECT_EQ(plat::WideToUtf8(caption), "エラー");
    EXPECT_NE(::GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(::GetWindow(box, GW_OWNER), nullptr);
    EXPECT_EQ(::GetForegroundWindow(), recorder_->Window());
    EXPECT_TRUE(::IsWindowEnabled(recorder_->Window()));
    // Typing goes on normally with the next string, the box still up; OK answers it.
    EXPECT_EQ(TypedText(recorder_->Type("c")), "c");
    EXPECT_TRUE(::IsWindowVisible(box));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(testkit::WaitUntil([&] {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        return !::IsWindow(box);
    }));
}

TEST_F(SendKeysToRecorder, BadCountRaisesTheConversionErrorAfterWhatCameBefore) {
    struct Case {
        std::string keys;
        std::string message;
        std::string typed;
    };
    const Case cases[] = {
        {"x{TAB q}y", "'q' は整数ではありません", "x"},
        {"{TAB }", "'' は整数ではありません", ""},
        {"z{TAB \x82\xA0}", "'あ' は整数ではありません", "z"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testkit::BringToFront(recorder_->Window()));
        std::string message = "no error";
        try {
            velorin::SendKeys(c.keys);
        } catch (const plat::EConvertError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message) << "keys '" << c.keys << "'";
        EXPECT_EQ(TypedText(recorder_->CollectUntilMark()), c.typed) << "keys '" << c.keys << "'";
    }
}

TEST(SendKeysToNotepad, TypesTextShiftJisAndEnter) {
    testkit::Notepad notepad;
    struct Case {
        std::string keys;
        std::string text;  // UTF-8
    };
    const Case cases[] = {
        {"aB1\x82\xA0{ENTER}", "aB1あ\r\n"},
        {"Velorin 0123{TAB}\x8A\xBF\x8E\x9A+x{BS}z\xB1\xB2", "Velorin 0123\t漢字zｱｲ"},
    };
    for (const Case& c : cases) {
        notepad.Clear();
        ASSERT_TRUE(notepad.BringToFront());
        velorin::SendKeys(c.keys);
        EXPECT_TRUE(notepad.WaitForText(c.text)) << "keys '" << c.keys << "' left '" << notepad.Text() << "'";
    }
}

// An edit control whose program works for 1.5 s after each Enter it takes, answering nothing
// meanwhile (a point-of-sale program looking the code up), typed into scan after scan as Velorin
// types them, each string on its own: it has refused nothing, and is waited for. The last two
// scans are two that the emulated machine's slow notepad got wrong: a key overtaken by the
// character message behind it, and keys taken with the Shift of another (ﾙ takes the line end as
// its second byte).
TEST(SendKeysToBusyEdit, ScansAfterAnEnterItWorksOnComeOutWhole) {
    testkit::Notepad edit(L"\"" + testkit::ExecutableFolder() + L"busy_edit.exe\" 1500", L"VelorinBusyEdit");
    ASSERT_TRUE(edit.BringToFront());
    const std::string scans[] = {"aB1\r", "cD\x82\xA0\r", "I!\x82\xE7'\x8D\x92I5E\r", "9?\xD9\r\xD3\x83Ky.O\xBCG\r"};
    std::string text;
    for (const std::string& scan : scans) {
        velorin::SendKeys(scan);
        for (const char c : scan) text += c == '\r' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_TRUE(edit.WaitForText(plat::AnsiToUtf8(text), std::chrono::seconds(30)))
        << "the edit holds '" << edit.Text() << "'";
}

// A till's code field on a slow machine: a single-line edit control that takes 300 ms a character
// and selects its code when it takes an Enter, for the next scan to replace. Five scans typed one
// after another as Velorin types them, most beginning with a capital: the field takes each code
// whole, in its case and order, each Enter after the code's last character and before the next
// code's first, and none with Shift down (its caption lists what it took: "+" marks such an
// Enter). The time a scan took is printed beside the field's own, not asserted: that figure is
// sendkey_bench's.
TEST(SendKeysToBusyEdit, ScansIntoASlowFieldThatSelectsItsCodeOnEnterComeOutWhole) {
    testkit::Notepad field(L"\"" + testkit::ExecutableFolder() + L"busy_edit.exe\" field 300", L"VelorinBusyEdit");
    ASSERT_TRUE(field.BringToFront());
    const std::string scans[] = {"Ab3Cd5E7\r", "Fg9Hj2K4\r", "lM6nP8q1\r", "RS3TU5V7\r", "wX9yZ2a4\r"};
    std::string taken;
    const DWORD start = ::GetTickCount();
    for (const std::string& scan : scans) {
        velorin::SendKeys(scan);
        taken += scan;
    }
    const DWORD typed = ::GetTickCount() - start;
    const auto caption = [&] {
        char text[256] = {};
        ::GetWindowTextA(field.Window(), text, sizeof text);
        return std::string(text);
    };
    EXPECT_TRUE(testkit::WaitUntil([&] { return caption() == taken; }, std::chrono::seconds(30)))
        << "the field took '" << caption() << "'";
    std::printf("five scans into the slow field: %lu ms a scan, the field's own time for its 9 characters 2700 ms\n",
                static_cast<unsigned long>(typed / std::size(scans)));
}

// With every processor busy the target falls behind the typing; shifted, plain and Shift-JIS
// characters side by side still come out byte for byte and in order. (A run that releases Shift
// before notepad has taken the key gets "def" for "dEf"; one that does not wait before a
// character message after a key gets "いh" for "hい".)
TEST(SendKeysToNotepad, MixedTextComesOutRightWithEveryProcessorBusy) {
    testkit::Notepad notepad;
    const testkit::CpuLoad load;
    const std::string keys = "AbC\x82\xA0" "dEf\x8A\xBF" "1G2h\x82\xA2{ENTER}xY\xB1\xB2Z";
    const std::string text = "AbCあdEf漢1G2hい\r\nxYｱｲZ";
    for (const bool hold : {false, true}) {
        velorin::SetHoldModifiers(hold);
        notepad.Clear();
        ASSERT_TRUE(notepad.BringToFront());
        velorin::SendKeys(keys);
        EXPECT_TRUE(notepad.WaitForText(text, std::chrono::seconds(30)))
            << "with " << load.Burners() << " processors busy" << (hold ? " and Shift held from key to key" : "")
            << " notepad holds '" << notepad.Text() << "'";
    }
    velorin::SetHoldModifiers(false);
}

}  // namespace
