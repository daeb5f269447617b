#include "velorin/app/window/velorin_settings.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace velorin {

namespace {

constexpr const char* kPort = "COMPORT";
constexpr const char* kReceive = "RX_DATA";
constexpr const char* kOutput = "OUTPUT";
constexpr const char* kLog = "LOG";

constexpr auto kInteger = TStoredForm::sfInteger;
constexpr auto kBool = TStoredForm::sfBool;
constexpr auto kText = TStoredForm::sfText;

// Each of these three leaves the part it doesn't use at its default (no text, or 0), so comparing
// two values of one key compares just the part that counts.
TStoredValue Number(std::int32_t value) { return {value, {}}; }
TStoredValue Flag(bool value) { return {value ? 1 : 0, {}}; }
TStoredValue Text(const std::string& value) { return {0, value}; }

using S = TVelorinSettings;
using V = TStoredValue;

constexpr TSettingKey kSettingKeys[] = {
    {kPort, "PortNo", kInteger, 1, kAnyNumber, "any number: the port is COM followed by it",
     [](S& s, const V& v) { s.PortNo = v.Number; }, [](const S& s) { return Number(s.PortNo); }},
    {kPort, "BitRate", kInteger, 9600, kAnyNumber, "any number (bits per second; the driver may refuse it)",
     [](S& s, const V& v) { s.BitRate = v.Number; }, [](const S& s) { return Number(s.BitRate); }},
    {kPort, "CharSize", kInteger, 8, kAnyNumber, "any number (data bits; the driver may refuse it)",
     [](S& s, const V& v) { s.CharSize = v.Number; }, [](const S& s) { return Number(s.CharSize); }},
    {kPort, "ParityBit", kInteger, cpbNone, kAnyNumber, "0 none, 1 odd, 2 even; any number kept as its low 8 bits",
     [](S& s, const V& v) { s.ParityBit = static_cast<TCommParityBits>(v.Number & 0xFF); },
     [](const S& s) { return Number(s.ParityBit); }},
    {kPort, "StopBit", kInteger, csb1, kAnyNumber, "0 one, 1 one and a half, 2 two; any number kept as its low 8 bits",
     [](S& s, const V& v) { s.StopBit = static_cast<TCommStopBits>(v.Number & 0xFF); },
     [](const S& s) { return Number(s.StopBit); }},
    {kPort, "FlowControl", kInteger, cfcNone, kAnyNumber,
     "0 RTS/CTS, 1 DTR/DSR, 2 XON/XOFF, 3 half duplex RTS high, 4 low, 5 none; any number kept as its low 8 bits",
     [](S& s, const V& v) { s.FlowControl = static_cast<TCommFlowCtrls>(v.Number & 0xFF); },
     [](const S& s) { return Number(s.FlowControl); }},
    {kPort, "FollowReader", kInteger, 0, kZeroOrOne, "1 follows the reader to another number; anything else reads as 0",
     [](S& s, const V& v) { s.FollowReader = FollowReaderFromSetting(v.Number); },
     [](const S& s) { return Flag(s.FollowReader); }},
    // The two reader texts are one identity: LoadVelorinSettings reads them together.
    {kPort, "ReaderHardwareId", kText, 0, kAnyNumber, "a hardware ID (USB\\VID_...); anything else forgets the reader",
     [](S& s, const V& v) { s.Reader.HardwareId = v.Text; }, [](const S& s) { return Text(s.Reader.HardwareId); }},
    {kPort, "ReaderDescription", kText, 0, kAnyNumber, "the device's description; one with a control byte or too long is none",
     [](S& s, const V& v) { s.Reader.Description = v.Text; }, [](const S& s) { return Text(s.Reader.Description); }},
    {kReceive, "Add_LF", kBool, 0, kZeroOrOne, "any number but 0 appends a line feed to each scan",
     [](S& s, const V& v) { s.AddLF = v.Number != 0; }, [](const S& s) { return Flag(s.AddLF); }},
    {kReceive, "Add_CR", kBool, 0, kZeroOrOne, "any number but 0 appends a carriage return to each scan",
     [](S& s, const V& v) { s.AddCR = v.Number != 0; }, [](const S& s) { return Flag(s.AddCR); }},
    {kReceive, "ScanGap", kInteger, kDefaultScanGapMs, {0, kLongestScanGapMs},
     "0 to 1000 ms of quiet that end a scan; anything else reads as 50",
     [](S& s, const V& v) { s.ScanGapMs = ScanGapFromSetting(v.Number); },
     [](const S& s) { return Number(s.ScanGapMs); }},
    {kReceive, "Notation", kBool, 1, kZeroOrOne, "0 types every character as it stands; any other number reads key strings",
     [](S& s, const V& v) { s.Notation = v.Number != 0; }, [](const S& s) { return Flag(s.Notation); }},
    {kReceive, "Encoding", kInteger, 0, {0, 2},
     "0 Shift-JIS, 1 UTF-8, 2 UTF-8 when a block can only be UTF-8; anything else reads as 0",
     [](S& s, const V& v) { s.Encoding = ScanEncodingFromSetting(v.Number); },
     [](const S& s) { return Number(static_cast<std::int32_t>(s.Encoding)); }},
    {kReceive, "Prefix", kText, 0, kAnyNumber, "a key string typed before each scan; one that does not parse is not used",
     [](S& s, const V& v) { s.Shaping.Prefix = v.Text; }, [](const S& s) { return Text(s.Shaping.Prefix); }},
    {kReceive, "Suffix", kText, 0, kAnyNumber, "a key string typed after each scan, before CR/LF; one that does not parse is not used",
     [](S& s, const V& v) { s.Shaping.Suffix = v.Text; }, [](const S& s) { return Text(s.Shaping.Suffix); }},
    {kOutput, "Method", kInteger, 0, kZeroOrOne, "0 posted messages, 1 the system's input; anything else reads as 0",
     [](S& s, const V& v) { s.Method = TypingMethodFromSetting(v.Number); },
     [](const S& s) { return Number(static_cast<std::int32_t>(s.Method)); }},
    {kOutput, "HoldModifiers", kInteger, 0, kZeroOrOne, "1 keeps Shift and Control held through a run; anything else reads as 0",
     [](S& s, const V& v) { s.HoldModifiers = HoldModifiersFromSetting(v.Number); },
     [](const S& s) { return Flag(s.HoldModifiers); }},
    {kLog, "Journal", kInteger, 0, kZeroOrOne, "1 writes the scan journal; anything else reads as 0",
     [](S& s, const V& v) { s.Journal.On = JournalOnFromSetting(v.Number); },
     [](const S& s) { return Flag(s.Journal.On); }},
    {kLog, "JournalFolder", kText, 0, kAnyNumber, "a folder, relative to the INI file's; empty: \"log\" beside it",
     [](S& s, const V& v) { s.Journal.Folder = v.Text; }, [](const S& s) { return Text(s.Journal.Folder); }},
    {kLog, "JournalDays", kInteger, kDefaultJournalDays, {1, kMostJournalDays},
     "1 to 3650 days a day's file is kept; anything else reads as 31",
     [](S& s, const V& v) { s.Journal.Days = JournalDaysFromSetting(v.Number); },
     [](const S& s) { return Number(s.Journal.Days); }},
};

TStoredValue ReadStored(TIniGT& ini, const TSettingKey& key, const std::string& section) {
    switch (key.Form) {
    case TStoredForm::sfInteger: return Number(ini.ReadInteger(section, key.Key, key.Default));
    case TStoredForm::sfBool: return Flag(ini.ReadBool(section, key.Key, key.Default != 0));
    case TStoredForm::sfText: break;
    }
    return Text(ini.ReadString(section, key.Key));
}

// The profile functions read a value without the blanks around it and without one pair of
// quotes around it: a text that would lose something so (a suffix of one space) is written
// inside double quotes, which the read takes off again.
std::string TextAsStored(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The empty check comes first because front() and back() need at least one character; an empty
    // text is stored as it is.
    const bool blankAtAnEnd = !text.empty() && (blank(text.front()) || blank(text.back()));
    // A text already in quotes gets a second pair: "A" is stored as ""A"", and the read takes off
    // the outer pair and gives "A" back. A lone quote character has no partner to be taken off
    // with, hence the size of at least 2.
    const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
    return blankAtAnEnd || quoted ? '"' + text + '"' : text;
}

void WriteStored(TIniGT& ini, const TSettingKey& key, const std::string& section, const TStoredValue& value) {
    switch (key.Form) {
    case TStoredForm::sfInteger: ini.WriteInteger(section, key.Key, value.Number); return;
    case TStoredForm::sfBool: ini.WriteBool(section, key.Key, value.Number != 0); return;
    case TStoredForm::sfText: ini.WriteString(section, key.Key, TextAsStored(value.Text)); return;
    }
}

// A missing key reads as empty, like an empty one: a number with neither key ends the rules. A
// rule deleted from the middle leaves the next number: that one is told of, not silently lost.
std::vector<TReplaceRuleText> ReadReplaceRules(TIniGT& ini, const std::string& sectionName, int& ruleAfterGap) {
    // One read of the section, not two a rule: a thousand rules would read the file 2,000 times.
    TIniGT::TSectionTexts section(ini, sectionName);
    const auto read = [&](int number) {
        return TReplaceRuleText{section.ReadString(FindKey(number)), section.ReadString(TypeKey(number))};
    };
    std::vector<TReplaceRuleText> rules;
    for (int number = 1;; ++number) {
        TReplaceRuleText rule = read(number);
        if (rule == TReplaceRuleText{}) {
            ruleAfterGap = read(number + 1) == TReplaceRuleText{} ? 0 : number + 1;
            return rules;
        }
        rules.push_back(std::move(rule));
    }
}

// The rules as Find1/Type1 up; every higher number is removed (past a gap too, up to `before`),
// so that the file reads back as these rules and no old rule comes back after them.
void WriteReplaceRules(TIniGT& ini, const std::string& section, const std::vector<TReplaceRuleText>& rules,
                       int before) {
    int number = 1;
    for (const TReplaceRuleText& rule : rules) {
        ini.WriteString(section, FindKey(number), TextAsStored(rule.Find));
        ini.WriteString(section, TypeKey(number), TextAsStored(rule.Type));
        ++number;
    }
    const auto held = [&](int n) {
        return !ini.ReadString(section, FindKey(n)).empty() || !ini.ReadString(section, TypeKey(n)).empty();
    };
    for (; number <= before || held(number) || held(number + 1); ++number) {
        ini.DeleteKey(section, FindKey(number));
        ini.DeleteKey(section, TypeKey(number));
    }
}

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
std::span<const TSettingKey> SettingKeys() { return kSettingKeys; }

namespace {

// One reader's keys (every key for reader 1, its own for the others), in its sections.
TVelorinSettings LoadReader(TIniGT& ini, int number) {
    TVelorinSettings settings;
    settings.ReaderNumber = number;
    for (const TSettingKey& key : kSettingKeys) {
        if (number == 1 || ReaderKey(key)) key.Read(settings, ReadStored(ini, key, ReaderSection(key.Section, number)));
    }
    // A description alone names no kind of device: the reader is known by its hardware ID.
    settings.Reader = IdentityFromSettings(settings.Reader.HardwareId, settings.Reader.Description);
    settings.Shaping.Rules =
        ReadReplaceRules(ini, ReaderSection(kReplaceSection, number), settings.Shaping.RuleAfterGap);
    return settings;
}

}  // namespace

std::string ReaderSection(std::string_view section, int number) {
    std::string name(section);
    if (number != 1) name += std::to_string(number);
    return name;
}

bool ReaderKey(const TSettingKey& key) {
    const std::string_view section = key.Section;
    return section == kPort || section == kReceive;
}

TVelorinSettings LoadVelorinSettings(TIniGT& ini) {
    TVelorinSettings settings = LoadReader(ini, 1);
    for (int number = 2; number <= kMostReaders; ++number) {
        if (!ini.ReadString(ReaderSection(kPort, number), "PortNo").empty()) {
            settings.OtherReaders.push_back(LoadReader(ini, number));
        }
    }
    return settings;
}

const TSettingKey& SettingKey(std::string_view section, std::string_view key) {
    for (const TSettingKey& each : kSettingKeys) {
        // Compares characters, not pointers, and case counts: "comport" finds nothing. The
        // reference returned points into the constant table and stays valid.
        if (section == each.Section && key == each.Key) return each;
    }
    // The names come from the program and not from the file, so a miss is a mistake in the calling
    // code and raises instead of giving a default.
    throw std::out_of_range("no such key in Velorin.ini's table");
}

namespace {

// One reader's keys that changed, in its sections (SaveChangedSettings).
void SaveChangedReader(TIniGT& ini, TVelorinSettings& known, const TVelorinSettings& now) {
    const int number = now.ReaderNumber;
    const TVelorinSettings defaults;
    for (const TSettingKey& key : kSettingKeys) {
        if (number != 1 && !ReaderKey(key)) continue;
        const std::string section = ReaderSection(key.Section, number);
        const TStoredValue value = key.Written(now);
        const bool changed = value != key.Written(known);
        // Read only when needed: a key with no value (missing, or blank) reads as its default.
        if (!changed && !(value == key.Written(defaults) && ini.ReadString(section, key.Key).empty())) continue;
        WriteStored(ini, key, section, value);
        key.Read(known, value);
    }
    // The rules only when they were changed (on the details page): a file's rules stay as written.
    if (now.Shaping.Rules != known.Shaping.Rules) {
        const int before = std::max(static_cast<int>(known.Shaping.Rules.size()), known.Shaping.RuleAfterGap);
        WriteReplaceRules(ini, ReaderSection(kReplaceSection, number), now.Shaping.Rules, before);
        known.Shaping.Rules = now.Shaping.Rules;
        known.Shaping.RuleAfterGap = 0;
    }
}

// A reader taken out: its keys and rules go, so that it is not there when the file is read.
void EraseReader(TIniGT& ini, const TVelorinSettings& reader) {
    for (const TSettingKey& key : kSettingKeys) {
        if (ReaderKey(key)) ini.DeleteKey(ReaderSection(key.Section, reader.ReaderNumber), key.Key);
    }
    const int before = std::max(static_cast<int>(reader.Shaping.Rules.size()), reader.Shaping.RuleAfterGap);
    WriteReplaceRules(ini, ReaderSection(kReplaceSection, reader.ReaderNumber), {}, before);
}

const TVelorinSettings* FindReader(const std::vector<TVelorinSettings>& readers, int number) {
    for (const TVelorinSettings& reader : readers) {
        if (reader.ReaderNumber == number) return &reader;
    }
    return nullptr;
}

}  // namespace

void SaveChangedSettings(TIniGT& ini, TVelorinSettings& known, const TVelorinSettings& now) {
    SaveChangedReader(ini, known, now);
    for (int number = 2; number <= kMostReaders; ++number) {
        const TVelorinSettings* wanted = FindReader(now.OtherReaders, number);
        const TVelorinSettings* had = FindReader(known.OtherReaders, number);
        if (!wanted && !had) continue;
        if (!wanted) {
            EraseReader(ini, *had);
            std::erase_if(known.OtherReaders, [&](const TVelorinSettings& r) { return r.ReaderNumber == number; });
            continue;
        }
        if (!had) {
            TVelorinSettings added;
            added.ReaderNumber = number;
            known.OtherReaders.push_back(added);
            std::sort(known.OtherReaders.begin(), known.OtherReaders.end(),
                      [](const TVelorinSettings& a, const TVelorinSettings& b) { return a.ReaderNumber < b.ReaderNumber; });
        }
        TVelorinSettings& noted = *std::find_if(known.OtherReaders.begin(), known.OtherReaders.end(),
                                                [&](const TVelorinSettings& r) { return r.ReaderNumber == number; });
        SaveChangedReader(ini, noted, *wanted);
    }
}

void SaveReaderIdentity(TIniGT& ini, const TReaderIdentity& reader, int readerNumber) {
    TVelorinSettings settings;
    settings.Reader = reader;
    for (const TSettingKey& key : kSettingKeys) {
        const std::string_view name = key.Key;
        if (name == "ReaderHardwareId" || name == "ReaderDescription") {
            WriteStored(ini, key, ReaderSection(key.Section, readerNumber), key.Written(settings));
        }
    }
}

}  // namespace velorin
