// The shortcut utilities' path and matching rules, without the shell.

#include "brisquet/shortcut_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace brisquet;

// A non-empty name wins and becomes folder, backslash, name and ".lnk". With an empty name the
// target's file part takes its place, followed by the Japanese "shortcut to" suffix. A target
// ending in a backslash has no file part, so only the suffix and ".lnk" remain after the folder.
TEST(ShortcutFileName, FollowsNameOrTargetWithOrWithoutTrailingBackslash) {
    struct Case {
        const wchar_t* target;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* expected;
    };
    static const Case kCases[] = {
        {L"C:\\Tools\\Velorin.exe", L"C:\\Startup", L"Velorin", L"C:\\Startup\\Velorin.lnk"},
        {L"C:\\Tools\\Velorin.exe", L"C:\\Startup\\", L"Velorin", L"C:\\Startup\\Velorin.lnk"},
        {L"C:\\Tools\\a.exe", L"C:\\Startup", L"", L"C:\\Startup\\a.exeへのショートカット.lnk"},
        {L"C:\\Tools\\a.exe", L"C:\\Startup\\", L"", L"C:\\Startup\\a.exeへのショートカット.lnk"},
        // The file name starts after the last backslash or colon.
        {L"C:a.exe", L"D:\\s", L"", L"D:\\s\\a.exeへのショートカット.lnk"},
        {L"C:\\x.y\\prog", L"D:\\s", L"", L"D:\\s\\progへのショートカット.lnk"},
        {L"C:\\Tools\\", L"D:\\s", L"", L"D:\\s\\へのショートカット.lnk"},
        // A given name is taken as it stands, extension-like parts included.
        {L"C:\\Tools\\a.exe", L"D:\\s", L"二.重", L"D:\\s\\二.重.lnk"},
        // A folder ending in a full-width backslash-like character still gets a backslash.
        {L"C:\\a.exe", L"D:\\s＼", L"x", L"D:\\s＼\\x.lnk"},
    };
    for (const Case& c : kCases) {
        // PrintToString turns the wide path into escaped narrow text, so Japanese and full-width
        // characters stay identifiable in a failure message.
        EXPECT_EQ(ShortcutFileName(c.target, c.folder, c.name), c.expected)
            << "target " << testing::PrintToString(std::wstring(c.target)) << " folder "
            << testing::PrintToString(std::wstring(c.folder));
    }
}

// Both functions cut at the same place and the separator stays with the directory, so directory
// plus file gives back the path in each row. "C:Velorin.exe" splits into "C:" and "Velorin.exe";
// adding a backslash there would change a drive-relative path into one from the root.
TEST(ExtractFilePath, KeepsTheLastBackslashOrColon) {
    struct Case {
        const wchar_t* path;
        const wchar_t* directory;
        const wchar_t* file;
    };
    static const Case kCases[] = {
        {L"C:\\Tools\\Velorin.exe", L"C:\\Tools\\", L"Velorin.exe"},
        {L"C:Velorin.exe", L"C:", L"Velorin.exe"},
        {L"\\\\server\\share\\v.exe", L"\\\\server\\share\\", L"v.exe"},
        {L"Velorin.exe", L"", L"Velorin.exe"},
        {L"C:\\Tools\\", L"C:\\Tools\\", L""},
        {L"", L"", L""},
    };
    for (const Case& c : kCases) {
        // The result is built into a std::wstring first, so the comparison with the literal is one
        // of contents and not of pointers.
        EXPECT_EQ(std::wstring(ExtractFilePath(c.path)), c.directory) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(std::wstring(ExtractFileName(c.path)), c.file) << testing::PrintToString(std::wstring(c.path));
    }
}

// Only the last four characters decide: "x.lnk.lnk" passes and "a.lnk.txt" does not. The dot must
// be the ASCII one, and nothing needs to stand before it, so ".lnk" alone counts.
TEST(IsShortcutFileName, FoldsOnlyAsciiLetters) {
    struct Case {
        const wchar_t* name;
        bool shortcut;
    };
    static const Case kCases[] = {
        {L"a.lnk", true},      {L"a.LNK", true},      {L"a.Lnk", true},     {L".lnk", true},
        {L"Velorin.lnk", true}, {L"x.lnk.lnk", true}, {L"a.lnk.txt", false}, {L"a.lnkx", false},
        {L"alnk", false},      {L"lnk", false},       {L"", false},         {L"a.ＬＮＫ", false},
        {L"a．lnk", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsShortcutFileName(c.name), c.shortcut) << testing::PrintToString(std::wstring(c.name));
    }
}

TEST(SameTargetPath, UpperCasesAsciiLettersOnly) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    };
    // The bracket and at-sign rows guard against folding by clearing a bit. '[' (0x5B) and '{'
    // (0x7B) differ by 0x20 just as 'A' and 'a' do, so such a shortcut would take them for equal.
    // The trailing space row shows that nothing is trimmed before comparing.
    static const Case kCases[] = {
        {L"C:\\Tools\\Velorin.exe", L"C:\\Tools\\Velorin.exe", true},
        {L"C:\\Tools\\Velorin.exe", L"c:\\TOOLS\\velorin.EXE", true},
        {L"C:\\ツール\\Velorin.exe", L"c:\\ツール\\VELORIN.exe", true},
        // Full-width letters and accented Latin letters keep their case.
        {L"C:\\ａ\\Velorin.exe", L"C:\\Ａ\\Velorin.exe", false},
        {L"C:\\é\\v.exe", L"C:\\É\\v.exe", false},
        {L"C:\\Tools\\Velorin.exe", L"D:\\Tools\\Velorin.exe", false},
        {L"C:\\Tools\\Velorin.exe", L"C:\\Tools\\Velorin.exe ", false},
        {L"C:\\Tools\\Velorin.exe", L"C:\\Other\\Velorin.exe", false},
        {L"C:\\Tools\\Velorin.exe", L"", false},
        {L"", L"", true},
        // Only a to z fold: '[' is not '{' upper-cased, '@' is not '`'.
        {L"C:\\[x]", L"C:\\{x}", false},
        {L"C:\\@", L"C:\\`", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(SameTargetPath(c.a, c.b), c.same)
            << testing::PrintToString(std::wstring(c.a)) << " vs " << testing::PrintToString(std::wstring(c.b));
        // The swapped call catches folding applied to one argument only.
        EXPECT_EQ(SameTargetPath(c.b, c.a), c.same);
    }
}

// An empty folder gives a lone backslash, which Windows reads as the root of the current drive, so
// a caller who means "no folder" has to test for that before calling.
TEST(IncludeTrailingBackslash, AddsOnlyWhenMissing) {
    EXPECT_EQ(IncludeTrailingBackslash(L"C:\\Startup"), L"C:\\Startup\\");
    EXPECT_EQ(IncludeTrailingBackslash(L"C:\\Startup\\"), L"C:\\Startup\\");
    EXPECT_EQ(IncludeTrailingBackslash(L"C:\\"), L"C:\\");
    EXPECT_EQ(IncludeTrailingBackslash(L""), L"\\");
}

}  // namespace
