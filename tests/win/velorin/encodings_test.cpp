// Codes in UTF-8, [RX_DATA] Encoding of Velorin.ini. Velorin resident on COM5 with a CR appended
// to every scan and Encoding=1, the scanner on COM6 sending UTF-8 as a reader set to UTF-8 does,
// each way of typing: notepad (a Unicode window) gets each scan's characters, those beyond code
// page 932 too; a block that is no UTF-8 is not typed and its box keeps its bytes; an ANSI window
// gets what code page 932 has, and a scan it cannot take is refused with its box; the journal
// writes each as UTF-8 read it. One Velorin a way of typing. (Files without the key type as
// before: the Shift-JIS scans of typing_methods_test and scans_test.)

#include "../journal/journal_files.h"
#include "child_process.h"
#include "notepad.h"
#include "scanner.h"
#include "temp_folder.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace testkit;

// The ANSI key recorder (recorder/key_recorder.cpp) in front: the character bytes it took.
class AnsiRecorder {
public:
    AnsiRecorder()
        : log_(folder_ / L"keys.log"), process_(L"\"" + ExecutableFolder() + L"key_recorder.exe\" " + log_) {
        window_ = process_.WaitForTopWindow(L"VelorinKeyRecorder");
    }
    ~AnsiRecorder() { process_.Terminate(); }
    HWND Window() const { return window_; }
    std::string Characters() const {
        std::ifstream file(log_.c_str());
        std::string bytes, line;
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string name;
            unsigned code = 0;
            fields >> name >> std::hex >> code;
            if (name == "CHAR") bytes += static_cast<char>(code);
        }
        return bytes;
    }

private:
    TempFolder folder_;
    std::wstring log_;
    ChildProcess process_;
    HWND window_ = nullptr;
};

class EncodingTest : public ::testing::TestWithParam<int> {};

TEST_P(EncodingTest, Utf8ScansAreTypedAsCharactersOrRefusedWithTheirBox) {
    VelorinApp app;
    ASSERT_TRUE(app.Install("[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\n[RX_DATA]\r\nAdd_CR=1\r\nScanGap=300\r\n"
                            "Encoding=1\r\n[OUTPUT]\r\nMethod=" +
                            std::to_string(GetParam()) + "\r\n[LOG]\r\nJournal=1\r\n"));
    Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    ChildProcess velorin = app.StartResident();
    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());

    struct Scan {
        const char* name;
        std::string bytes;  // UTF-8
        std::string typed;  // notepad's text
    };
    const Scan scans[] = {
        {"kanji", "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", "山田太郎\r\n"},
        {"notation after a multi-byte character", "\xE5\x90\x8D{TAB}\xE5\x89\x8D", "名\t前\r\n"},
        {"hangul and a character beyond the BMP", "\xED\x95\x9C\xEA\xB8\x80\xF0\xA0\xAE\xB7", "한글𠮷\r\n"},
        {"a byte order mark first", "\xEF\xBB\xBF" "AB", "AB\r\n"},
    };
    for (const Scan& scan : scans) {
        notepad.Clear();
        ASSERT_TRUE(notepad.BringToFront());
        ASSERT_TRUE(scanner.SendAtBitRate(scan.bytes, 9600));
        EXPECT_TRUE(notepad.WaitForText(scan.typed, std::chrono::seconds(20)))
            << scan.name << ": notepad holds '" << notepad.Text() << "'";
    }

    // No UTF-8: nothing of it typed, the box says why and shows its bytes; the next scan as usual.
    notepad.Clear();
    ASSERT_TRUE(notepad.BringToFront());
    ASSERT_TRUE(scanner.SendAtBitRate("AB\xFF\xFE" "CD", 9600));
    AnsweredBox box = AnswerMessageBox(velorin, std::chrono::seconds(20));
    ASSERT_TRUE(box.shown);
    EXPECT_NE(box.text.find("UTF-8 として正しくありません"), std::string::npos) << box.text;
    EXPECT_TRUE(box.text.ends_with("受信データ: AB[FF][FE]CD")) << box.text;
    ASSERT_TRUE(notepad.BringToFront());
    ASSERT_TRUE(scanner.SendAtBitRate("\xE5\x90\x8D", 9600));
    EXPECT_TRUE(notepad.WaitForText("名\r\n", std::chrono::seconds(20))) << "notepad holds '" << notepad.Text() << "'";

    // An ANSI window: what code page 932 has arrives as its bytes; hangul would be "?", so that
    // scan is not typed and its box tells it.
    AnsiRecorder recorder;
    ASSERT_NE(recorder.Window(), nullptr);
    ASSERT_TRUE(BringToFront(recorder.Window()));
    ASSERT_TRUE(scanner.SendAtBitRate("\xE5\xB1\xB1\xE7\x94\xB0", 9600));
    EXPECT_TRUE(WaitUntil([&] { return recorder.Characters() == "\x8E\x52\x93\x63\r"; }, std::chrono::seconds(20)))
        << "the recorder took '" << recorder.Characters() << "'";
    ASSERT_TRUE(scanner.SendAtBitRate("\xED\x95\x9C\xEA\xB8\x80", 9600));
    box = AnswerMessageBox(velorin, std::chrono::seconds(20));
    ASSERT_TRUE(box.shown);
    EXPECT_NE(box.text.find("Shift-JIS にない文字"), std::string::npos) << box.text;
    EXPECT_TRUE(box.text.ends_with("受信データ: 한글")) << box.text;
    EXPECT_EQ(recorder.Characters(), "\x8E\x52\x93\x63\r") << "nothing of the refused scan";

    // The journal writes each scan as UTF-8 read it, and says so; a refused one keeps its bytes.
    const std::wstring log = Folder(app) + L"\\log";
    const std::vector<std::vector<std::string>> expected = {
        {"\t12\t山田太郎\ttyped into notepad.exe", "; read as UTF-8"},
        {"\t6\tAB<FF><FE>CD\tnot typed: not valid UTF-8 (byte 3: <FF><FE><43><44>); read as UTF-8"},
        {"\t6\t한글\tnot typed: the window takes no Unicode", "; read as UTF-8"},
    };
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> lines = JournalLines(log);
        for (const auto& parts : expected) {
            if (FindLine(lines, parts) < 0) return false;
        }
        return true;
    })) << [&] {
        std::string all;
        for (const std::string& line : JournalLines(log)) all += line + "\n";
        return all;
    }();
}

INSTANTIATE_TEST_SUITE_P(PostedAndSystemInput, EncodingTest, ::testing::Values(0, 1));

}  // namespace
