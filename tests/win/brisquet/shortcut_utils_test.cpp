// plShortcutUtils against real .lnk files written and read by the shell's own link object.

#include "brisquet/pl_shortcut_utils.h"

#include "platform/com.h"
#include "platform/directory.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <fstream>
#include <string>

namespace {

using namespace brisquet;

// What the shell itself reads back from a shortcut file, independently of the unit under test.
struct StoredLink {
    std::wstring path;
    std::wstring workingDirectory;
    std::wstring arguments;
};

// Loads the file into a fresh link object through IPersistFile and copies out three fields. A file
// that cannot be loaded yields empty strings, which then fail the caller's comparison with a real
// path. COM must already be initialised on the calling thread.
StoredLink ReadLink(const std::wstring& file) {
    plat::ComPtr<IShellLinkW> link;
    EXPECT_HRESULT_SUCCEEDED(
        ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()));
    StoredLink stored;
    // EXPECT only records a failure and goes on, so a null link has to be caught here before it is
    // used.
    if (!link) return stored;
    plat::ComPtr<IPersistFile> persist = link.As<IPersistFile>();
    if (FAILED(persist->Load(file.c_str(), STGM_READ))) return stored;
    wchar_t text[MAX_PATH] = {};
    // SLGP_RAWPATH asks for the path as stored, with environment variables left unexpanded.
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    stored.path = text;
    // The buffer is shared by the three queries. Clearing it keeps the previous field's text from
    // passing as the next one if a call writes nothing.
    text[0] = L'\0';
    link->GetWorkingDirectory(text, MAX_PATH);
    stored.workingDirectory = text;
    text[0] = L'\0';
    link->GetArguments(text, MAX_PATH);
    stored.arguments = text;
    return stored;
}

// Replaces any existing file. The ASSERT leaves only this helper, so a calling test carries on
// with the failure recorded.
void WriteBytes(const std::wstring& file, const std::string& bytes) {
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(handle);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class ShortcutUtils : public testing::Test {
protected:
    // Constructed before the test body runs and destroyed after it, so COM is available to each
    // link object a test uses. As the first member it also outlives folder_.
    plat::ComApartment com_;
    testkit::TempFolder folder_{L"brisquet-links"};
};

TEST_F(ShortcutUtils, CreatingTwiceLeavesOneFileWrittenByTheSecondCall) {
    ASSERT_TRUE(CreateShortcut(L"C:\\Tools\\Velorin.exe", folder_.Path(), L"Velorin"));
    // The folder now ends in a backslash, and both spellings must lead to the same file. The
    // different target shows which call wrote the content that is read back.
    ASSERT_TRUE(CreateShortcut(L"C:\\Other\\Velorin.exe", folder_.Path() + L"\\", L"Velorin"));
    EXPECT_EQ(testkit::ListNames(folder_.Path()), L"Velorin.lnk");
    const StoredLink stored = ReadLink(folder_ / L"Velorin.lnk");
    EXPECT_EQ(stored.path, L"C:\\Other\\Velorin.exe");
    // The working directory is the target's folder with its trailing backslash kept.
    EXPECT_EQ(stored.workingDirectory, L"C:\\Other\\");
}

TEST_F(ShortcutUtils, EmptyNameNamesTheFileAfterTheTarget) {
    ASSERT_TRUE(CreateShortcut(L"C:\\Tools\\a.exe", folder_.Path(), L""));
    // The suffix follows the whole file name, extension included: a.exe stays a.exe in the link's
    // name.
    EXPECT_EQ(testkit::ListNames(folder_.Path()), L"a.exeへのショートカット.lnk");
}

TEST_F(ShortcutUtils, StoresTargetAndWorkingDirectoryAndNothingElse) {
    struct Case {
        const wchar_t* target;
        const wchar_t* workingDirectory;
    };
    // Plain ASCII, Japanese with a full-width digit, and spaces in folder names. Each working
    // directory is the target cut just after its last backslash.
    static const Case kCases[] = {
        {L"C:\\Tools\\Velorin.exe", L"C:\\Tools\\"},
        {L"C:\\ツール\\ベロリン ２.exe", L"C:\\ツール\\"},
        {L"C:\\a b\\c d\\Velorin.exe", L"C:\\a b\\c d\\"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.target)));
        // The cases share one link name, so from the second on each also overwrites the link
        // before it.
        ASSERT_TRUE(CreateShortcut(c.target, folder_.Path(), L"link"));
        const StoredLink stored = ReadLink(folder_ / L"link.lnk");
        EXPECT_EQ(stored.path, c.target);
        EXPECT_EQ(stored.workingDirectory, c.workingDirectory);
        EXPECT_EQ(stored.arguments, L"");
        EXPECT_EQ(GetShortcutTarget(folder_ / L"link.lnk"), c.target);
    }
}

