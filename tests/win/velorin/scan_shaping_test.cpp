// Scans shaped for their application, in the real Velorin resident on COM5 (the scanner on COM6),
// started once for all the cases with a suffix, a replacement rule, a rule it cannot read and
// the journal on:
// - the rule it cannot read is named in the start-up box, and the rest is used;
// - a GS1-128 code with GS between its variable-length fields, the rule <1D> -> {TAB}: in
//   notepad a Tab stands between the fields (each field after it begins at a tab stop), and the
//   journal keeps the data as received with the keys typed;
// - Suffix={F8}: the key recorder takes an F8 key after the code, before the Enter of Add_CR.

#include "../journal/journal_files.h"
#include "child_process.h"
#include "notepad.h"
#include "scanner.h"
#include "unicode_recorder.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testkit;

// Lot and serial are variable-length GS1 fields: a GS ends each but the last.
const std::string kGs1Code = "]C10104912345678904" "10LOT42\x1D" "21SN0007\x1D" "3012";

class ScanShapingTest : public ::testing::Test {
protected:
    // One Velorin for the suite: its start-up box answered, then resident.
    static void SetUpTestSuite() {
        app_ = new VelorinApp;
        if (!app_->Install("[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\n"
                           "[RX_DATA]\r\nAdd_CR=1\r\nScanGap=150\r\nSuffix={F8}\r\n"
                           "[REPLACE]\r\nFind1=<1D>\r\nType1={TAB}\r\nFind2=<1G>\r\nType2=x\r\n"
                           "[LOG]\r\nJournal=1\r\n")) {
            return;
        }
        notepad_ = new Notepad;
        notepad_->BringToFront();
        velorin_ = new ChildProcess(app_->Start());
        startBox_ = new AnsweredBox(AnswerMessageBox(*velorin_, std::chrono::seconds(30)));
        WaitUntil([] { return HasTrayIcon(velorin_->Id()); }, std::chrono::seconds(30));
    }
    static void TearDownTestSuite() {
        delete startBox_;
        delete velorin_;
        delete notepad_;
        delete app_;
    }
    void SetUp() override {
        ASSERT_NE(velorin_, nullptr);
        ASSERT_TRUE(HasTrayIcon(velorin_->Id()));
        ASSERT_TRUE(scanner_.Ready());
    }

    static inline VelorinApp* app_ = nullptr;
    static inline Notepad* notepad_ = nullptr;
    static inline ChildProcess* velorin_ = nullptr;  // ended with the suite
    static inline AnsweredBox* startBox_ = nullptr;
    Scanner scanner_;
};

TEST_F(ScanShapingTest, ARuleThatCannotBeReadIsNamedInTheStartUpBox) {
    ASSERT_TRUE(startBox_->shown);
    EXPECT_EQ(startBox_->text,
              "Velorin.ini の次の設定は使えないため、使わずに動作します。\r\n\r\n"
              "[REPLACE] Find2=<1G>: \"<\" の後が16進2桁と \">\" ではありません (\"<\" そのものは <3C> と書きます)");
}

TEST_F(ScanShapingTest, AGs1CodesFieldsLandOnTabStopsAndTheJournalKeepsWhatCame) {
    notepad_->Clear();
    ASSERT_TRUE(notepad_->BringToFront());
    ASSERT_TRUE(scanner_.SendAtBitRate(kGs1Code, 9600));
    EXPECT_TRUE(notepad_->WaitForText("]C1010491234567890410LOT42\t21SN0007\t3012\r\n", std::chrono::seconds(20)))
        << notepad_->Text();
    const std::string received = "]C10104912345678904" "10LOT42<1D>21SN0007<1D>3012";
    const std::string typed = "]C10104912345678904" "10LOT42{TAB}21SN0007{TAB}3012{F8}<0D>";
    EXPECT_TRUE(WaitUntil(
        [&] {
            return FindLine(JournalLines(Folder(*app_) + L"\\log"),
                            {"\tCOM5\t" + std::to_string(kGs1Code.size()) + "\t" + received +
                             "\ttyped into notepad.exe", "; keys typed: " + typed}) >= 0;
        },
        std::chrono::seconds(20)));
}

TEST_F(ScanShapingTest, TheSuffixReachesTheKeyRecorderAsAnF8AfterTheCode) {
    UnicodeRecorder recorder;
    ASSERT_NE(recorder.Window(), nullptr);
    ASSERT_TRUE(BringToFront(recorder.Window()));
    ASSERT_TRUE(scanner_.SendAtBitRate("4901", 9600));
    const std::vector<unsigned> expected = {'4', '9', '0', '1', VK_F8, VK_RETURN};
    EXPECT_TRUE(WaitUntil([&] { return recorder.KeysDown() == expected; }, std::chrono::seconds(20)));
    ::Sleep(200);  // nothing more follows
    EXPECT_EQ(recorder.KeysDown(), expected);
}

}  // namespace
