// Velorin.ini through its one table of keys: the defaults of a missing file, values out of range
// read as their key's default, a round trip that keeps every value, the text a save writes, and
// a save that writes what Velorin changed and keeps what a person edited meanwhile.

#include "velorin/app/window/velorin_settings.h"

#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velorin {
namespace {

// The settings files as texts, read and written by the private-profile functions' rules:
// sections and keys found whatever their letter case, values without surrounding blanks and
// without one pair of surrounding quotes; a write
// replaces a key's value in its line, adds a new key after its section's last line and a new
// section at the end of the file, so a new file gets its sections and keys in the order written.
// Blank lines between sections are the system's own (tests/win/inigt reads lines, not blanks):
// this one writes none.
class ProfileTextSystem final : public IniSystem {
public:
    std::map<std::string, std::string> files;  // path -> text, lines ending in CR LF
    std::set<std::string> readOnly;

    std::string ExecutablePath() override { return "C:\\Velorin\\Velorin.exe"; }
    std::string WindowsDirectory() override { return "C:\\WINDOWS"; }

    // Whole sections too, when asked for (a section's lines with blanks around keys and values
    // taken off, quotes kept, as the profile functions give them); the reads of single keys are
    // counted.
    bool sections = false;
    int keysRead = 0;
    std::optional<std::vector<std::string>> ReadProfileSection(const std::string& path,
                                                               const std::string& section) override {
        if (!sections) return std::nullopt;
        std::vector<std::string> result;
        const auto file = files.find(path);
        if (file == files.end()) return result;
        const std::vector<std::string> lines = Lines(file->second);
        const std::optional<std::size_t> start = FindSection(lines, section);
        for (std::size_t i = start ? *start + 1 : lines.size(); i < lines.size() && !lines[i].starts_with("["); ++i) {
            const std::size_t equals = lines[i].find('=');
            if (equals != std::string::npos) {
                result.push_back(Trim(lines[i].substr(0, equals)) + "=" + Trim(lines[i].substr(equals + 1)));
            }
        }
        return result;
    }

    std::string ReadProfileText(const std::string& path, const std::string& section, const std::string& key) override {
        ++keysRead;
        const auto file = files.find(path);
        if (file == files.end()) return {};
        const std::vector<std::string> lines = Lines(file->second);
        const std::optional<std::size_t> line = FindKey(lines, section, key);
        if (!line) return {};
        std::string value = Trim(lines[*line].substr(lines[*line].find('=') + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }

    bool WriteProfileText(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& value) override {
        if (readOnly.count(path) != 0) return false;
        std::vector<std::string> lines = Lines(files[path]);
        const std::string line = key + "=" + value;
        if (const std::optional<std::size_t> found = FindKey(lines, section, key)) {
            lines[*found] = line;
        } else if (const std::optional<std::size_t> start = FindSection(lines, section)) {
            std::size_t end = *start + 1;
            while (end < lines.size() && !lines[end].starts_with("[")) ++end;
            while (end > *start + 1 && Trim(lines[end - 1]).empty()) --end;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), line);
        } else {
            lines.push_back("[" + section + "]");
            lines.push_back(line);
        }
        std::string text;
        for (const std::string& each : lines) text += each + "\r\n";
        files[path] = text;
        return true;
    }

    bool EraseProfileKey(const std::string& path, const std::string& section, const std::string& key) override {
        if (readOnly.count(path) != 0) return false;
        std::vector<std::string> lines = Lines(files[path]);
        if (const std::optional<std::size_t> found = FindKey(lines, section, key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*found));
        }
        std::string text;
        for (const std::string& each : lines) text += each + "\r\n";
        files[path] = text;
        return true;
    }

    std::string PathForMessage(const std::string& path) override { return path; }
    void ShowWarning(std::string_view) override {}

private:
    static std::string Trim(std::string_view text) {
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos) return {};
        return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (line.ends_with('\r')) line.pop_back();
            lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
    static std::optional<std::size_t> FindSection(const std::vector<std::string>& lines, const std::string& section) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string line = Trim(lines[i]);
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
                plat::EqualIgnoringAsciiCase(std::string_view(line).substr(1, line.size() - 2), section)) {
                return i;
            }
        }
        return std::nullopt;
    }
    static std::optional<std::size_t> FindKey(const std::vector<std::string>& lines, const std::string& section,
                                              const std::string& key) {
        const std::optional<std::size_t> start = FindSection(lines, section);
        if (!start) return std::nullopt;
        for (std::size_t i = *start + 1; i < lines.size() && !lines[i].starts_with("["); ++i) {
            const std::size_t equals = lines[i].find('=');
            if (equals != std::string::npos && plat::EqualIgnoringAsciiCase(Trim(lines[i].substr(0, equals)), key)) {
                return i;
            }
        }
        return std::nullopt;
    }
};

