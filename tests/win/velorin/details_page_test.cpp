// The details page of the real Velorin, driven as a person would: the settings window opened from
// the tray, 詳細設定…, the page's controls, OK or キャンセル; the scans after it, the journal, the
// tray's ログを開く, and Velorin.ini edited by a person while Velorin runs. The cases share one
// Velorin, resident on COM5 (the scanner on COM6), and run in order: each goes on from where the
// one before left it. Under Wine here each top-level window hidden (the page, a box) or the
// settings window shown takes about 2 s before the program goes on (measured; the display has no
// window manager), so the cases open and close no more than they must.

#include "../journal/journal_files.h"
#include "caption_fit.h"
#include "child_process.h"
#include "notepad.h"
#include "platform/text.h"
#include "platform/unique_handle.h"
#include "scanner.h"
#include "screen_picture.h"
#include "unicode_recorder.h"
#include "velorin_app.h"
#include "wait.h"
#include "window_search.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testkit;

// A file a shop set up by hand, with values the keys do not take.
const std::string kAtStart =
    "; the shop's own notes\r\n"
    "[COMPORT]\r\nPortNo=5\r\n"
    "[RX_DATA]\r\nAdd_CR=1\r\nScanGap=5000\r\n"
    "[OUTPUT]\r\nMethod=2\r\n"
    "[LOG]\r\nJournalDays=0\r\n";

constexpr const char* kPosted = "キーのメッセージを送る (標準)";
constexpr const char* kSystemInput = "システムの入力で送る (SendInput)";
constexpr const char* kNotation = "{TAB} などのキー表記を読む";
constexpr const char* kHold = "Shift と Ctrl を押したままにする (キーのメッセージのとき)";
constexpr const char* kFollow = "リーダーが別の COM 番号で現れたらそのポートを開く";
constexpr const char* kJournal = "受信ログを書く (1 日 1 ファイル)";

// The page's text boxes, in the order they stand.
enum TextBox : size_t {
    kScanGap, kReaderName, kReaderId, kFolder, kDays, kPrefix, kSuffix, kFind, kType, kSample, kSampleKeys
};

// The profile functions may set sections apart with blank lines of their own.
std::string WithoutBlankLines(std::string text) {
    for (std::string::size_type at; (at = text.find("\r\n\r\n")) != std::string::npos;) text.erase(at, 2);
    return text;
}

class DetailsPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ports = std::make_unique<SerialDeviceMapEntries>(std::vector<int>{5});
        app = std::make_unique<VelorinApp>();
        notepad = std::make_unique<Notepad>();
        if (app->Install(kAtStart)) velorin = std::make_unique<ChildProcess>(app->StartResident());
    }
    static void TearDownTestSuite() {
        velorin.reset();
        notepad.reset();
        app.reset();
        ports.reset();
    }
    void SetUp() override { ASSERT_NE(velorin, nullptr) << "Velorin did not start"; }

    // The settings window from the tray menu, then its 詳細設定… button: the page.
    static HWND OpenPage(int presses = 1) {
        if (!ChooseTrayMenuItem(*velorin, TrayWindow(velorin->Id()), kTrayMenuSetup)) return nullptr;
        HWND window = MainWindow(*velorin);
        if (!WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; })) return nullptr;
        HWND details = ChildWithText(window, "詳細設定…");
        if (!details) return nullptr;
        for (int press = 0; press < presses; ++press) ::PostMessageW(details, BM_CLICK, 0, 0);
        HWND page = velorin->WaitForTopWindow(L"TfrmDetails");
        // In front, as a page a person clicks on is.
        if (page) BringToFront(page);
        return page;
    }
    static void CloseSettingsWindow() {
        HWND window = MainWindow(*velorin);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        WaitUntil([&] { return ::IsWindowVisible(window) == FALSE; });
    }
    // Velorin.ini holds every line, once the wait is over (a save writes its keys one at a time).
    static void ExpectSettingsHold(const std::vector<const char*>& lines) {
        std::string settings;
        const auto holds = [&](const char* line) { return settings.find(line) != std::string::npos; };
        WaitUntil([&] {
            settings = WithoutBlankLines(app->SettingsFile());
            return std::all_of(lines.begin(), lines.end(), holds);
        });
        for (const char* line : lines) EXPECT_TRUE(holds(line)) << line << " in\n" << settings;
    }
    static HWND BoxOf(HWND page, TextBox box) { return NthChild(page, L"Edit", box); }
    static void Type(HWND page, TextBox box, const std::string& text) {
        const std::wstring wide = plat::Utf8ToWide(text);
        ::SendMessageW(BoxOf(page, box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    static bool Checked(HWND page, const char* caption) {
        return ::SendMessageW(ChildWithText(page, caption), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    static void Click(HWND page, const char* caption) { ::SendMessageW(ChildWithText(page, caption), BM_CLICK, 0, 0); }
    static void Press(HWND page, const char* caption) { ::PostMessageW(ChildWithText(page, caption), BM_CLICK, 0, 0); }
    static bool Gone(HWND page) {
        return WaitUntil([&] { return !::IsWindow(page) || ::IsWindowVisible(page) == FALSE; });
    }
    static HWND FocusOf(HWND window) {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
    }
    static std::wstring LogFolder() { return Folder(*app) + L"\\scanlog"; }

    static std::unique_ptr<SerialDeviceMapEntries> ports;
    static std::unique_ptr<VelorinApp> app;
    static std::unique_ptr<Notepad> notepad;
    static std::unique_ptr<ChildProcess> velorin;
};

std::unique_ptr<SerialDeviceMapEntries> DetailsPage::ports;
std::unique_ptr<VelorinApp> DetailsPage::app;
std::unique_ptr<Notepad> DetailsPage::notepad;
std::unique_ptr<ChildProcess> DetailsPage::velorin;

// The page shows what Velorin reads (a value a key does not take as its default), every caption
// whole in the fonts the page got; a value out of range is refused at its box with a short
// message and the page stays; キャンセル leaves the file and Velorin as they were.
TEST_F(DetailsPage, ShowsWhatVelorinReadsRefusesWhatIsOutOfRangeAndCancelChangesNothing) {
    HWND page = OpenPage();
    ASSERT_NE(page, nullptr) << "the details page did not show";
    // The sample's keys: an empty scan is its CR (Add_CR=1).
    EXPECT_EQ(ChildTexts(page, L"Edit"),
              (std::vector<std::string>{"50", "なし", "なし", "", "31", "", "", "", "", "", "<0D>"}));
    EXPECT_TRUE(Checked(page, kPosted));
    EXPECT_FALSE(Checked(page, kSystemInput));
    EXPECT_TRUE(Checked(page, kNotation));
    for (const char* off : {kHold, kFollow, kJournal}) EXPECT_FALSE(Checked(page, off)) << off;

    std::vector<std::string> measured;
    for (const CaptionFit& fit : MeasureCaptionsOf(page)) {
        measured.push_back(plat::WideToUtf8(fit.text));
        EXPECT_TRUE(fit.Fits()) << Describe(fit);
    }
    for (const char* text : {"読み取り", "入力方法", "リーダー", "ログ", "スキャンの区切り", "ms (0～1000)",
                             "受信がこれだけとぎれたらスキャンの終わり", kNotation, "送り方", kPosted, kSystemInput,
                             kHold, kFollow, "覚えているリーダー", "ハードウェア ID", kJournal, "フォルダー",
                             "参照…", "フォルダーを開く", "空欄: Velorin.ini と同じ場所の log", "残す日数",
                             "日 (1～3650)", "OK", "キャンセル", "前後のキーと置き換え", "前に送るキー",
                             "後に送るキー", "置き換え", "受信データ", "代わりのキー", "追加", "変更", "削除", "上へ",
                             "下へ", "ためしの受信", "送られるキー"}) {
        EXPECT_NE(std::find(measured.begin(), measured.end(), text), measured.end()) << text << " was not measured";
    }
    ::Sleep(300);
    SaveWindowPicture(page, "VELORIN_DETAILS_SCREENSHOT");

    struct Refused {
        TextBox box;
        const char* typed;
        const char* kept;  // the box's value to go on with
        const char* message;
    };
    const Refused refused[] = {
        {kScanGap, "1001", "50", "スキャンの区切りは 0～1000 の整数で入れてください。"},
        {kDays, "0", "31", "残す日数は 1～3650 の整数で入れてください。"},
        {kFolder, "NUL", "", "フォルダーに「NUL」は使えません。"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.typed);
        Type(page, r.box, r.typed);
        Press(page, "OK");
        const AnsweredBox box = AnswerMessageBox(*velorin);
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.text, r.message);
        EXPECT_TRUE(::IsWindowVisible(page));
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(page) == BoxOf(page, r.box); })) << "the box to mend has no focus";
        Type(page, r.box, r.kept);
    }
    // With the journal on, the folder is made or opened at OK: a file's name is refused there.
    {
        const plat::UniqueFileHandle file(::CreateFileW((Folder(*app) + L"\\notafolder").c_str(), GENERIC_WRITE, 0,
                                                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
    }
    Click(page, kJournal);
    Type(page, kFolder, "notafolder");
    Press(page, "OK");
    const AnsweredBox folderBox = AnswerMessageBox(*velorin);
    ASSERT_TRUE(folderBox.shown);
    EXPECT_EQ(folderBox.text.rfind("フォルダーに「notafolder」は使えません。作ることも書き込むこともできません。", 0), 0u)
        << folderBox.text;
    EXPECT_TRUE(::IsWindowVisible(page));
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(page) == BoxOf(page, kFolder); })) << "the folder box has no focus";
    Type(page, kFolder, "");
    Click(page, kJournal);
    EXPECT_EQ(app->SettingsFile(), kAtStart);

    // Changes, then キャンセル: nothing of them anywhere.
    Type(page, kScanGap, "0");
    Click(page, kJournal);
    Click(page, kSystemInput);
    Press(page, "キャンセル");
    ASSERT_TRUE(Gone(page));
    EXPECT_EQ(app->SettingsFile(), kAtStart);
    // Two presses queued (a double click on 詳細設定…): one page, not a page over the page.
    page = OpenPage(2);
    ASSERT_NE(page, nullptr);
    ::Sleep(500);
    int pages = 0;
    FirstTopWindow([&](HWND window) {
        pages += ProcessOf(window) == velorin->Id() && ClassIs(window, L"TfrmDetails") && ::IsWindowVisible(window);
        return false;
    });
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(ChildTexts(page, L"Edit").front(), "50");
    EXPECT_FALSE(Checked(page, kJournal));
    EXPECT_TRUE(Checked(page, kPosted));
    ::PostMessageW(page, WM_CLOSE, 0, 0);  // the close box is キャンセル too
    ASSERT_TRUE(Gone(page));
    CloseSettingsWindow();
    EXPECT_EQ(app->SettingsFile(), kAtStart);
}

