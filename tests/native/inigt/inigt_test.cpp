/*
 * Drives TIniGT against an in-memory system and checks how it finds its file, names it and stores
 * values there. The directory setting and the file name together give the path, and Loaded fills
 * in an empty name from the executable at run time. Reads and writes then go to that path. Further
 * tests cover the fence property, which behaves differently in the design state, and the exception
 * raised by a refused write.
 */
#include "velorin/inigt/inigt.h"

#include "fake_ini_system.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

using enum TIniGTDefaultDir;
using enum TIniGTFence;

// GoogleTest builds a new fixture for each test, so files, warnings and paths changed in one test
// do not reach the next. Components are locals of the test body and are destroyed before the
// system they were built on.
class IniGTTest : public ::testing::Test {
protected:
    FakeIniSystem system;
};

// Sets the component up as Velorin's form does.
void LoadAsForm(TIniGT& ini, TIniGTDefaultDir dir, const std::string& name, TIniGTFence fence) {
    // Loaded comes last because it acts on what the setters left: a name still empty at that point
    // is replaced by one made from the executable.
    ini.SetDefaultDir(dir);
    ini.SetFileName(name);
    ini.SetFence(fence);
    ini.Loaded();
}

TEST_F(IniGTTest, PathResolutionTable) {
    struct Case {
        TIniGTDefaultDir dir;
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {ddApplication, "Velorin.ini", "C:\\Program Files\\X\\Velorin.ini"},
        {ddWindows, "Velorin.ini", "C:\\WINDOWS\\Velorin.ini"},
        {ddNone, "Velorin.ini", "Velorin.ini"},
        {ddApplication, "noext", "C:\\Program Files\\X\\noext"},
        // A name with a directory is used as it stands.
        {ddApplication, "D:\\conf\\a.ini", "D:\\conf\\a.ini"},
        {ddWindows, "D:\\conf\\a.ini", "D:\\conf\\a.ini"},
        {ddNone, "D:\\conf\\a.ini", "D:\\conf\\a.ini"},
        {ddApplication, "conf\\a.ini", "conf\\a.ini"},
        {ddWindows, "conf\\a.ini", "conf\\a.ini"},
        {ddNone, "conf\\a.ini", "conf\\a.ini"},
        {ddApplication, "C:a.ini", "C:a.ini"},
        {ddWindows, "C:a.ini", "C:a.ini"},
        {ddNone, "C:a.ini", "C:a.ini"},
        // 表 (0x95 0x5C) in a bare name is no directory.
        {ddApplication, "\x95\x5C.ini", "C:\\Program Files\\X\\\x95\x5C.ini"},
        {ddWindows, "\x95\x5C.ini", "C:\\WINDOWS\\\x95\x5C.ini"},
        // Empty: the bare directory, which names no file.
        {ddApplication, "", "C:\\Program Files\\X\\"},
        {ddWindows, "", "C:\\WINDOWS\\"},
        {ddNone, "", ""},
    };
    // A new component per row keeps the directory and name of one row from affecting the next.
    // Loaded is not called, so the empty names stay empty.
    for (const Case& c : cases) {
        TIniGT ini(system);
        ini.SetDefaultDir(c.dir);
        ini.SetFileName(c.name);
        EXPECT_EQ(ini.Path(), c.expected) << c.name << " dir " << static_cast<int>(c.dir);
        EXPECT_EQ(ini.FileName(), c.name);
    }
}

// The folder has five 0x5C bytes, but only three are separators; the other two are second bytes of
// characters. All five must survive in the resolved path.
TEST_F(IniGTTest, ExecutableFolderWithSecondByteBackslashStaysWhole) {
    // C:\表示\ソフト\scan.exe
    system.executablePath = "C:\\\x95\x5C\x8E\xA6\\\x83\x5C\x83\x74\x83\x67\\scan.exe";
    TIniGT ini(system);
    LoadAsForm(ini, ddApplication, "Velorin.ini", fnNone);
    EXPECT_EQ(ini.Path(), "C:\\\x95\x5C\x8E\xA6\\\x83\x5C\x83\x74\x83\x67\\Velorin.ini");
}

