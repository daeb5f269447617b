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
}  // namespace velorin
