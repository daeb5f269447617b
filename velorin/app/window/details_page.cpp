#include "velorin/app/window/details_page.h"

#include "platform/blanks.h"
#include "velorin/app/journal/byte_escapes.h"
#include "velorin/app/journal/journal_settings.h"

#include <algorithm>
#include <string>

namespace velorin {

namespace {

using enum TDetailKind;

constexpr const char* kEncodings[] = {"Shift-JIS (標準)", "UTF-8", "自動 (UTF-8 らしければ UTF-8)"};
constexpr const char* kMethods[] = {"キーのメッセージを送る (標準)", "システムの入力で送る (SendInput)"};

constexpr TDetailField kReading[] = {
    {.Section = "RX_DATA", .Key = "ScanGap", .Kind = dkNumber, .Caption = "スキャンの区切り", .Unit = "ms",
     .Note = "受信がこれだけとぎれたらスキャンの終わり"},
    {.Section = "RX_DATA", .Key = "Notation", .Kind = dkCheck, .Caption = "{TAB} などのキー表記を読む"},
    {.Section = "RX_DATA", .Key = "Encoding", .Kind = dkChoice, .Caption = "文字コード", .Choices = kEncodings},
};

constexpr TDetailField kInput[] = {
    {.Section = "OUTPUT", .Key = "Method", .Kind = dkChoice, .Caption = "送り方", .Choices = kMethods},
    {.Section = "OUTPUT", .Key = "HoldModifiers", .Kind = dkCheck,
     .Caption = "Shift と Ctrl を押したままにする (キーのメッセージのとき)"},
};

constexpr TDetailField kReader[] = {
    {.Section = "COMPORT", .Key = "FollowReader", .Kind = dkCheck,
     .Caption = "リーダーが別の COM 番号で現れたらそのポートを開く"},
    {.Section = "COMPORT", .Key = "ReaderDescription", .Kind = dkShown, .Caption = "覚えているリーダー"},
    {.Section = "COMPORT", .Key = "ReaderHardwareId", .Kind = dkShown, .Caption = "ハードウェア ID"},
};

constexpr TDetailField kLog[] = {
    {.Section = "LOG", .Key = "Journal", .Kind = dkCheck, .Caption = "受信ログを書く (1 日 1 ファイル)"},
    {.Section = "LOG", .Key = "JournalFolder", .Kind = dkText, .Caption = "フォルダー", .Text = TDetailText::dtFolder,
     .Note = "空欄: Velorin.ini と同じ場所の log"},
    {.Section = "LOG", .Key = "JournalDays", .Kind = dkNumber, .Caption = "残す日数", .Unit = "日"},
};

constexpr TDetailField kShaping[] = {
    {.Section = "RX_DATA", .Key = "Prefix", .Kind = dkText, .Caption = "前に送るキー", .Text = TDetailText::dtKeys},
    {.Section = "RX_DATA", .Key = "Suffix", .Kind = dkText, .Caption = "後に送るキー", .Text = TDetailText::dtKeys,
     .Note = "例: {F8}  {TAB 2}  +{TAB}   (改行 CR/LF はこの後)"},
};

// As the settings window's lists offer them (port_setting_items.h).
constexpr const char* kBitRates[] = {"2400", "4800", "7200", "9600", "14400"};
constexpr const char* kCharSizes[] = {"5", "6", "7", "8"};
constexpr const char* kParities[] = {"なし", "奇数", "偶数"};
constexpr const char* kStopBits[] = {"1", "1.5", "2"};
constexpr const char* kFlowControls[] = {"RTS/CTS", "TR/DSR", "XON/XOFF", "半二重ON", "半二重OFF", "なし"};

// As the settings window's lists and boxes say them, in the values' order.
constexpr TDetailField kReaderPort[] = {
    {.Section = "COMPORT", .Key = "PortNo", .Kind = dkPort, .Caption = "ポート名"},
    {.Section = "COMPORT", .Key = "BitRate", .Kind = dkNumberList, .Caption = "ビット/秒", .Choices = kBitRates},
    {.Section = "COMPORT", .Key = "CharSize", .Kind = dkNumberList, .Caption = "データビット", .Choices = kCharSizes},
    {.Section = "COMPORT", .Key = "ParityBit", .Kind = dkList, .Caption = "パリティ", .Choices = kParities},
    {.Section = "COMPORT", .Key = "StopBit", .Kind = dkList, .Caption = "ストップビット", .Choices = kStopBits},
    {.Section = "COMPORT", .Key = "FlowControl", .Kind = dkList, .Caption = "フロー制御", .Choices = kFlowControls},
    {.Section = "RX_DATA", .Key = "Add_CR", .Kind = dkCheck, .Caption = "CR(0DH)付加"},
    {.Section = "RX_DATA", .Key = "Add_LF", .Kind = dkCheck, .Caption = "LF(0AH)付加"},
};

// Order here is the order on the page; the last group alone stands in the second column and
// carries the rules' list and the sample.
constexpr TDetailGroup kGroups[] = {
    {"読み取り", kReading},
    {"入力方法", kInput},
    {"リーダー", kReader},
    {"ログ", kLog},
    {"前後のキーと置き換え", kShaping, TDetailExtra::deRulesAndSample, 1},
};

// Digits as a person may type them, the input method's full-width ones included; none for
// anything else.
std::optional<std::int64_t> DecimalNumber(std::string_view text) {
    // The ten digits share their first two bytes, so the third byte less 0x90 is the digit: EF BC
    // 95 gives 5.
    constexpr std::string_view kFullWidthDigitStart = "\xEF\xBC\x90";  // ０, then １ to ９ in order
    std::int64_t number = 0;
    int digits = 0;
    // Counts characters, not bytes: i moves by 1 or by 3 inside the loop.
    for (std::size_t i = 0; i < text.size(); ++digits) {
        int digit = 0;
        if (text[i] >= '0' && text[i] <= '9') {
            digit = text[i] - '0';
            ++i;
        } else if (text.substr(i, 2) == kFullWidthDigitStart.substr(0, 2) && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 2]) >= 0x90 && static_cast<unsigned char>(text[i + 2]) <= 0x99) {
            digit = static_cast<unsigned char>(text[i + 2]) - 0x90;
            i += 3;
        } else {
            // A sign, a decimal point or a blank between digits ends up here, so negative numbers
            // are refused before any range check.
            return std::nullopt;
        }
        // Counts the digits already taken, so the eleventh is refused, leading zeros included; ten
        // digits cannot overflow 64 bits.
        if (digits >= 10) return std::nullopt;  // beyond any range a key has
        number = number * 10 + digit;
    }
    if (digits == 0) return std::nullopt;
    return number;
}

}  // namespace

