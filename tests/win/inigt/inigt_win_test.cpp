// TIniGT on real INI files through the private-profile functions. The probe mode runs a copy of
// this program from a folder whose name holds a double-byte character ending in 0x5C.

#include "velorin/inigt/inigt.h"

#include "child_process.h"
#include "message_box_closer.h"
#include "platform/executable_path.h"
#include "platform/text.h"
#include "read_only_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace velorin {
namespace {

using enum TIniGTDefaultDir;
using enum TIniGTFence;

// 表示 in code page 932: 表 is 0x95 0x5C.
const std::string kHyoji = "\x95\x5C\x8E\xA6";

// Reads the bytes on disk without going through the profile functions, so a test can compare what
// was really stored. Any failure to open gives the text <missing>, which no test expects, while an
// empty file gives an empty string. Read sharing is needed where a test still holds its own read
// handle on the file.
std::string ReadFileBytes(const std::string& path) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[4096];
    // ReadFile reports the end of a file as success with zero bytes, so the loop has to test the
    // count as well as the result.
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    ::CloseHandle(file);
    return bytes;
}

// Replaces the whole file with exactly these bytes; callers supply the CR LF themselves. A failed
// ASSERT leaves this helper but not the test that called it.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

// True for a folder as well as a file, which the missing-folder test uses to see that no folder
// was made.
bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The lines of a file that are not blank, without their line ends: what must survive a rewrite
// whatever the profile functions do with blank lines.
std::vector<std::string> TextLines(const std::string& bytes) {
    // For "a\r\n\r\nb" the pieces are "a\r", "\r" and "b": the first loses its CR, the second
    // becomes empty and is skipped, and the result is "a", "b".
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then becomes size + 1
        // and the loop ends.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The folder must end in a backslash, because the search pattern and the names are appended
// directly. Subfolders are emptied by recursion before they are removed, since RemoveDirectoryA
// takes an empty folder only. The read-only attribute is cleared first, as DeleteFileA refuses
// such files. A folder that does not exist is no error, which SetUp relies on.
void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // In a do-while loop, continue goes on to the condition, so FindNextFileA still
            // advances. Without this skip the recursion would follow "." and ".." out of the tree.
            if (name == "." || name == "..") continue;
            const std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileA(path.c_str());
            }
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryA(folder.c_str());
}

// Gives each test an empty folder of its own under the temp path. The process ID in the name keeps
// test programs running at the same time apart; tests within one process reuse the name one after
// another.
class IniGTWin : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH] = {};
        ASSERT_NE(::GetTempPathA(MAX_PATH, temp), 0u);
        // GetTempPathA returns a path that already ends in a backslash, so the name follows
        // directly.
        folder_ = std::string(temp) + "velorin-inigt-" + std::to_string(::GetCurrentProcessId()) + "\\";
        RemoveTree(folder_);
        // CreateDirectoryA fails on an existing folder, so this also shows that nothing was left
        // over from an earlier run with the same process ID.
        ASSERT_TRUE(::CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    }
    void TearDown() override { RemoveTree(folder_); }

    // A component set up as a form would, for a file in the test folder.
    void Load(TIniGT& ini, const std::string& name) {
        // The name is a full path, and the tests expect it to be used as it is in spite of
        // ddApplication. It is set before Loaded because Loaded gives a component without a name
        // one taken from the executable.
        ini.SetDefaultDir(ddApplication);
        ini.SetFileName(folder_ + name);
        ini.SetFence(fnNone);
        ini.Loaded();
    }

    // ANSI path that ends in a backslash; file names are appended without a separator.
    std::string folder_;
};

