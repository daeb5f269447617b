/*
 * Declares the details page as constant tables and carries its values to and from
 * TVelorinSettings. A field holds only a section, a key and its wording; KeyOf finds the matching
 * TSettingKey, which supplies the conversion and the range, so no limit is repeated in the tables.
 * CheckNumber and RefuseText judge typed text without touching any settings, and answer with a
 * message when they refuse it.
 */
#include "velorin/app/details_page.h"

#include "velorin/app/scan_journal.h"

#include <string>

namespace velorin {

namespace {

using enum TDetailKind;

// In the order of Method's values: 0 posts key messages, 1 uses system input.
constexpr const char* kMethods[] = {"キーのメッセージを送る (標準)", "システムの入力で送る (SendInput)"};

constexpr TDetailField kReading[] = {
    {.Section = "RX_DATA", .Key = "ScanGap", .Kind = dkNumber, .Caption = "スキャンの区切り", .Unit = "ms",
     .Note = "受信がこれだけとぎれたらスキャンの終わり"},
    {.Section = "RX_DATA", .Key = "Notation", .Kind = dkCheck, .Caption = "{TAB} などのキー表記を読む"},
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

constexpr TDetailGroup kGroups[] = {
    {"読み取り", kReading},
    {"入力方法", kInput},
    {"リーダー", kReader},
    {"ログ", kLog},
};

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // A non-blank character exists here, so the last search cannot fail: " 12 " has first 1 and
    // last 2, giving length 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Digits as a person may type them, the input method's full-width ones included; none for
// anything else.
std::optional<std::int64_t> DecimalNumber(std::string_view text) {
    constexpr std::string_view kFullWidthDigitStart = "\xEF\xBC\x90";  // ０, then １ to ９ in order
    std::int64_t number = 0;
    int digits = 0;
    // digits counts characters while i counts bytes, since a full-width digit takes three: "１2"
    // reads 1, moves i to 3, then reads 2 and gives 12.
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
        // Leading zeros count too. Stopping at ten digits also keeps the sum far below the 64-bit
        // limit.
        if (digits >= 10) return std::nullopt;  // beyond any range a key has
        number = number * 10 + digit;
    }
    // Empty text never enters the loop and would otherwise pass as 0.
    if (digits == 0) return std::nullopt;
    return number;
}

}  // namespace

// The tables have static storage, so pointers to their fields stay valid for as long as the
// program runs.
std::span<const TDetailGroup> DetailGroups() { return kGroups; }

const TSettingKey& KeyOf(const TDetailField& field) { return SettingKey(field.Section, field.Key); }

// Read and Written are named from the settings' side: Written gives the value to store, Read takes
// a stored one in.
TStoredValue DetailValue(const TDetailField& field, const TVelorinSettings& settings) {
    return KeyOf(field).Written(settings);
}

void SetDetailValue(const TDetailField& field, const TStoredValue& value, TVelorinSettings& settings) {
    KeyOf(field).Read(settings, value);
}

// Starts from a copy of `to` and overwrites every setting listed in the tables, the display-only
// reader fields included; settings outside the tables keep what `to` had.
TVelorinSettings WithDetailsOf(const TVelorinSettings& from, TVelorinSettings to) {
    for (const TDetailGroup& group : kGroups) {
        for (const TDetailField& field : group.Fields) SetDetailValue(field, DetailValue(field, from), to);
    }
    return to;
}

TDetailEntry CheckNumber(const TDetailField& field, std::string_view text) {
    const TValueRange range = KeyOf(field).Range;
    const std::optional<std::int64_t> number = DecimalNumber(Trimmed(text));
    if (!number || !range.Holds(*number)) {
        return {std::nullopt, std::string(field.Caption) + "は " + std::to_string(range.Least) + "～" +
                                  std::to_string(range.Most) + " の整数で入れてください。"};
    }
    // Narrowed only after the range has accepted the number.
    return {TStoredValue{static_cast<std::int32_t>(*number), {}}, {}};
}

// An empty result means the text is accepted; only folder fields are checked.
std::string RefuseText(const TDetailField& field, std::string_view text, std::string_view iniFolder) {
    if (field.Text == TDetailText::dtFolder && !JournalFolderPath(iniFolder, text)) {
        return std::string(field.Caption) + "に「" + std::string(text) + "」は使えません。";
    }
    return {};
}

std::string NotInCodePageRefusal(const TDetailField& field) {
    return std::string(field.Caption) + "に Shift-JIS で書けない文字があります。";
}

// With unit "ms" and a range of 1 to 9 this gives "ms (1～9)".
std::string RangeText(const TDetailField& field) {
    const TValueRange range = KeyOf(field).Range;
    return std::string(field.Unit) + " (" + std::to_string(range.Least) + "～" + std::to_string(range.Most) + ")";
}

std::string ShownText(std::string_view text) { return text.empty() ? "なし" : std::string(text); }

}  // namespace velorin