constexpr const char* kPath = "C:\\Velorin\\Velorin.ini";

class VelorinSettingsTest : public ::testing::Test {
protected:
    VelorinSettingsTest() {
        // As the window's layout sets IniGT1 up.
        ini.SetDefaultDir(TIniGTDefaultDir::ddApplication);
        ini.SetFileName("Velorin.ini");
        ini.SetFence(TIniGTFence::fnNone);
        ini.Loaded();
    }
    TVelorinSettings LoadFrom(const std::string& text) {
        system.files[kPath] = text;
        return LoadVelorinSettings(ini);
    }
    // A new file: every value that is not the default is a change, every default fills a key in.
    std::string SavedText(const TVelorinSettings& settings) {
        system.files.erase(kPath);
        TVelorinSettings known;
        SaveChangedSettings(ini, known, settings);
        EXPECT_EQ(known, settings);
        return system.files[kPath];
    }

    ProfileTextSystem system;
    TIniGT ini{system};
};

// Every value other than its default.
TVelorinSettings OtherThanDefaults() {
    TVelorinSettings s;
    s.PortNo = 7;
    s.BitRate = 4800;
    s.CharSize = 7;
    s.ParityBit = cpbEven;
    s.StopBit = csb1p5;
    s.FlowControl = cfcRtsCts;
    s.FollowReader = true;
    s.Reader = {"USB\\VID_0C2E&PID_0B61&REV_0100", "USB Serial Device"};
    s.AddLF = true;
    s.AddCR = true;
    s.ScanGapMs = 0;
    s.Notation = false;
    s.Encoding = TScanEncoding::seUtf8;
    s.Shaping.Prefix = "{HOME}";
    s.Shaping.Suffix = "{F8}";
    s.Method = TTypingMethod::tmSystemInput;
    s.HoldModifiers = true;
    s.Journal = {true, "D:\\logs", 7};
    return s;
}

TEST_F(VelorinSettingsTest, AMissingFileReadsAsTheDefaultsAndTheFirstSaveWritesEveryKey) {
    const TVelorinSettings read = LoadVelorinSettings(ini);
    EXPECT_EQ(read.PortNo, 1);  // not the layout's 3
    EXPECT_EQ(read.BitRate, 9600);
    EXPECT_EQ(read.CharSize, 8);
    EXPECT_EQ(read.ParityBit, cpbNone);
    EXPECT_EQ(read.StopBit, csb1);
    EXPECT_EQ(read.FlowControl, cfcNone);
    EXPECT_FALSE(read.FollowReader);
    EXPECT_FALSE(read.Reader.Known());
    EXPECT_FALSE(read.AddLF);
    EXPECT_FALSE(read.AddCR);
    EXPECT_EQ(read.ScanGapMs, 50);
    EXPECT_TRUE(read.Notation);
    EXPECT_EQ(read.Method, TTypingMethod::tmPostedMessages);
    EXPECT_FALSE(read.HoldModifiers);
    EXPECT_FALSE(read.Journal.On);
    EXPECT_EQ(read.Journal.Folder, "");
    EXPECT_EQ(read.Journal.Days, 31);
    EXPECT_EQ(read, TVelorinSettings{});
    EXPECT_EQ(LoadFrom("[COMPORT]\r\n[RX_DATA]\r\n[OUTPUT]\r\n[LOG]\r\n"), read) << "empty sections";

    EXPECT_EQ(SavedText(read),
              "[COMPORT]\r\nPortNo=1\r\nBitRate=9600\r\nCharSize=8\r\nParityBit=0\r\nStopBit=0\r\nFlowControl=5\r\n"
              "FollowReader=0\r\nReaderHardwareId=\r\nReaderDescription=\r\n"
              "[RX_DATA]\r\nAdd_LF=0\r\nAdd_CR=0\r\nScanGap=50\r\nNotation=1\r\nEncoding=0\r\nPrefix=\r\nSuffix=\r\n"
              "[OUTPUT]\r\nMethod=0\r\nHoldModifiers=0\r\n"
              "[LOG]\r\nJournal=0\r\nJournalFolder=\r\nJournalDays=31\r\n");
}