// FileName keeps the name as given and only Path changes. If a resolved path such as
// C:\WINDOWS\Velorin.ini replaced the stored name, it would count as a name with a directory and
// later changes of DefaultDir would have no effect.
TEST_F(IniGTTest, ChangingDefaultDirReResolvesTheSameName) {
    TIniGT ini(system);
    ini.SetFileName("Velorin.ini");
    EXPECT_EQ(ini.Path(), "C:\\Program Files\\X\\Velorin.ini");
    ini.SetDefaultDir(ddWindows);
    EXPECT_EQ(ini.Path(), "C:\\WINDOWS\\Velorin.ini");
    ini.SetDefaultDir(ddNone);
    EXPECT_EQ(ini.Path(), "Velorin.ini");
    ini.SetDefaultDir(ddApplication);
    EXPECT_EQ(ini.Path(), "C:\\Program Files\\X\\Velorin.ini");
    EXPECT_EQ(ini.FileName(), "Velorin.ini");
}

TEST_F(IniGTTest, ConstructionAndFormOrderGiveTheStoredName) {
    TIniGT ini(system);
    EXPECT_EQ(ini.DefaultDir(), ddApplication);
    EXPECT_EQ(ini.Fence(), fnNone);
    EXPECT_TRUE(ini.FenceUnassigned());
    // The path stays empty until a setter runs. Setting the directory to the value it already has
    // still resolves it, here with an empty name, which gives the bare directory.
    EXPECT_EQ(ini.Path(), "");
    ini.SetDefaultDir(ddApplication);
    EXPECT_EQ(ini.Path(), "C:\\Program Files\\X\\");
    ini.SetFileName("Velorin.ini");
    ini.SetFence(fnNone);
    // Assigning fnNone over fnNone changes no value but still counts as an assignment.
    EXPECT_FALSE(ini.FenceUnassigned());
    ini.Loaded();
    EXPECT_EQ(ini.FileName(), "Velorin.ini");
    EXPECT_EQ(ini.Path(), "C:\\Program Files\\X\\Velorin.ini");
    EXPECT_EQ(ini.Fence(), fnNone);
}

TEST_F(IniGTTest, LoadedGivesAnEmptyNameTheExecutablesName) {
    struct Case {
        TIniGTDefaultDir dir;
        std::string executable;
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {ddApplication, "C:\\Tools\\SCAN.EXE", "Scan.ini", "C:\\Tools\\Scan.ini"},
        {ddApplication, "C:\\Tools\\scan.exe", "Scan.ini", "C:\\Tools\\Scan.ini"},
        {ddWindows, "C:\\Tools\\scan.exe", "Scan.ini", "C:\\WINDOWS\\Scan.ini"},
        {ddApplication, "C:\\\x95\x5C\\1UP.EXE", "1up.ini", "C:\\\x95\x5C\\1up.ini"},
    };
    for (const Case& c : cases) {
        // Set before the component is built and loaded, since both the name and the ddApplication
        // directory come from it. The ddWindows row shows the two are independent: the name is
        // from the executable, the folder is not.
        system.executablePath = c.executable;
        TIniGT ini(system);
        LoadAsForm(ini, c.dir, "", fnNone);
        EXPECT_EQ(ini.FileName(), c.name) << c.executable;
        EXPECT_EQ(ini.Path(), c.path) << c.executable;
    }
}

TEST_F(IniGTTest, EmptyNameAfterLoadedIsNotReplaced) {
    TIniGT ini(system);
    LoadAsForm(ini, ddApplication, "Velorin.ini", fnNone);
    ini.SetFileName("");
    EXPECT_EQ(ini.Path(), "C:\\Program Files\\X\\");
    // The path now names only a directory and the fake holds no such file, so the read finds
    // nothing and returns the default.
    EXPECT_EQ(ini.ReadInteger("COMPORT", "PortNo", 1), 1);
}

// Three components separate the conditions: design state with no fence assigned, design state with
// fnNone assigned, and run time with none assigned. Only the first shows fnVer11Mode, and it still
// reports the fence as unassigned.
TEST_F(IniGTTest, LoadedInDesignStateLeavesTheNameAndShowsVer11ModeForAnUnassignedFence) {
    TIniGT ini(system);
    ini.SetDesigning(true);
    ini.SetFileName("");
    ini.Loaded();
    EXPECT_EQ(ini.FileName(), "");
    EXPECT_EQ(ini.Fence(), fnVer11Mode);
    EXPECT_TRUE(ini.FenceUnassigned());
    EXPECT_TRUE(system.warnings.empty());

    TIniGT stored(system);
    stored.SetDesigning(true);
    stored.SetFence(fnNone);
    stored.Loaded();
    EXPECT_EQ(stored.Fence(), fnNone);

    TIniGT runTime(system);
    runTime.Loaded();
    EXPECT_EQ(runTime.Fence(), fnNone);
}