std::span<const TDetailGroup> DetailGroups() { return kGroups; }

std::span<const TDetailField> ReaderPortFields() { return kReaderPort; }

std::vector<TVelorinSettings> ReadersOf(const TVelorinSettings& settings) {
    std::vector<TVelorinSettings> readers{settings};
    readers.front().OtherReaders.clear();
    readers.insert(readers.end(), settings.OtherReaders.begin(), settings.OtherReaders.end());
    return readers;
}

std::string ReaderLine(const TVelorinSettings& reader) {
    return "リーダー" + std::to_string(reader.ReaderNumber) + "  COM" + std::to_string(reader.PortNo);
}

std::optional<int> NextReaderNumber(const std::vector<TVelorinSettings>& readers) {
    for (int number = 2; number <= kMostReaders; ++number) {
        if (std::none_of(readers.begin(), readers.end(), [&](const TVelorinSettings& r) { return r.ReaderNumber == number; })) {
            return number;
        }
    }
    return std::nullopt;
}

std::vector<std::int32_t> OfferedPorts(const std::vector<std::int32_t>& present,
                                       const std::vector<TVelorinSettings>& readers, std::size_t picked) {
    const auto takenByAnother = [&](std::int32_t port) {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            if (i != picked && readers[i].PortNo == port) return true;
        }
        return false;
    };
    std::vector<std::int32_t> offered;
    std::vector<std::int32_t> candidates = present;
    if (picked < readers.size()) candidates.push_back(readers[picked].PortNo);
    for (const std::int32_t port : candidates) {
        if (!takenByAnother(port) && std::find(offered.begin(), offered.end(), port) == offered.end()) offered.push_back(port);
    }
    std::sort(offered.begin(), offered.end());
    return offered;
}

std::optional<std::int32_t> FreePort(const std::vector<std::int32_t>& present, const std::vector<TVelorinSettings>& readers) {
    const std::vector<std::int32_t> free = OfferedPorts(present, readers, readers.size());
    if (free.empty()) return std::nullopt;
    return free.front();
}

const TSettingKey& KeyOf(const TDetailField& field) { return SettingKey(field.Section, field.Key); }

TStoredValue DetailValue(const TDetailField& field, const TVelorinSettings& settings) {
    return KeyOf(field).Written(settings);
}

void SetDetailValue(const TDetailField& field, const TStoredValue& value, TVelorinSettings& settings) {
    KeyOf(field).Read(settings, value);
}

TVelorinSettings WithDetailsOf(const TVelorinSettings& from, TVelorinSettings to) {
    for (const TDetailGroup& group : kGroups) {
        for (const TDetailField& field : group.Fields) {
            // What the page only shows is Velorin's to learn: the page's copy may be older.
            if (field.Kind != TDetailKind::dkShown) SetDetailValue(field, DetailValue(field, from), to);
        }
    }
    to.Shaping.Rules = from.Shaping.Rules;  // the rules' list, no key of the table
    to.Shaping.RuleAfterGap = from.Shaping.RuleAfterGap;
    to.OtherReaders = from.OtherReaders;  // every one of their settings is the page's
    return to;
}