TEST_F(VelorinSettingsTest, AValueAKeyDoesNotTakeReadsAsItsDefault) {
    using Check = std::function<bool(const TVelorinSettings&)>;
    struct Case {
        std::string file;
        Check read;
    };
    const Case cases[] = {
        {"[COMPORT]\r\nPortNo=COM5\r\n", [](const auto& s) { return s.PortNo == 1; }},
        {"[COMPORT]\r\nPortNo=\r\n", [](const auto& s) { return s.PortNo == 1; }},
        {"[COMPORT]\r\nBitRate=19200\r\n", [](const auto& s) { return s.BitRate == 19200; }},  // no range
        {"[COMPORT]\r\nBitRate=９６\r\n", [](const auto& s) { return s.BitRate == 9600; }},
        {"[COMPORT]\r\nCharSize=99999999999\r\n", [](const auto& s) { return s.CharSize == 8; }},
        {"[COMPORT]\r\nParityBit=7\r\n", [](const auto& s) { return s.ParityBit == 7; }},  // kept, written back
        {"[COMPORT]\r\nParityBit=258\r\n", [](const auto& s) { return s.ParityBit == cpbEven; }},
        {"[COMPORT]\r\nStopBit=-1\r\n", [](const auto& s) { return s.StopBit == 0xFF; }},
        {"[COMPORT]\r\nFlowControl=x\r\n", [](const auto& s) { return s.FlowControl == cfcNone; }},
        {"[COMPORT]\r\nFollowReader=2\r\n", [](const auto& s) { return !s.FollowReader; }},
        {"[COMPORT]\r\nFollowReader=1\r\n", [](const auto& s) { return s.FollowReader; }},
        {"[COMPORT]\r\nReaderHardwareId=no backslash\r\nReaderDescription=USB Serial Device\r\n",
         [](const auto& s) { return !s.Reader.Known() && s.Reader.Description.empty(); }},
        {"[COMPORT]\r\nReaderDescription=USB Serial Device\r\n",
         [](const auto& s) { return !s.Reader.Known() && s.Reader.Description.empty(); }},
        {"[RX_DATA]\r\nAdd_CR=2\r\n", [](const auto& s) { return s.AddCR && !s.AddLF; }},
        {"[RX_DATA]\r\nAdd_LF=-1\r\n", [](const auto& s) { return s.AddLF; }},
        {"[RX_DATA]\r\nAdd_LF=yes\r\n", [](const auto& s) { return !s.AddLF; }},
        {"[RX_DATA]\r\nScanGap=1001\r\n", [](const auto& s) { return s.ScanGapMs == 50; }},
        {"[RX_DATA]\r\nScanGap=-1\r\n", [](const auto& s) { return s.ScanGapMs == 50; }},
        {"[RX_DATA]\r\nScanGap=1000\r\n", [](const auto& s) { return s.ScanGapMs == 1000; }},
        {"[RX_DATA]\r\nScanGap=0\r\n", [](const auto& s) { return s.ScanGapMs == 0; }},
        {"[RX_DATA]\r\nNotation=0\r\n", [](const auto& s) { return !s.Notation; }},
        {"[RX_DATA]\r\nNotation=off\r\n", [](const auto& s) { return s.Notation; }},
        {"[RX_DATA]\r\nEncoding=2\r\n", [](const auto& s) { return s.Encoding == TScanEncoding::seAutomatic; }},
        {"[RX_DATA]\r\nEncoding=3\r\n", [](const auto& s) { return s.Encoding == TScanEncoding::seShiftJis; }},
        {"[RX_DATA]\r\nEncoding=utf8\r\n", [](const auto& s) { return s.Encoding == TScanEncoding::seShiftJis; }},
        {"[OUTPUT]\r\nMethod=2\r\n", [](const auto& s) { return s.Method == TTypingMethod::tmPostedMessages; }},
        {"[OUTPUT]\r\nMethod=1\r\n", [](const auto& s) { return s.Method == TTypingMethod::tmSystemInput; }},
        {"[OUTPUT]\r\nHoldModifiers=2\r\n", [](const auto& s) { return !s.HoldModifiers; }},
        {"[LOG]\r\nJournal=2\r\n", [](const auto& s) { return !s.Journal.On; }},
        {"[LOG]\r\nJournalDays=0\r\n", [](const auto& s) { return s.Journal.Days == 31; }},
        {"[LOG]\r\nJournalDays=3651\r\n", [](const auto& s) { return s.Journal.Days == 31; }},
        {"[LOG]\r\nJournalDays=3650\r\n", [](const auto& s) { return s.Journal.Days == 3650; }},
        // A key in another section is not this one's.
        {"[RX_DATA]\r\nPortNo=5\r\n[COMPORT]\r\nScanGap=0\r\n",
         [](const auto& s) { return s.PortNo == 1 && s.ScanGapMs == 50; }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.read(LoadFrom(c.file))) << c.file;
}

TEST_F(VelorinSettingsTest, ASaveAndALoadKeepEveryValue) {
    // Texts the profile functions would cut: blanks at an end, quotes around them.
    TVelorinSettings texts = OtherThanDefaults();
    texts.Shaping.Prefix = "'{HOME}'";
    texts.Shaping.Suffix = " ";
    texts.Journal.Folder = "\"D:\\logs\"";
    const TVelorinSettings values[] = {TVelorinSettings{}, OtherThanDefaults(), texts};
    for (const TVelorinSettings& settings : values) {
        SavedText(settings);
        EXPECT_EQ(LoadVelorinSettings(ini), settings) << system.files[kPath];
    }
    // Over an existing file every value changed is replaced.
    TVelorinSettings known = OtherThanDefaults();
    SaveChangedSettings(ini, known, TVelorinSettings{});
    EXPECT_EQ(LoadVelorinSettings(ini), TVelorinSettings{}) << system.files[kPath];
}

// What a person edited while Velorin ran stays, whatever it says; what Velorin changed is
// written, in its place; a key nobody has is filled in with its default; a key a person removed
// stays removed. Nothing changed and nothing missing: not a byte written.
TEST_F(VelorinSettingsTest, ASaveWritesWhatVelorinChangedAndKeepsWhatAPersonEdited) {
    const std::string atStart =
        "; set up by the shop's IT\r\n"
        "[COMPORT]\r\nPortNo=5\r\nBitRate=4800\r\n"
        "[RX_DATA]\r\nAdd_CR=2\r\nScanGap=300\r\n"
        "[NOTES]\r\nCounter=12\r\n";
    TVelorinSettings known = LoadFrom(atStart);
    // Meanwhile a person edits the file: another bit rate, the scan gap removed, a journal folder
    // and a number of days out of range, the [NOTES] counter moved on.
    system.files[kPath] =
        "; set up by the shop's IT\r\n"
        "[COMPORT]\r\nPortNo=5\r\nBitRate=2400\r\n"
        "[RX_DATA]\r\nAdd_CR=2\r\n"
        "[NOTES]\r\nCounter=13\r\n"
        "[LOG]\r\nJournalFolder=D:\\shop\r\nJournalDays=99999\r\n";
    // ...while Velorin follows its reader to COM7 and the details page turns the journal on.
    TVelorinSettings now = known;
    now.PortNo = 7;
    now.Journal.On = true;
    SaveChangedSettings(ini, known, now);
    EXPECT_EQ(known, now);
    EXPECT_EQ(system.files[kPath],
              "; set up by the shop's IT\r\n"
              "[COMPORT]\r\nPortNo=7\r\nBitRate=2400\r\nCharSize=8\r\nParityBit=0\r\nStopBit=0\r\n"
              "FlowControl=5\r\nFollowReader=0\r\nReaderHardwareId=\r\nReaderDescription=\r\n"
              "[RX_DATA]\r\nAdd_CR=2\r\nAdd_LF=0\r\nNotation=1\r\nEncoding=0\r\nPrefix=\r\nSuffix=\r\n"
              "[NOTES]\r\nCounter=13\r\n"
              "[LOG]\r\nJournalFolder=D:\\shop\r\nJournalDays=99999\r\nJournal=1\r\n"
              "[OUTPUT]\r\nMethod=0\r\nHoldModifiers=0\r\n")
        << "the removed ScanGap=300 stays removed (Velorin's 300 is no default), the rest as edited";

    // Saved again with nothing changed: the file is left alone, the person's edits included.
    system.files[kPath] += "; a comment added later\r\n";
    const std::string before = system.files[kPath];
    SaveChangedSettings(ini, known, now);
    EXPECT_EQ(system.files[kPath], before);
    // A value changed back to what the file had at start is a change too.
    now.PortNo = 5;
    SaveChangedSettings(ini, known, now);
    EXPECT_NE(system.files[kPath].find("[COMPORT]\r\nPortNo=5\r\n"), std::string::npos) << system.files[kPath];
}

TEST_F(VelorinSettingsTest, TheSavedFileHoldsTheSectionsAndKeysInOrderInTheirForms) {
    EXPECT_EQ(SavedText(OtherThanDefaults()),
              "[COMPORT]\r\nPortNo=7\r\nBitRate=4800\r\nCharSize=7\r\nParityBit=2\r\nStopBit=1\r\nFlowControl=0\r\n"
              "FollowReader=1\r\nReaderHardwareId=USB\\VID_0C2E&PID_0B61&REV_0100\r\n"
              "ReaderDescription=USB Serial Device\r\n"
              "[RX_DATA]\r\nAdd_LF=1\r\nAdd_CR=1\r\nScanGap=0\r\nNotation=0\r\nEncoding=1\r\n"
              "Prefix={HOME}\r\nSuffix={F8}\r\n"
              "[OUTPUT]\r\nMethod=1\r\nHoldModifiers=1\r\n"
              "[LOG]\r\nJournal=1\r\nJournalFolder=D:\\logs\r\nJournalDays=7\r\n");

    // Values as the file had them: a Boolean as 1, an enumeration's value outside it as it was.
    const std::string file = "[RX_DATA]\r\nAdd_CR=2\r\n[COMPORT]\r\nParityBit=7\r\nFlowControl=-1\r\n";
    const std::string saved = SavedText(LoadFrom(file));
    for (const char* line : {"\r\nAdd_CR=1\r\n", "\r\nParityBit=7\r\n", "\r\nFlowControl=255\r\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    }

    // A file set up by hand keeps its comments, its own sections and its order; missing keys join
    // their sections.
    system.files[kPath] =
        "; set up by the shop's IT\r\n"
        "[COMPORT]\r\nPortNo=5\r\nBitRate=4800\r\n"
        "[NOTES]\r\nCounter=12\r\n";
    TVelorinSettings known = LoadVelorinSettings(ini);
    SaveChangedSettings(ini, known, TVelorinSettings(known));
    EXPECT_EQ(system.files[kPath],
              "; set up by the shop's IT\r\n"
              "[COMPORT]\r\nPortNo=5\r\nBitRate=4800\r\nCharSize=8\r\nParityBit=0\r\nStopBit=0\r\nFlowControl=5\r\n"
              "FollowReader=0\r\nReaderHardwareId=\r\nReaderDescription=\r\n"
              "[NOTES]\r\nCounter=12\r\n"
              "[RX_DATA]\r\nAdd_LF=0\r\nAdd_CR=0\r\nScanGap=50\r\nNotation=1\r\nEncoding=0\r\nPrefix=\r\nSuffix=\r\n"
              "[OUTPUT]\r\nMethod=0\r\nHoldModifiers=0\r\n"
              "[LOG]\r\nJournal=0\r\nJournalFolder=\r\nJournalDays=31\r\n");
}

// The rules of [REPLACE] are numbered pairs read from 1 up to the first number with neither key; a
// rule past such a gap is noted (its start-up box line), not silently dropped. A save that did not
// change them leaves the section as the person wrote it.
TEST_F(VelorinSettingsTest, ReplaceRulesAreReadInNumberOrderUpToAGapAndUnchangedNotWritten) {
    struct Case {
        const char* name;
        std::string section;
        std::vector<TReplaceRuleText> rules;
        int ruleAfterGap;
    };
    const Case cases[] = {
        {"none", "", {}, 0},
        {"two, keys in any order and case", "type2={TAB 2}\r\nFind1=<1D>\r\nType1={TAB}\r\nFIND2=]C1\r\n",
         {{"<1D>", "{TAB}"}, {"]C1", "{TAB 2}"}}, 0},
        {"an empty Type removes", "Find1=<1D>\r\nType1=\r\n", {{"<1D>", ""}}, 0},
        {"a Type alone is a rule with nothing to find", "Type1={TAB}\r\n", {{"", "{TAB}"}}, 0},
        {"rule 2 deleted: 3 is told of", "Find1=A\r\nType1=B\r\nFind3=C\r\nType3=D\r\n", {{"A", "B"}}, 3},
        {"a wider gap ends the rules", "Find1=A\r\nType1=B\r\nFind4=C\r\n", {{"A", "B"}}, 0},
        {"no rule 1", "Find2=C\r\nType2=D\r\n", {}, 2},
        {"quoted, blanks and the first of two", "Find1 = \" A\"\r\nType1='{TAB}'\r\nFind1=X\r\nType2=  B \r\n",
         {{" A", "{TAB}"}, {"", "B"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "[REPLACE]\r\n" + c.section;
        // Read key by key, and from one read of the section: the same rules.
        system.sections = true;
        EXPECT_EQ(LoadFrom(file).Shaping.Rules, c.rules) << "from the section";
        system.sections = false;
        const TVelorinSettings read = LoadFrom(file);
        EXPECT_EQ(read.Shaping.Rules, c.rules);
        EXPECT_EQ(read.Shaping.RuleAfterGap, c.ruleAfterGap);
        TVelorinSettings known = read;
        SaveChangedSettings(ini, known, read);
        EXPECT_TRUE(system.files[kPath].starts_with(file + "[COMPORT]")) << system.files[kPath];
    }
}

// A thousand rules are one read of their section, not two reads a rule: on Windows each read
// parses the whole file again.
TEST_F(VelorinSettingsTest, ManyRulesAreReadWithOneReadOfTheirSection) {
    std::string file = "[REPLACE]\r\n";
    for (int n = 1; n <= 1000; ++n) file += "Find" + std::to_string(n) + "=A" + std::to_string(n) + "\r\nType" + std::to_string(n) + "=x\r\n";
    system.sections = true;
    system.keysRead = 0;
    const TVelorinSettings read = LoadFrom(file);
    ASSERT_EQ(read.Shaping.Rules.size(), 1000u);
    EXPECT_EQ(read.Shaping.Rules.back(), (TReplaceRuleText{"A1000", "x"}));
    EXPECT_LT(system.keysRead, 50) << "the rules were read key by key";
}

// Rules changed (on the details page) are written as Find1/Type1 up; every number after them the
// file holds, past a gap too, is removed, so the file reads back as the rules saved; comments and
// other keys stay where they are.
TEST_F(VelorinSettingsTest, ChangedReplaceRulesAreWrittenWholeAndTheNumbersAfterThemRemoved) {
    struct Case {
        const char* name;
        std::string section;
        std::vector<TReplaceRuleText> now;
        std::string written;
    };
    const Case cases[] = {
        {"a first rule", "", {{"<1D>", "{TAB}"}}, "Find1=<1D>\r\nType1={TAB}\r\n"},
        {"fewer, a gap and a rule past it removed", "Find1=A\r\nType1=B\r\nFind2=C\r\nType2=D\r\nFind4=E\r\n",
         {{"C", "D"}}, "Find1=C\r\nType1=D\r\n"},
        {"reordered, an empty Type kept, a blank find quoted", "Find1=A\r\nType1=B\r\n",
         {{" x", ""}, {"A", "B"}}, "Find1=\" x\"\r\nType1=\r\nFind2=A\r\nType2=B\r\n"},
        {"none left", "Find1=A\r\nType1=B\r\nFind3=C\r\nType3=D\r\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVelorinSettings known = LoadFrom("; shop notes\r\n[REPLACE]\r\n" + c.section + "[OTHER]\r\nKey=1\r\n");
        TVelorinSettings now = known;
        now.Shaping.Rules = c.now;
        SaveChangedSettings(ini, known, now);
        EXPECT_EQ(known.Shaping.Rules, c.now);
        const std::string& file = system.files[kPath];
        EXPECT_TRUE(file.starts_with("; shop notes\r\n[REPLACE]\r\n" + c.written + "[OTHER]\r\nKey=1\r\n")) << file;
        const TVelorinSettings back = LoadVelorinSettings(ini);
        EXPECT_EQ(back.Shaping.Rules, c.now);
        EXPECT_EQ(back.Shaping.RuleAfterGap, 0);
    }
}

TEST_F(VelorinSettingsTest, EachKeyIsInTheTableOnceAndARefusedWriteStopsTheSave) {
    std::set<std::pair<std::string, std::string>> keys;
    for (const TSettingKey& key : SettingKeys()) {
        EXPECT_TRUE(keys.emplace(key.Section, key.Key).second) << key.Section << " " << key.Key;
    }
    EXPECT_EQ(keys.size(), 21u);

    system.readOnly.insert(kPath);
    TVelorinSettings known;
    EXPECT_THROW(SaveChangedSettings(ini, known, OtherThanDefaults()), EIniFileException);
    EXPECT_EQ(system.files.count(kPath), 0u);
    EXPECT_EQ(known, TVelorinSettings{}) << "nothing written, everything still to write";
    EXPECT_THROW(SaveReaderIdentity(ini, OtherThanDefaults().Reader), EIniFileException);
}

// The reader's device, written the moment it is learnt: its two keys and nothing else, so values
// in use but not yet saved (the port, a check box) are not written behind the person's back.
TEST_F(VelorinSettingsTest, TheReaderIdentityAloneIsWrittenWhenLearnt) {
    system.files[kPath] = "[COMPORT]\r\nPortNo=5\r\nReaderHardwareId=OLD\\ID\r\n[RX_DATA]\r\nAdd_CR=1\r\n";
    SaveReaderIdentity(ini, OtherThanDefaults().Reader);
    EXPECT_EQ(system.files[kPath],
              "[COMPORT]\r\nPortNo=5\r\nReaderHardwareId=USB\\VID_0C2E&PID_0B61&REV_0100\r\n"
              "ReaderDescription=USB Serial Device\r\n[RX_DATA]\r\nAdd_CR=1\r\n");
    EXPECT_EQ(LoadVelorinSettings(ini).Reader, OtherThanDefaults().Reader);

    // A port with no device forgets the reader; a new file gets only the section.
    system.files.erase(kPath);
    SaveReaderIdentity(ini, TReaderIdentity{});
    EXPECT_EQ(system.files[kPath], "[COMPORT]\r\nReaderHardwareId=\r\nReaderDescription=\r\n");
}

// Readers 2 … 8: each in [COMPORTn], [RX_DATAn] and [REPLACEn] with reader 1's own keys; a reader
// is there when its [COMPORTn] has a PortNo. Shared keys stay reader 1's, even when a numbered
// [OUTPUTn] or [LOGn] is in the file.
TEST_F(VelorinSettingsTest, ReadersTwoToEightAreReadFromTheirNumberedSections) {
    const TVelorinSettings read = LoadFrom(
        "[COMPORT]\r\nPortNo=5\r\n[RX_DATA]\r\nSuffix={F8}\r\n"
        "[COMPORT2]\r\nPortNo=6\r\nBitRate=4800\r\nReaderHardwareId=USB\\VID_1111&PID_2222\r\n"
        "[RX_DATA2]\r\nAdd_CR=1\r\nScanGap=200\r\nNotation=0\r\nSuffix={TAB}\r\n"
        "[REPLACE2]\r\nFind1=A\r\nType1=B\r\n"
        "[OUTPUT2]\r\nMethod=1\r\n[LOG2]\r\nJournal=1\r\n"
        "[RX_DATA3]\r\nAdd_LF=1\r\n"          // no [COMPORT3] PortNo: no reader 3
        "[COMPORT4]\r\nBitRate=2400\r\n"      // no PortNo: no reader 4
        "[COMPORT8]\r\nPortNo=12\r\n"
        "[COMPORT9]\r\nPortNo=13\r\n");       // past the last reader
    EXPECT_EQ(read.PortNo, 5);
    EXPECT_EQ(read.Shaping.Suffix, "{F8}");
    EXPECT_TRUE(read.Shaping.Rules.empty()) << "reader 2's rules are its own";
    EXPECT_EQ(read.Method, TTypingMethod::tmPostedMessages);
    EXPECT_FALSE(read.Journal.On);
    ASSERT_EQ(read.OtherReaders.size(), 2u);

    const TVelorinSettings& second = read.OtherReaders[0];
    EXPECT_EQ(second.ReaderNumber, 2);
    EXPECT_EQ(second.PortNo, 6);
    EXPECT_EQ(second.BitRate, 4800);
    EXPECT_EQ(second.Reader.HardwareId, "USB\\VID_1111&PID_2222");
    EXPECT_TRUE(second.AddCR);
    EXPECT_EQ(second.ScanGapMs, 200);
    EXPECT_FALSE(second.Notation);
    EXPECT_EQ(second.Shaping.Suffix, "{TAB}");
    EXPECT_EQ(second.Shaping.Rules, (std::vector<TReplaceRuleText>{{"A", "B"}}));
    EXPECT_EQ(second.Method, TTypingMethod::tmPostedMessages) << "[OUTPUT2] is no section of Velorin's";
    EXPECT_FALSE(second.Journal.On);

    TVelorinSettings eighth;
    eighth.ReaderNumber = 8;
    eighth.PortNo = 12;
    EXPECT_EQ(read.OtherReaders[1], eighth) << "every other key of reader 8 at its default";
}

// A save writes a reader's changed keys in its own sections, a new reader all its keys, and a
// removed reader loses them all; reader 1's keys and every other line stay as they were.
TEST_F(VelorinSettingsTest, ASaveWritesOnlyWhatChangedOfEachReaderAndLeavesReaderOneAlone) {
    const std::string readerOne = "[COMPORT]\r\nPortNo=5\r\n[RX_DATA]\r\nAdd_CR=1\r\n";
    TVelorinSettings known = LoadFrom(readerOne + "[COMPORT2]\r\nPortNo=6\r\n[RX_DATA2]\r\nSuffix={TAB}\r\n"
                                                  "[REPLACE2]\r\nFind1=A\r\nType1=B\r\n");
    system.files[kPath] = readerOne + "[COMPORT2]\r\nPortNo=6\r\n[RX_DATA2]\r\nSuffix={TAB}\r\n"
                                      "[REPLACE2]\r\nFind1=A\r\nType1=B\r\n";
    // Reader 1 as read, but for the keys a missing file would default (written as before).
    TVelorinSettings now = known;
    SaveChangedSettings(ini, known, now);
    const std::string filled = system.files[kPath];
    EXPECT_EQ(filled.find("[RX_DATA2]\r\nSuffix={TAB}\r\nAdd_LF=0\r\nAdd_CR=0\r\nScanGap=50\r\nNotation=1\r\nEncoding=0\r\n"
                          "Prefix=\r\n[REPLACE2]"),
              filled.find("[RX_DATA2]"))
        << filled;
    EXPECT_EQ(filled.find("[OUTPUT2]"), std::string::npos) << "shared keys are reader 1's alone";
    EXPECT_EQ(filled.find("[LOG2]"), std::string::npos);

    // Reader 2's suffix changed: that line and nothing else.
    now.OtherReaders[0].Shaping.Suffix = "{F9}";
    SaveChangedSettings(ini, known, now);
    std::string expected = filled;
    expected.replace(expected.find("Suffix={TAB}"), 12, "Suffix={F9}");
    EXPECT_EQ(system.files[kPath], expected);

    // Reader 3 added: every one of its keys, in its sections, at the file's end.
    TVelorinSettings third;
    third.ReaderNumber = 3;
    third.PortNo = 9;
    third.AddLF = true;
    now.OtherReaders.push_back(third);
    SaveChangedSettings(ini, known, now);
    EXPECT_EQ(system.files[kPath],
              expected +
                  "[COMPORT3]\r\nPortNo=9\r\nBitRate=9600\r\nCharSize=8\r\nParityBit=0\r\nStopBit=0\r\nFlowControl=5\r\n"
                  "FollowReader=0\r\nReaderHardwareId=\r\nReaderDescription=\r\n"
                  "[RX_DATA3]\r\nAdd_LF=1\r\nAdd_CR=0\r\nScanGap=50\r\nNotation=1\r\nEncoding=0\r\nPrefix=\r\nSuffix=\r\n");
    EXPECT_EQ(known, now);
    EXPECT_EQ(LoadVelorinSettings(ini), now);

    // Reader 2 taken out: its keys and rules go, reader 3 stays.
    now.OtherReaders.erase(now.OtherReaders.begin());
    SaveChangedSettings(ini, known, now);
    EXPECT_EQ(known, now);
    const TVelorinSettings reread = LoadVelorinSettings(ini);
    EXPECT_EQ(reread, now) << system.files[kPath];
    EXPECT_EQ(system.files[kPath].find("PortNo=6"), std::string::npos);
    EXPECT_EQ(system.files[kPath].find("Find1"), std::string::npos);
    EXPECT_EQ(system.files[kPath].rfind(readerOne.substr(0, 20), 0), 0u) << "reader 1 first, as it was";

    // A reader's device learnt: its own two keys.
    SaveReaderIdentity(ini, OtherThanDefaults().Reader, 3);
    EXPECT_EQ(LoadVelorinSettings(ini).OtherReaders.at(0).Reader, OtherThanDefaults().Reader);
    EXPECT_FALSE(LoadVelorinSettings(ini).Reader.Known());
}

// A file of reader 1 alone, as Velorin writes it today, is left byte for byte as it is.
TEST_F(VelorinSettingsTest, AFileWithOneReaderIsUnchangedByASave) {
    const std::string today = SavedText(OtherThanDefaults());
    TVelorinSettings known = LoadVelorinSettings(ini);
    EXPECT_TRUE(known.OtherReaders.empty());
    SaveChangedSettings(ini, known, LoadVelorinSettings(ini));
    EXPECT_EQ(system.files[kPath], today);
}

}  // namespace
}  // namespace velorin