// OK with every group changed: the file holds the page's keys at once (a bit rate picked in the
// settings window is not saved yet: the page fills the missing key in with its default), and the
// next scans follow them: the longer gap keeps two
// pieces one scan, the key notation off types braces as they stand, the journal writes its line
// into its folder, system input types Unicode key events; the tray gets ログを開く.
TEST_F(DetailsPage, OkAppliesEveryGroupAtOnceAndWritesItsKeys) {
    HWND window = ShowSettingsWindow(*velorin);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PickItem(NthChild(window, L"ComboBox", 1), "14400"));
    HWND page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, kScanGap, "1000");
    Click(page, kNotation);
    Click(page, kSystemInput);
    Click(page, kHold);
    Click(page, kFollow);
    Click(page, kJournal);
    Type(page, kFolder, "scanlog");
    Type(page, kDays, "7");
    Press(page, "OK");
    ASSERT_TRUE(Gone(page));
    ExpectSettingsHold({
        "; the shop's own notes\r\n[COMPORT]\r\nPortNo=5\r\n", "\r\nFollowReader=1\r\n", "\r\nBitRate=9600\r\n",
        "\r\nAdd_CR=1\r\nScanGap=1000\r\n", "\r\nNotation=0\r\n", "[OUTPUT]\r\nMethod=1\r\nHoldModifiers=1\r\n",
        "[LOG]\r\nJournalDays=7\r\nJournal=1\r\nJournalFolder=scanlog\r\n"});
    CloseSettingsWindow();

    notepad->Clear();
    ASSERT_TRUE(notepad->BringToFront());
    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());
    ASSERT_TRUE(scanner.Send("12"));
    ::Sleep(300);  // well over the old gap, well under the new one
    ASSERT_TRUE(scanner.Send("{x}"));
    EXPECT_TRUE(notepad->WaitForText("12{x}\r\n", std::chrono::seconds(20))) << notepad->Text();
    EXPECT_TRUE(WaitUntil([] { return FindLine(JournalLines(LogFolder()), {"\tCOM5\t5\t12{x}\ttyped into"}) >= 0; },
                          std::chrono::seconds(20)))
        << "no journal line in scanlog";

    {
        UnicodeRecorder recorder;
        ASSERT_NE(recorder.Window(), nullptr);
        ASSERT_TRUE(BringToFront(recorder.Window()));
        ASSERT_TRUE(scanner.Send("AB"));
        EXPECT_TRUE(WaitUntil([&] { return recorder.Characters() == "AB\r"; }, std::chrono::seconds(20)))
            << recorder.Characters();
        EXPECT_GT(recorder.UnicodeKeys(), 0) << "not typed through the system's input";
    }

    // ログを開く: today's file, in the program Windows has for it, or the folder.
    const std::vector<HWND> before = [] {
        std::vector<HWND> windows;
        FirstTopWindow([&](HWND w) {
            windows.push_back(w);
            return false;
        });
        return windows;
    }();
    ASSERT_TRUE(ChooseTrayMenuItem(*velorin, TrayWindow(velorin->Id()), kTrayMenuLog));
    HWND opened = nullptr;
    const std::string today = plat::WideToUtf8(TodaysName());
    EXPECT_TRUE(WaitUntil(
        [&] {
            opened = FirstTopWindow([&](HWND w) {
                wchar_t title[512] = {};
                ::GetWindowTextW(w, title, 512);
                const std::string text = plat::WideToUtf8(title);
                return ::IsWindowVisible(w) && std::find(before.begin(), before.end(), w) == before.end() &&
                       (text.find(today.substr(0, 10)) != std::string::npos || text.find("scanlog") != std::string::npos);
            });
            return opened != nullptr;
        },
        std::chrono::seconds(20)))
        << "nothing showed today's log";
    if (opened) {
        wchar_t title[512] = {}, kind[64] = {};
        ::GetWindowTextW(opened, title, 512);
        ::GetClassNameW(opened, kind, 64);
        std::printf("ログを開く showed \"%s\" (class %s)\n", plat::WideToUtf8(title).c_str(), plat::WideToUtf8(kind).c_str());
        ::PostMessageW(opened, WM_CLOSE, 0, 0);
    }
}

