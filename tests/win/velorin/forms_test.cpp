// Scans into a form of three fields (form.exe), Velorin resident on COM5 with the scanner on COM6,
// in both ways of typing, with Suffix={TAB} and the journal on: each field holds exactly its part
// of a scan whose Tab or Enter moves between fields, whose boxes move on when full, or whose
// fields come one scan each; and the journal names the fields a scan went into.

#include "form_target.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include "../journal/journal_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace testkit;

struct FormScans {
    const char* mode;
    std::vector<std::string> scans;  // sent one after the other, each waited for
    Fields fields;
};

class ScansIntoAForm : public ::testing::TestWithParam<int> {
protected:
    VelorinApp app;
};

TEST_P(ScansIntoAForm, EachFieldHoldsItsPartAndTheJournalSaysWhichFieldsTookTheScan) {
    const int method = GetParam();
    ASSERT_TRUE(app.Install("[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\n[RX_DATA]\r\nScanGap=300\r\nSuffix={TAB}\r\n"
                            "[OUTPUT]\r\nMethod=" + std::to_string(method) + "\r\n[LOG]\r\nJournal=1\r\n"));
    ChildProcess velorin = app.StartResident();
    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());
    // The suffix's Tab ends each scan in the next field (from the last, back to the first).
    const FormScans cases[] = {
        {"dialog", {"AAA{TAB}BBB"}, {"AAA", "BBB", ""}},
        {"dialog", {"111\t222\t333"}, {"111", "222", "333"}},
        {"dialog", {"S1", "S2", "S3"}, {"S1", "S2", "S3"}},
        {"enter", {"F1\rF2\r"}, {"F1", "F2", ""}},
        {"auto", {"1234567"}, {"123", "4567", ""}},
    };
    for (const char* mode : {"dialog", "enter", "auto"}) {
        Form form(mode);
        for (const FormScans& c : cases) {
            if (std::string(c.mode) != mode) continue;
            form.Reset();
            for (const std::string& scan : c.scans) {
                const Fields before = form.Texts();
                ASSERT_TRUE(scanner.SendAtBitRate(scan, 9600));
                // Typed once a field changed and stays so for the scan's gap and more.
                WaitUntil([&] { return form.Texts() != before; }, std::chrono::seconds(10));
                ::Sleep(1000);
            }
            EXPECT_EQ(form.WaitForTexts(c.fields), c.fields) << mode << ", method " << method << ": " << c.scans[0];
        }
    }
    // The first scan's line names the three fields it went into (the last by the suffix alone
    // gets no key, so it is not named); one scan a field names none.
    const std::vector<std::string> lines = JournalLines(Folder(app) + L"\\log");
    EXPECT_GE(FindLine(lines, {"\tAAA{TAB}BBB\t", "typed into form.exe", "; into Edit 1, Edit 2"}), 0)
        << ::testing::PrintToString(lines);
    const int s1 = FindLine(lines, {"\tS1\t", "typed into form.exe"});
    ASSERT_GE(s1, 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[static_cast<size_t>(s1)].find("; into "), std::string::npos) << lines[static_cast<size_t>(s1)];
    EXPECT_GE(FindLine(lines, {"\t1234567\t", "; into Edit 1, Edit 2"}), 0) << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(PostedAndSystemInput, ScansIntoAForm, ::testing::Values(0, 1));

}  // namespace