TEST_F(IniGTWin, WrittenValuesReadBackAndAreStoredInTheirTextForms) {
    TIniGT ini(Win32IniSystem());
    Load(ini, "values.ini");
    // INT_MIN comes last, so it is the text the file comparison below finds under Value.
    const std::int32_t integers[] = {0, 1, -12, 9600, INT_MAX, INT_MIN};
    for (std::int32_t value : integers) {
        ini.WriteInteger("COMPORT", "Value", value);
        // The default is none of the values written, so a read that fell back to it would fail
        // here.
        EXPECT_EQ(ini.ReadInteger("COMPORT", "Value", 4711), value);
    }
    for (bool value : {true, false}) {
        ini.WriteBool("RX_DATA", "Flag", value);
        // The opposite value as default shows that the answer came from the file.
        EXPECT_EQ(ini.ReadBool("RX_DATA", "Flag", !value), value);
    }
    ini.WriteInteger("COMPORT", "Negative", -5);
    ini.WriteBool("RX_DATA", "On", true);
    // Rewriting a key replaces its line in place, so Value and Flag appear once, each with the
    // last value written, ahead of the keys added after them.
    EXPECT_EQ(TextLines(ReadFileBytes(folder_ + "values.ini")),
              (std::vector<std::string>{"[COMPORT]", "Value=-2147483648", "Negative=-5", "[RX_DATA]", "Flag=0",
                                        "On=1"}));
}

TEST_F(IniGTWin, StoredTextsReadAsNumbersOrTheDefault) {
    WriteFileBytes(folder_ + "forms.ini",
                   "[V]\r\nlower=0x1F\r\nupper=0X1F\r\ndollar=$1F\r\nquoted=\" -5\"\r\nspaced= -5\r\nletters=abc\r\n"
                   "empty=\r\ntwo=2\r\nminus=-1\r\nzero=0\r\ntrailing=5x\r\n");
    TIniGT ini(Win32IniSystem());
    Load(ini, "forms.ini");
    struct Case {
        const char* key;
        std::int32_t integer;  // read with the default 77
        bool boolTrueDefault;
        bool boolFalseDefault;
    };
    // A text that converts to a number is true unless the number is 0, whatever the default: two
    // gives 2 and true twice. A text that does not convert gives the default in both reads, so
    // letters gives 77, then true and false. The whole text must convert: 5x is not read as 5.
    const Case cases[] = {
        {"lower", 31, true, true},     {"upper", 31, true, true},   {"dollar", 31, true, true},
        {"quoted", -5, true, true},    {"spaced", -5, true, true},  {"letters", 77, true, false},
        {"empty", 77, true, false},    {"two", 2, true, true},      {"minus", -1, true, true},
        {"zero", 0, false, false},     {"trailing", 77, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadInteger("V", c.key, 77), c.integer) << c.key;
        EXPECT_EQ(ini.ReadBool("V", c.key, true), c.boolTrueDefault) << c.key;
        EXPECT_EQ(ini.ReadBool("V", c.key, false), c.boolFalseDefault) << c.key;
    }
    // The blank reaches the conversion: the profile functions only strip the quotes.
    TIniFile file(Win32IniSystem(), folder_ + "forms.ini");
    EXPECT_EQ(file.ReadString("V", "quoted"), " -5");
}

TEST_F(IniGTWin, LongValuesAreCutAtTheReadBuffer) {
    // The value is longer than the read can return: of 3000 digits 2047 come back.
    WriteFileBytes(folder_ + "long.ini", "[V]\r\nlong=" + std::string(3000, '7') + "\r\n");
    TIniFile file(Win32IniSystem(), folder_ + "long.ini");
    EXPECT_EQ(file.ReadString("V", "long"), std::string(2047, '7'));
    // What is left after the cut is still all digits but far beyond 32 bits, so the default 3
    // comes back rather than a wrapped or clamped number.
    EXPECT_EQ(file.ReadInteger("V", "long", 3), 3);
}