TDetailEntry CheckNumber(const TDetailField& field, std::string_view text) {
    const TValueRange range = KeyOf(field).Range;
    const std::optional<std::int64_t> number = DecimalNumber(plat::Trimmed(text));
    if (!number || !range.Holds(*number)) {
        return {std::nullopt, std::string(field.Caption) + "は " + std::to_string(range.Least) + "～" +
                                  std::to_string(range.Most) + " の整数で入れてください。"};
    }
    return {TStoredValue{static_cast<std::int32_t>(*number), {}}, {}};
}

// Only folder fields can be refused here; for other text the result is empty.
std::string RefuseText(const TDetailField& field, std::string_view text, std::string_view iniFolder) {
    if (field.Text == TDetailText::dtFolder && !JournalFolderPath(iniFolder, text)) {
        return std::string(field.Caption) + "に「" + std::string(text) + "」は使えません。";
    }
    return {};
}

// The value goes into otherwise default settings, so the page's other values play no part in the
// answer.
std::string RefuseKeys(const TDetailField& field, std::string_view ansi, const TAnsiToUtf8& ansiToUtf8) {
    TVelorinSettings settings;
    SetDetailValue(field, TStoredValue{0, std::string(ansi)}, settings);
    const TShapingCheck check = CheckShaping(settings, ansiToUtf8);
    return check.Refused.empty() ? std::string() : check.Refused.front();
}

// Named by its number in the list, as the file will number it.
std::optional<TRuleRefusal> RefuseRule(const std::vector<TReplaceRuleText>& rules, std::size_t index,
                                       const TAnsiToUtf8& ansiToUtf8, bool notation) {
    const TRuleCheck check = CheckRule(rules[index], static_cast<int>(index) + 1, notation, ansiToUtf8);
    if (check.Refused.empty()) return std::nullopt;
    return TRuleRefusal{index, check.Refused.front()};
}

// Each rule on its own: one check a rule, whatever the list's length.
std::optional<TRuleRefusal> RefuseRules(const std::vector<TReplaceRuleText>& rules, const TAnsiToUtf8& ansiToUtf8,
                                        bool notation) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (std::optional<TRuleRefusal> refused = RefuseRule(rules, i, ansiToUtf8, notation)) return refused;
    }
    return std::nullopt;
}

std::string RuleLine(const TReplaceRuleText& rule) {
    return rule.Find + "  →  " + (rule.Type.empty() ? std::string("(消す)") : rule.Type);
}

// A literal "<" is escaped too, so that the text can be read back without doubt: the bytes A, tab,
// "<" become "A<09><3C>".
std::string SampleText(std::string_view ansi) {
    std::string text;
    for (const char c : ansi) {
        // Unsigned first: where char is signed, bytes from 0x80 up would compare below 0x20 and
        // Japanese text would turn into escapes.
        const auto byte = static_cast<std::uint8_t>(c);
        // Never a second byte of a double-byte character: those are 0x40 and above.
        if (byte < 0x20 || byte == 0x7F || c == '<') {
            AppendByteEscape(text, byte);
        } else {
            text += c;
        }
    }
    return text;
}

std::string SampleKeys(std::string_view sample, const TVelorinSettings& settings, const TAnsiToUtf8& ansiToUtf8) {
    return SampleKeys(sample, CheckShaping(settings).Shaping, ansiToUtf8);
}

std::string SampleKeys(std::string_view sample, const TScanShaping& shaping, const TAnsiToUtf8& ansiToUtf8) {
    const TEscapedBytes received = BytesFromEscapedText(sample);
    if (received.BadEscapeAt) return "「<」は <3C> と書きます";
    const TBlockKeys block = KeysForBlock(received.Bytes, true, true, shaping);
    if (block.RemovedByRules) return "(置き換えですべて消え、何も送りません)";
    const std::string keys = SampleText(block.Keys + block.Ending);
    return ansiToUtf8 ? ansiToUtf8(keys) : keys;
}

std::string FolderNotWritableRefusal(std::string_view text, std::string_view path) {
    return "フォルダーに「" + std::string(text) + "」は使えません。作ることも書き込むこともできません。\r\n" + std::string(path);
}

std::string NotInCodePageRefusal(const TDetailField& field) {
    return std::string(field.Caption) + "に Shift-JIS で書けない文字があります。";
}

std::string RangeText(const TDetailField& field) {
    const TValueRange range = KeyOf(field).Range;
    return std::string(field.Unit) + " (" + std::to_string(range.Least) + "～" + std::to_string(range.Most) + ")";
}

std::string ShownText(std::string_view text) { return text.empty() ? "なし" : std::string(text); }

}  // namespace velorin
