#include "velorin/app/window/details_page.h"

#include "velorin/app/scan/byte_escapes.h"
#include "velorin/app/scan/scan_journal.h"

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

constexpr TDetailGroup kGroups[] = {
    {"読み取り", kReading},
    {"入力方法", kInput},
    {"リーダー", kReader},
    {"ログ", kLog},
    {"前後のキーと置き換え", kShaping, TDetailExtra::deRulesAndSample, 1},
};

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Digits as a person may type them, the input method's full-width ones included; none for
// anything else.
std::optional<std::int64_t> DecimalNumber(std::string_view text) {
    constexpr std::string_view kFullWidthDigitStart = "\xEF\xBC\x90";  // ０, then １ to ９ in order
    std::int64_t number = 0;
    int digits = 0;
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
            return std::nullopt;
        }
        if (digits >= 10) return std::nullopt;  // beyond any range a key has
        number = number * 10 + digit;
    }
    if (digits == 0) return std::nullopt;
    return number;
}

}  // namespace

std::span<const TDetailGroup> DetailGroups() { return kGroups; }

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
    return to;
}

TDetailEntry CheckNumber(const TDetailField& field, std::string_view text) {
    const TValueRange range = KeyOf(field).Range;
    const std::optional<std::int64_t> number = DecimalNumber(Trimmed(text));
    if (!number || !range.Holds(*number)) {
        return {std::nullopt, std::string(field.Caption) + "は " + std::to_string(range.Least) + "～" +
                                  std::to_string(range.Most) + " の整数で入れてください。"};
    }
    return {TStoredValue{static_cast<std::int32_t>(*number), {}}, {}};
}

std::string RefuseText(const TDetailField& field, std::string_view text, std::string_view iniFolder) {
    if (field.Text == TDetailText::dtFolder && !JournalFolderPath(iniFolder, text)) {
        return std::string(field.Caption) + "に「" + std::string(text) + "」は使えません。";
    }
    return {};
}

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

std::string SampleText(std::string_view ansi) {
    std::string text;
    for (const char c : ansi) {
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