// The shaping group: a suffix the start-up check would refuse is refused at its box with the
// parser's own message; a rule GS -> {TAB} added, the sample field shows what a scan would be
// typed as, and takes a scan from the reader while it has the focus (in the journal's form). OK:
// the file holds the keys and [REPLACE], and the next scan is typed shaped into notepad (the
// earlier case left the key notation off and system input on: the rule's and the suffix's keys
// are key strings still).
TEST_F(DetailsPage, PrefixSuffixAndARuleShowInTheSampleAndShapeTheNextScan) {
    const std::string before = app->SettingsFile();
    HWND page = OpenPage();
    ASSERT_NE(page, nullptr);
    Type(page, kSuffix, "{F8");
    Press(page, "OK");
    const AnsweredBox refused = AnswerMessageBox(*velorin);
    ASSERT_TRUE(refused.shown);
    EXPECT_EQ(refused.text.rfind("[RX_DATA] Suffix={F8: ", 0), 0u) << refused.text;
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(page) == BoxOf(page, kSuffix); })) << "the suffix box has no focus";
    EXPECT_EQ(app->SettingsFile(), before);

    Type(page, kPrefix, "#");
    Type(page, kSuffix, "{TAB}");
    Type(page, kFind, "<1D>");
    Type(page, kType, "{TAB}");
    Click(page, "追加");
    EXPECT_EQ(::SendMessageW(NthChild(page, L"ListBox", 0), LB_GETCOUNT, 0, 0), 1);
    Type(page, kSample, "01049<1D>10ABC");
    EXPECT_EQ(ChildTexts(page, L"Edit")[kSampleKeys], "#01049{TAB}10ABC{TAB}<0D>");

    // A click in the sample field, then a scan: it lands there, not in the receive box.
    HWND sample = BoxOf(page, kSample);
    ::PostMessageW(sample, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    ::PostMessageW(sample, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(page) == sample; })) << "the sample field has no focus";
    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());
    ASSERT_TRUE(scanner.Send("2201\x1D" "17"));
    EXPECT_TRUE(WaitUntil([&] { return ChildTexts(page, L"Edit")[kSample] == "2201<1D>17"; }, std::chrono::seconds(20)))
        << ChildTexts(page, L"Edit")[kSample];
    EXPECT_EQ(ChildTexts(page, L"Edit")[kSampleKeys], "#2201{TAB}17{TAB}<0D>");
    // The journal (on since the case before) says where it went: the sample field, not the
    // receive box.
    EXPECT_TRUE(WaitUntil([&] {
        return FindLine(JournalLines(LogFolder()), {"2201<1D>17", "shown in the details page's sample field"}) >= 0;
    })) << "no journal line for the sample's scan";

    Press(page, "OK");
    ASSERT_TRUE(Gone(page));
    ExpectSettingsHold({"\r\nPrefix=#\r\n", "\r\nSuffix={TAB}\r\n", "[REPLACE]\r\nFind1=<1D>\r\nType1={TAB}\r\n"});
    CloseSettingsWindow();

    notepad->Clear();
    ASSERT_TRUE(notepad->BringToFront());
    ASSERT_TRUE(scanner.Send("01049\x1D" "10ABC"));
    EXPECT_TRUE(notepad->WaitForText("#01049\t10ABC\t\r\n", std::chrono::seconds(20))) << notepad->Text();
}

// A person edits Velorin.ini while Velorin runs (a key Velorin did not change, a section of their
// own); 常駐終了 writes what Velorin changed since (the bit rate picked in the settings window) and
// keeps the rest.
TEST_F(DetailsPage, AnEditOfTheFileMadeWhileVelorinRunsSurvivesTheExit) {
    std::string edited = app->SettingsFile();
    const std::string::size_type at = edited.find("Add_CR=1");
    ASSERT_NE(at, std::string::npos) << edited;
    edited.replace(at, 8, "Add_CR=0");
    edited += "[NOTES]\r\nCounter=13\r\n";
    std::ofstream(app->SettingsPath().c_str(), std::ios::binary) << edited;

    ASSERT_TRUE(ChooseTrayMenuItem(*velorin, TrayWindow(velorin->Id()), kTrayMenuExit));
    EXPECT_EQ(velorin->WaitForExit(std::chrono::seconds(20)), 0u);
    velorin.reset();
    std::string expected = WithoutBlankLines(edited);
    expected.replace(expected.find("BitRate=9600"), 12, "BitRate=14400");
    EXPECT_EQ(WithoutBlankLines(app->SettingsFile()), expected);
}

}  // namespace