TEST_F(IniGTWin, MissingFileSectionOrKeyGivesTheDefault) {
    WriteFileBytes(folder_ + "some.ini", "[COMPORT]\r\nPortNo=5\r\n");
    TIniGT missingFile(Win32IniSystem());
    Load(missingFile, "none.ini");
    TIniGT some(Win32IniSystem());
    Load(some, "some.ini");
    // Both defaults are tried, so a fixed answer could not pass.
    for (bool defaultValue : {true, false}) {
        EXPECT_EQ(missingFile.ReadBool("COMPORT", "PortNo", defaultValue), defaultValue);
        // PortNo exists under COMPORT, so this also shows that a key is not found through another
        // section.
        EXPECT_EQ(some.ReadBool("RX_DATA", "PortNo", defaultValue), defaultValue);
        EXPECT_EQ(some.ReadBool("COMPORT", "Add_CR", defaultValue), defaultValue);
    }
    EXPECT_EQ(missingFile.ReadInteger("COMPORT", "PortNo", 1), 1);
    EXPECT_EQ(some.ReadInteger("RX_DATA", "PortNo", 1), 1);
    EXPECT_EQ(some.ReadInteger("COMPORT", "BitRate", 9600), 9600);
    // The counterpart to the defaults above: the same component does read the stored 5 where
    // section and key exist.
    EXPECT_EQ(some.ReadInteger("COMPORT", "PortNo", 1), 5);
    EXPECT_FALSE(FileExists(folder_ + "none.ini"));  // reading creates nothing
}

// Writes one key into a file the system will not let us write, and checks the error and that
// the file is still byte for byte what it was.
void ExpectRefusedWrite(TIniGT& ini, const std::string& path, const std::string& original) {
    try {
        ini.WriteInteger("COMPORT", "PortNo", 4);
        // Reached when the write returns normally; ADD_FAILURE records that without throwing, so
        // the remaining checks still run.
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& error) {
        // The message is UTF-8 while the path is kept in the ANSI code page, so the path is
        // converted before the comparison.
        EXPECT_EQ(std::string(error.what()), plat::AnsiToUtf8(path) + " に書き込めません");
    }
    EXPECT_THROW(ini.WriteBool("RX_DATA", "Add_CR", true), EIniFileException);
    EXPECT_EQ(ReadFileBytes(path), original);
}

// PortNo is 3 here and the refused write tries 4, so a write that got through would change the
// bytes.
const std::string kOriginal = "; kept\r\n[COMPORT]\r\nPortNo=3\r\n";

TEST_F(IniGTWin, WriteToAReadOnlyFileRaisesAndLeavesTheFileAsItWas) {
    const std::string path = folder_ + "readonly.ini";
    WriteFileBytes(path, kOriginal);
    const testkit::ReadOnlyFile readOnly(plat::AnsiToWide(path));
    // If the system allowed the write in spite of the attribute, the test would prove nothing, so
    // it stops here.
    ASSERT_TRUE(readOnly.Refused()) << "the system lets us write the read-only file";
    TIniGT ini(Win32IniSystem());
    Load(ini, "readonly.ini");
    ExpectRefusedWrite(ini, path, kOriginal);
    // The refused 4 must not linger in the component or in a profile cache: a read still gives the
    // stored 3.
    EXPECT_EQ(ini.ReadInteger("COMPORT", "PortNo", 1), 3);
}

TEST_F(IniGTWin, WriteToAFileHeldByAnotherProgramRaisesAndLeavesTheFileAsItWas) {
    const std::string path = folder_ + "held.ini";
    WriteFileBytes(path, kOriginal);
    // Held as an editor holds it: others may read but not write.
    HANDLE held = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TIniGT ini(Win32IniSystem());
    Load(ini, "held.ini");
    // Runs while the handle is open; the original bytes can still be read because both sides share
    // reading.
    ExpectRefusedWrite(ini, path, kOriginal);
    ::CloseHandle(held);
    // Compared again after the handle is closed, so a write merely put off until the file was free
    // would show.
    EXPECT_EQ(ReadFileBytes(path), kOriginal);
}