TEST_F(IniGTTest, FenceWarnsOnlyInDesignStateWhenLeavingVer11Mode) {
    TIniGT ini(system);
    ini.SetDesigning(true);
    ini.Loaded();  // fnVer11Mode
    ini.SetFence(fnVer11Mode);  // same value: no box, but assigned now
    EXPECT_TRUE(system.warnings.empty());
    EXPECT_FALSE(ini.FenceUnassigned());
    ini.SetFence(fnDoubleQuote);
    // ASSERT rather than EXPECT, because the next line indexes the first warning and must not run
    // on an empty list.
    ASSERT_EQ(system.warnings.size(), 1u);
    EXPECT_EQ(system.warnings[0], kFenceWarning);
    EXPECT_EQ(ini.Fence(), fnDoubleQuote);
    ini.SetFence(fnParenthesis);  // not leaving fnVer11Mode
    EXPECT_EQ(system.warnings.size(), 1u);

    TIniGT runTime(system);
    // Leaves fnVer11Mode twice, once for fnDoubleQuote and once for fnNone. Outside the design
    // state neither adds a box, so the count stays at the one from the first component, which
    // shares this system.
    for (TIniGTFence fence : {fnVer11Mode, fnDoubleQuote, fnVer11Mode, fnNone}) runTime.SetFence(fence);
    EXPECT_EQ(runTime.Fence(), fnNone);
    EXPECT_EQ(system.warnings.size(), 1u);
}

TEST_F(IniGTTest, ValuesGoToTheResolvedPathInTheirTextForms) {
    TIniGT ini(system);
    LoadAsForm(ini, ddApplication, "Velorin.ini", fnDoubleQuote);
    ini.WriteInteger("COMPORT", "PortNo", -12);
    ini.WriteBool("RX_DATA", "Add_CR", true);
    ini.WriteBool("RX_DATA", "Add_LF", false);
    ini.WriteInteger("Odd Section ", " key", 5);  // passed on untouched
    // The stored text carries no quotes although the fence is fnDoubleQuote. A missing file,
    // section or key makes at() throw, which fails the test.
    const auto& file = system.files.at("C:\\Program Files\\X\\Velorin.ini");
    EXPECT_EQ(file.at("COMPORT").at("PortNo"), "-12");
    EXPECT_EQ(file.at("RX_DATA").at("Add_CR"), "1");
    EXPECT_EQ(file.at("RX_DATA").at("Add_LF"), "0");
    EXPECT_EQ(file.at("Odd Section ").at(" key"), "5");

    // The defaults differ from the stored values, so these reads pass only if the text was found
    // and converted.
    EXPECT_EQ(ini.ReadInteger("COMPORT", "PortNo", 1), -12);
    EXPECT_TRUE(ini.ReadBool("RX_DATA", "Add_CR", false));
    EXPECT_FALSE(ini.ReadBool("RX_DATA", "Add_LF", true));
    EXPECT_EQ(ini.ReadInteger("COMPORT", "Missing", 9600), 9600);
    EXPECT_EQ(ini.ReadInteger("Missing", "PortNo", 1), 1);
    EXPECT_EQ(ini.ReadInteger("comport", "PortNo", 1), 1);  // the fake is case-sensitive: names are not changed
}

TEST_F(IniGTTest, RefusedWriteRaisesWithTheResolvedPath) {
    TIniGT ini(system);
    LoadAsForm(ini, ddApplication, "Velorin.ini", fnNone);
    // Has to equal the resolved path exactly, since the fake looks it up as a plain string.
    system.readOnly.insert("C:\\Program Files\\X\\Velorin.ini");
    try {
        ini.WriteInteger("COMPORT", "PortNo", 3);
        FAIL() << "no exception";
    } catch (const EIniFileException& error) {
        // The angle brackets are added by the fake's PathForMessage, which shows that the message
        // uses that form of the path and not the raw one.
        EXPECT_STREQ(error.what(), "<C:\\Program Files\\X\\Velorin.ini> に書き込めません");
    }
    EXPECT_THROW(ini.WriteBool("RX_DATA", "Add_CR", true), plat::Exception);
    // The fake refuses before it touches its maps, so neither attempt leaves an empty file or
    // section behind.
    EXPECT_TRUE(system.files.empty());
}

}  // namespace
}  // namespace velorin
