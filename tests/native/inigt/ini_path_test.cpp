#include "velorin/inigt/ini_path.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

// 表 is 0x95 0x5C and ソ is 0x83 0x5C in code page 932: their second byte is a backslash.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

TEST(IniPath, DirectoryAndNameSplitAtTheLastRealSeparator) {
    struct Case {
        std::string path;
        std::string directory;
        std::string name;
    };
    const Case cases[] = {
        {"C:\\Program Files\\X\\Velorin.exe", "C:\\Program Files\\X\\", "Velorin.exe"},
        {"conf\\a.ini", "conf\\", "a.ini"},
        {"C:a.ini", "C:", "a.ini"},
        {"a.ini", "", "a.ini"},
        {"", "", ""},
        {"C:\\dir\\", "C:\\dir\\", ""},
        {"C:\\" + kHyo + "\\app.exe", "C:\\" + kHyo + "\\", "app.exe"},
        {"C:\\" + kHyo + kSo + "\\app.exe", "C:\\" + kHyo + kSo + "\\", "app.exe"},
        {"C:\\x\\" + kHyo + ".exe", "C:\\x\\", kHyo + ".exe"},
        {"C:\\x\\" + kSo, "C:\\x\\", kSo},  // ends on a second byte
        {"C:\\x\\\x95", "C:\\x\\", "\x95"},      // a lead byte with nothing after it
        {"D:\\conf\\" + kHyo + ":s", "D:\\conf\\" + kHyo + ":", "s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.directory) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    }
}

TEST(IniPath, ChangeFileExtReplacesOnlyTheLastExtensionOfTheName) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"SCAN.EXE", "SCAN.INI"},
        {"a.b.exe", "a.b.INI"},
        {"noext", "noext.INI"},
        {"dir.d\\noext", "dir.d\\noext.INI"},
        {"C:.d", "C:.INI"},
        {".hidden", ".INI"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChangeFileExt(c.path, ".INI"), c.expected) << c.path;
}

TEST(IniPath, DefaultNameLowersAsciiCapitalsAndRaisesTheFirstLetter) {
    struct Case {
        std::string executable;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\X\\SCAN.EXE", "Scan.ini"},
        {"C:\\X\\scan.exe", "Scan.ini"},
        {"C:\\X\\Velorin.exe", "Velorin.ini"},
        {"C:\\X\\MyApp", "Myapp.ini"},
        {"C:\\X\\9LIVES.EXE", "9lives.ini"},
        {"C:\\" + kHyo + "\\TOOL.EXE", "Tool.ini"},
        {"C:\\X\\" + kHyo + "ABC.EXE", kHyo + "abc.ini"},
        {"C:\\X\\_Z.EXE", "_z.ini"},
        // Byte by byte: the second byte of ア (0x83 0x41) is an ASCII capital and is lowered too,
        // as it always was, so a file named that way before is still found.
        {"C:\\X\\\x83\x41.EXE", "\x83\x61.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultIniName(c.executable), c.expected) << c.executable;
}

}  // namespace
// Under the Program Files folders or the Windows folder a virtualized write lands in the user's
// VirtualStore: the message names that file. Elsewhere the path is the one written.
TEST(IniPath, VirtualStorePathOnlyForTheVirtualizedFolders) {
    const std::vector<std::string> folders{"C:\\Program Files (x86)", "C:\\Program Files\\", "C:\\Windows"};
    const std::string local = "C:\\Users\\shop\\AppData\\Local";
    struct Case {
        const char* path;
        const char* stored;  // nullptr: not virtualized
    };
    const Case cases[] = {
        {"C:\\Program Files (x86)\\Velorin\\Velorin.ini",
         "C:\\Users\\shop\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Velorin\\Velorin.ini"},
        {"c:\\PROGRAM FILES\\V\\Velorin.ini", "C:\\Users\\shop\\AppData\\Local\\VirtualStore\\PROGRAM FILES\\V\\Velorin.ini"},
        {"C:\\Windows\\Velorin.ini", "C:\\Users\\shop\\AppData\\Local\\VirtualStore\\Windows\\Velorin.ini"},
        {"C:\\Program Files2\\V\\Velorin.ini", nullptr},  // a whole part only
        {"C:\\Program Files", nullptr},
        {"C:\\Velorin\\Velorin.ini", nullptr},
        {"D:\\Program Files (x86)\\V\\Velorin.ini", nullptr},
        {"\\\\server\\share\\Velorin.ini", nullptr},
        {"Velorin.ini", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> stored = VirtualStorePath(c.path, local, folders);
        if (c.stored) {
            EXPECT_EQ(stored, std::optional<std::string>(c.stored));
        } else {
            EXPECT_EQ(stored, std::nullopt);
        }
    }
    EXPECT_EQ(VirtualStorePath("C:\\Windows\\x.ini", "", folders), std::nullopt);
}

}  // namespace velorin