TEST_F(IniGTWin, WriteToAMissingFolderOrAFolderRaises) {
    TIniGT missingFolder(Win32IniSystem());
    Load(missingFolder, "nodir\\a.ini");
    EXPECT_THROW(missingFolder.WriteInteger("S", "K", 1), EIniFileException);
    // The failed write must not create the folder on its way.
    EXPECT_FALSE(FileExists(folder_ + "nodir"));

    // An empty name after Loaded is the bare executable folder, which names no file.
    TIniGT bare(Win32IniSystem());
    bare.SetFileName("Velorin.ini");
    bare.Loaded();
    bare.SetFileName("");
    // Reading from a path that names no file is no error and gives the default; writing to it
    // raises.
    EXPECT_EQ(bare.ReadInteger("COMPORT", "PortNo", 1), 1);
    try {
        bare.WriteInteger("COMPORT", "PortNo", 2);
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(std::string(error.what()), plat::AnsiToUtf8(bare.Path()) + " に書き込めません");
    }
}

TEST_F(IniGTWin, RewritingOneKeyKeepsTheRestOfTheFile) {
    const std::string path = folder_ + "keep.ini";
    WriteFileBytes(path,
                   "; Velorin settings\r\n[COMPORT]\r\nPortNo=3\r\n; the reader's rate\r\nBitRate=9600\r\n"
                   "CharSize=8\r\n\r\n[Other]\r\nName=x y\r\n\r\n[RX_DATA]\r\nAdd_LF=0\r\nAdd_CR=1\r\n");
    TIniGT ini(Win32IniSystem());
    Load(ini, "keep.ini");
    ini.WriteInteger("COMPORT", "BitRate", 19200);
    ini.WriteBool("RX_DATA", "Add_LF", true);
    EXPECT_EQ(TextLines(ReadFileBytes(path)),
              (std::vector<std::string>{"; Velorin settings", "[COMPORT]", "PortNo=3", "; the reader's rate",
                                        "BitRate=19200", "CharSize=8", "[Other]", "Name=x y", "[RX_DATA]",
                                        "Add_LF=1", "Add_CR=1"}));
    ini.WriteInteger("COMPORT", "StopBit", 0);  // a new key joins its section
    // Index 6 is the place right after CharSize and before [Other], so the key went to the end of
    // its own section and not to the end of the file.
    EXPECT_EQ(TextLines(ReadFileBytes(path))[6], "StopBit=0");
    // A key removed takes its line only; a missing one is no error.
    ini.DeleteKey("COMPORT", "BitRate");
    ini.DeleteKey("COMPORT", "Missing");
    EXPECT_EQ(TextLines(ReadFileBytes(path)),
              (std::vector<std::string>{"; Velorin settings", "[COMPORT]", "PortNo=3", "; the reader's rate",
                                        "CharSize=8", "StopBit=0", "[Other]", "Name=x y", "[RX_DATA]", "Add_LF=1",
                                        "Add_CR=1"}));
}