TEST_F(ShortcutUtils, SaveFailureIsFalseNotAnException) {
    EXPECT_FALSE(CreateShortcut(L"C:\\Tools\\Velorin.exe", folder_ / L"missing", L"Velorin"));
    // The missing folder must not be created on the way to the failed save.
    EXPECT_FALSE(Exists(folder_ / L"missing"));
}

TEST_F(ShortcutUtils, UnreadableShortcutsHaveNoTarget) {
    WriteBytes(folder_ / L"damaged.lnk", "this is no shell link\r\n");
    WriteBytes(folder_ / L"empty.lnk", "");
    // Wrong content, no content and no file all give the same empty string, so a caller cannot
    // tell them apart.
    EXPECT_EQ(GetShortcutTarget(folder_ / L"damaged.lnk"), L"");
    EXPECT_EQ(GetShortcutTarget(folder_ / L"empty.lnk"), L"");
    EXPECT_EQ(GetShortcutTarget(folder_ / L"absent.lnk"), L"");
}

TEST_F(ShortcutUtils, FindsByTargetWhateverTheNameAndPassesOverEverythingElse) {
    const std::wstring target = L"C:\\Tools\\Velorin.exe";
    // Listed before and around the match: damaged files, a folder named like a shortcut, a
    // shortcut to the same program elsewhere, a file that is no *.lnk.
    WriteBytes(folder_ / L"0 damaged.lnk", "garbage");
    ASSERT_TRUE(::CreateDirectoryW((folder_ / L"1 folder.lnk").c_str(), nullptr));
    ASSERT_TRUE(CreateShortcut(L"C:\\Elsewhere\\Velorin.exe", folder_.Path(), L"2 elsewhere"));
    // A genuine shortcut to the wanted target, renamed below so that only its .bak ending rules it
    // out.
    ASSERT_TRUE(CreateShortcut(target, folder_.Path(), L"3 not a shortcut"));
    ASSERT_TRUE(::MoveFileW((folder_ / L"3 not a shortcut.lnk").c_str(), (folder_ / L"3 not a shortcut.lnk.bak").c_str()));
    ASSERT_TRUE(CreateShortcut(target, folder_.Path(), L"made"));
    // The mixed-case extension and the hidden and system attributes set below must not keep the
    // search from finding this file.
    const std::wstring match = folder_ / L"ワイ ドウェッジ.LnK";
    ASSERT_TRUE(::MoveFileW((folder_ / L"made.lnk").c_str(), match.c_str()));
    ASSERT_TRUE(::SetFileAttributesW(match.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    EXPECT_EQ(FindShortcut(target, folder_.Path()), match);
    EXPECT_EQ(FindShortcut(target, folder_.Path() + L"\\"), match);
    // ASCII letters in the target compare without regard to case, in folder and file name alike.
    EXPECT_EQ(FindShortcut(L"c:\\TOOLS\\velorin.EXE", folder_.Path()), match);
    // The same file name in another folder is no match; the whole path counts.
    EXPECT_EQ(FindShortcut(L"C:\\Nowhere\\Velorin.exe", folder_.Path()), L"");
    ::SetFileAttributesW(match.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ShortcutUtils, FullWidthLettersKeepTheirCase) {
    ASSERT_TRUE(CreateShortcut(L"C:\\ｔｏｏｌｓ\\Velorin.exe", folder_.Path(), L"Velorin"));
    // The two lookups differ from the stored target in one respect each: here only ASCII letters
    // change case, which still matches. Below only the full-width folder name does, and that makes
    // it a different path.
    EXPECT_EQ(FindShortcut(L"C:\\ｔｏｏｌｓ\\VELORIN.EXE", folder_.Path()), folder_ / L"Velorin.lnk");
    EXPECT_EQ(FindShortcut(L"C:\\ＴＯＯＬＳ\\Velorin.exe", folder_.Path()), L"");
}

TEST_F(ShortcutUtils, DeletesOneMatchingShortcutPerCall) {
    const std::wstring target = L"C:\\Tools\\Velorin.exe";
    ASSERT_TRUE(CreateShortcut(target, folder_.Path(), L"first"));
    ASSERT_TRUE(CreateShortcut(target, folder_.Path(), L"second"));
    ASSERT_TRUE(CreateShortcut(L"C:\\Tools\\Other.exe", folder_.Path(), L"other"));
    WriteBytes(folder_ / L"damaged.lnk", "garbage");

    ASSERT_TRUE(DeleteShortcut(target, folder_.Path()));
    const std::wstring afterOne = testkit::ListNames(folder_.Path());
    // Which of the two matches goes first is left open, so either may remain. The damaged file and
    // the link to another program must survive in both cases.
    EXPECT_TRUE(afterOne == L"damaged.lnk|first.lnk|other.lnk" || afterOne == L"damaged.lnk|other.lnk|second.lnk")
        << testing::PrintToString(afterOne);
    ASSERT_TRUE(DeleteShortcut(L"C:\\TOOLS\\VELORIN.EXE", folder_.Path()));
    EXPECT_EQ(testkit::ListNames(folder_.Path()), L"damaged.lnk|other.lnk");
    // With no match left the call reports false and removes nothing.
    EXPECT_FALSE(DeleteShortcut(target, folder_.Path()));
    EXPECT_EQ(testkit::ListNames(folder_.Path()), L"damaged.lnk|other.lnk");
}

TEST_F(ShortcutUtils, FolderThatCannotBeListedRaises) {
    const std::wstring missing = folder_ / L"missing";
    // A damaged file is merely passed over, but a folder that cannot be listed raises, so an empty
    // result means the folder was searched.
    EXPECT_THROW(FindShortcut(L"C:\\Tools\\Velorin.exe", missing), plat::EDirectoryNotFound);
    EXPECT_THROW(DeleteShortcut(L"C:\\Tools\\Velorin.exe", missing), plat::EDirectoryNotFound);
    WriteBytes(folder_ / L"plain file", "x");
    // A path that names a file raises the same exception as a missing folder.
    EXPECT_THROW(FindShortcut(L"C:\\Tools\\Velorin.exe", folder_ / L"plain file"), plat::EDirectoryNotFound);

    // The listing refuses folder paths of 248 characters or more, existing or not.
    std::wstring deep = folder_.Path();
    while (deep.size() < 247) deep += L"\\x";
    // The loop adds two characters at a time and may overshoot: from 246 it reaches 248. Cutting
    // back to 247 makes the added "y" give exactly 248, the shortest length refused.
    deep.resize(247);
    EXPECT_THROW(FindShortcut(L"C:\\Tools\\Velorin.exe", deep + L"y"), plat::EPathTooLong);
    // Windows does not allow | in names, and this raises its own exception rather than the one for
    // a missing folder.
    EXPECT_THROW(FindShortcut(L"C:\\Tools\\Velorin.exe", folder_ / L"a|b"), plat::EInvalidPath);
}

// Non-ASCII paths go through the code page in Wine's shell links; the tests expect Japan's.
TEST(WineSession, AnsiCodePageIs932) {
    EXPECT_EQ(::GetACP(), 932u) << "Wine needs the ja_JP.UTF-8 locale (scripts/install-deps.sh makes it)";
}

TEST(SpecialFolder, StartupFolderIsTheUsersOwn) {
    plat::ComApartment com;
    wchar_t expected[MAX_PATH] = {};
    // The expected path comes straight from the shell, so no user's folder layout is written into
    // the test. The create flag lets the query succeed where the folder does not exist yet.
    ASSERT_HRESULT_SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, 0, expected));
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_STARTUP), expected);
    // A failed lookup comes back as an empty string, not an exception.
    EXPECT_EQ(GetSpecialFolderPath(0x7F), L"");  // no such CSIDL
}

}  // namespace