TEST_F(IniGTWin, WindowsFolderAndBareNamesMeetInTheWindowsDirectory) {
    // This file lands in the shared Windows directory, outside the test folder, so the process ID
    // keeps its name apart from other files there.
    const std::string name = "velorin-inigt-" + std::to_string(::GetCurrentProcessId()) + ".ini";
    char windows[MAX_PATH] = {};
    ASSERT_NE(::GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    const std::string expected = std::string(windows) + "\\" + name;

    TIniGT bare(Win32IniSystem());
    // With ddNone the path stays a bare name, and the profile functions themselves look for a bare
    // name in the Windows directory.
    bare.SetDefaultDir(ddNone);
    bare.SetFileName(name);
    EXPECT_EQ(bare.Path(), name);
    bare.WriteInteger("S", "K", 42);

    TIniGT inWindows(Win32IniSystem());
    inWindows.SetDefaultDir(ddWindows);
    inWindows.SetFileName(name);
    EXPECT_EQ(inWindows.Path(), expected);
    // The value written through the bare name is read through the full path, which shows that both
    // mean the same file.
    EXPECT_EQ(inWindows.ReadInteger("S", "K", 0), 42);
    // TearDown does not reach this file, so it is removed here; success also confirms where it was
    // stored.
    EXPECT_TRUE(::DeleteFileA(expected.c_str())) << expected;
}

TEST_F(IniGTWin, ExecutableFolderWithASecondByteBackslashHoldsTheFile) {
    // Only in code page 932 are these bytes one folder name; elsewhere 0x5C is a separator. Wine
    // also needs a Japanese Unix locale to put such a name on disk.
    if (::GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << ::GetACP() << ", not 932";
    const std::string sub = folder_ + kHyoji + "\\";
    if (!::CreateDirectoryA(sub.c_str(), nullptr)) {
        GTEST_SKIP() << "this system cannot create the folder " << plat::AnsiToUtf8(kHyoji) << " (error "
                     << ::GetLastError() << "); under Wine the Unix side lacks the ja_JP.UTF-8 locale";
    }
    // ddApplication follows the running executable, so the case needs a process that was started
    // from this folder; the test program copies itself there.
    const std::wstring self = plat::ExecutablePath();
    ASSERT_FALSE(self.empty());
    const std::string copy = sub + "PROBE.EXE";
    ASSERT_TRUE(::CopyFileW(self.c_str(), plat::AnsiToWide(copy).c_str(), FALSE));

    // The path is quoted because the temp folder's name may hold spaces.
    testkit::ChildProcess probe(L"\"" + plat::AnsiToWide(copy) + L"\" --inigt-probe");
    // The probe exits with 0 after both writes and with 1 if one of its steps threw.
    EXPECT_EQ(probe.WaitForExit(std::chrono::seconds(60)), 0u);
    // Loaded named the file after the executable; the stored name went beside it.
    EXPECT_EQ(TextLines(ReadFileBytes(sub + "Probe.ini")), (std::vector<std::string>{"[PROBE]", "Value=42"}));
    EXPECT_EQ(TextLines(ReadFileBytes(sub + "Velorin.ini")), (std::vector<std::string>{"[PROBE]", "Value=7"}));
}

TEST(IniGTWinDesign, LeavingVer11ModeInDesignStateWarns) {
    TIniGT ini(Win32IniSystem());
    // The design state is set before Loaded, and the warning is expected for a change of the fence
    // made after it.
    ini.SetDesigning(true);
    ini.Loaded();
    // A component whose fence was never set is in Ver11 mode; without that there would be no mode
    // to leave and no warning to check.
    ASSERT_EQ(ini.Fence(), fnVer11Mode);
    // Must exist before SetFence: a message box blocks its caller until something closes it.
    testkit::MessageBoxCloser closer;
    ini.SetFence(fnNone);
    ASSERT_TRUE(closer.Closed());
    EXPECT_EQ(closer.Caption(), "警告");
    EXPECT_EQ(closer.Text(), kFenceWarning);
}

// In the copy started from the 表示 folder: one component with no name (Loaded names it after
// the executable) and one with Velorin's name, both in the executable's folder.
int RunProbe() {
    // No test framework runs in the copy, so an exception is turned into an exit code that the
    // parent test checks.
    try {
        TIniGT unnamed(Win32IniSystem());
        unnamed.SetDefaultDir(ddApplication);
        unnamed.SetFence(fnNone);
        unnamed.Loaded();
        unnamed.WriteInteger("PROBE", "Value", 42);

        TIniGT named(Win32IniSystem());
        // A bare name here, in contrast to the full paths of Load, so the folder has to come from
        // ddApplication.
        named.SetDefaultDir(ddApplication);
        named.SetFileName("Velorin.ini");
        named.SetFence(fnNone);
        named.Loaded();
        named.WriteInteger("PROBE", "Value", 7);
        return 0;
    } catch (const std::exception&) {
        return 1;
    }
}

}  // namespace
}  // namespace velorin

int main(int argc, char** argv) {
    // The probe is handled before GoogleTest starts, so the copy runs no tests and cannot start
    // further copies of itself.
    if (argc == 2 && std::strcmp(argv[1], "--inigt-probe") == 0) return velorin::RunProbe();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
