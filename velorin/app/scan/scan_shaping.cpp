#include "velorin/app/scan/scan_shaping.h"

#include "platform/code_page_932.h"
#include "platform/str_to_int.h"
#include "platform/utf8.h"
#include "velorin/app/journal/byte_escapes.h"
#include "velorin/app/scan/received_data.h"
#include "velorin/sendkey/key_string_parser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace velorin {

namespace {

constexpr const char* kReceiveSection = "RX_DATA";

std::string Converted(std::string_view ansi, const TAnsiToUtf8& ansiToUtf8) {
    return ansiToUtf8 ? ansiToUtf8(ansi) : std::string(ansi);
}

// "[RX_DATA] Suffix={F8: 不正な文字があります"
std::string Refusal(std::string_view section, std::string_view key, std::string_view value, std::string_view why,
                    const TAnsiToUtf8& ansiToUtf8) {
    std::string text = "[";
    text.append(section).append("] ").append(key).append("=").append(Converted(value, ansiToUtf8));
    return text.append(": ").append(why);
}

// What the parser says of a key string that cannot be used, as typing would say it.
std::string KeyStringProblem(const TKeysCheck& check, const TAnsiToUtf8& ansiToUtf8) {
    switch (check.Parse.End) {
    case TKeyParseEnd::kpeUnclosedBrace: return "不正な文字があります";
    case TKeyParseEnd::kpeBadCount: return plat::NotAnIntegerMessage(Converted(check.Parse.CountText, ansiToUtf8));
    case TKeyParseEnd::kpeCountTooLarge: return CountTooLargeMessage(Converted(check.Parse.CountText, ansiToUtf8));
    case TKeyParseEnd::kpeEndOfString: break;
    }
    if (check.NegativeCount) return "繰り返し回数が負の数のキーは何も送りません";
    return "最後の + ^ % ( や文字の1バイト目が、後に続くキーを変えてしまいます";
}

// How many bytes the character at `i` takes: a code page 932 one, or a UTF-8 sequence as the
// parser takes it.
std::size_t CharacterLength(std::string_view text, std::size_t i,
                            TKeyTextEncoding encoding = TKeyTextEncoding::keShiftJis) {
    if (encoding == TKeyTextEncoding::keUtf8) {
        return std::min(plat::Utf8ClaimedLength(static_cast<std::uint8_t>(text[i])), text.size() - i);
    }
    return plat::IsLeadByte932(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

bool IsHalfWidthKatakana(std::uint8_t byte) { return byte >= 0xA1 && byte <= 0xDF; }

// Why a Find cannot be used, from the bytes it stands for; empty when it can. With the key
// notation a half-width katakana is typed together with the byte after it, so whether a Find that
// holds one is taken would depend on where the scan puts it: such a Find is refused.
std::string FindProblem(const TEscapedBytes& bytes, bool notation) {
    if (bytes.BadEscapeAt) return "\"<\" の後が16進2桁と \">\" ではありません (\"<\" そのものは <3C> と書きます)";
    if (bytes.Bytes.empty()) return "探すデータが空です";
    if (bytes.Bytes.find('\0') != std::string::npos) return "<00> は受信データの終わりで、見つかることがありません";
    std::size_t last = 0;
    for (std::size_t i = 0; i < bytes.Bytes.size(); i += CharacterLength(bytes.Bytes, i)) last = i;
    if (last + 1 == bytes.Bytes.size() && plat::IsLeadByte932(static_cast<std::uint8_t>(bytes.Bytes[last]))) {
        return "2バイト文字の1バイト目で終わっていて、見つかることがありません";
    }
    if (notation) {
        for (std::size_t i = 0; i < bytes.Bytes.size(); i += CharacterLength(bytes.Bytes, i)) {
            if (IsHalfWidthKatakana(static_cast<std::uint8_t>(bytes.Bytes[i]))) {
                return "半角カタカナは次の文字と組にして送られるため、受信データのどこにあるかで見つかったり"
                       "見つからなかったりします (全角で書くか、キー表記を読まない設定で使えます)";
            }
        }
    }
    return {};
}

// A value the profile functions may have cut: they hand on at most kMostSettingTextBytes.
bool MayBeCut(std::string_view value) { return value.size() > kMostSettingTextBytes; }

std::string TooLongProblem() {
    return "(以下略) 長すぎます (" + std::to_string(kMostSettingTextBytes) + " バイトまで。Velorin.ini からは読み切れません)";
}

// The start of a value too long to show, in whole characters.
std::string StartOf(std::string_view value) {
    std::size_t length = 0;
    while (length < value.size() && length < 40) length += CharacterLength(value, length);
    return std::string(value.substr(0, std::min(length, value.size())));
}

// True when the `length` bytes at `at` are whole characters.
bool WholeCharacters(std::string_view text, std::size_t at, std::size_t length, TKeyTextEncoding encoding) {
    std::size_t i = at;
    while (i < at + length) i += CharacterLength(text, i, encoding);
    return i == at + length;
}

// Appends keys that mean on their own what they say: the parser takes "}}" after a "{" as a "}"
// inside the key name ("{TAB}}" is the name "TAB}"), so a "}" that would follow a "}" is written
// "{}}", the same key.
void AppendKeys(std::string& keys, std::string_view part) {
    if (!keys.empty() && keys.back() == '}' && part.starts_with('}')) {
        keys.append("{}}");
        part.remove_prefix(1);
    }
    keys.append(part);
}

// Received bytes that no rule took, as typing reads them.
void AppendAsReceived(std::string& keys, std::string_view bytes, const TScanShaping& shaping) {
    if (shaping.Notation) {
        AppendKeys(keys, bytes);
    } else {
        AppendKeys(keys, TypedAsItStands(bytes, shaping.Encoding));
    }
}

// Whether keys may follow `bytes` (typed as AppendAsReceived types them) and mean what they say.
bool ReceivedEndsCleanly(std::string_view bytes, const TScanShaping& shaping) {
    return shaping.Notation ? EndsCleanly(bytes, shaping.Encoding) : EndsCleanlyAsItStands(bytes, shaping.Encoding);
}

// The rules by the first byte of their Find, each byte's in rule order: at a byte of the scan
// only the rules that can begin there are tried, so a scan costs in proportion to its length
// whatever the number of rules.
class TRulesByFirstByte {
public:
    explicit TRulesByFirstByte(const std::vector<TReplaceRule>& rules) {
        for (const TReplaceRule& rule : rules) {
            if (!rule.Find.empty()) ++from_[static_cast<std::uint8_t>(rule.Find[0]) + 1];
        }
        for (std::size_t byte = 1; byte < from_.size(); ++byte) from_[byte] += from_[byte - 1];
        rules_.resize(from_.back());
        std::array<std::size_t, 256> next{};
        std::copy(from_.begin(), from_.end() - 1, next.begin());
        for (const TReplaceRule& rule : rules) {
            if (!rule.Find.empty()) rules_[next[static_cast<std::uint8_t>(rule.Find[0])]++] = &rule;
        }
    }
    std::span<const TReplaceRule* const> StartingWith(char byte) const {
        const auto first = static_cast<std::uint8_t>(byte);
        return std::span<const TReplaceRule* const>(rules_).subspan(from_[first], from_[first + 1] - from_[first]);
    }

private:
    std::array<std::size_t, 257> from_{};
    std::vector<const TReplaceRule*> rules_;
};

// The rule taken at `at`, if any: the first whose Find the text goes on with there, in whole
// characters, when what was received since the last rule taken (from `since`) is complete.
const TReplaceRule* RuleAt(std::string_view text, std::size_t at, std::size_t since, const TRulesByFirstByte& rules,
                           const TScanShaping& shaping) {
    for (const TReplaceRule* rule : rules.StartingWith(text[at])) {
        if (text.compare(at, rule->Find.size(), rule->Find) != 0 ||
            !WholeCharacters(text, at, rule->Find.size(), shaping.Encoding)) {
            continue;
        }
        return ReceivedEndsCleanly(text.substr(since, at - since), shaping) ? rule : nullptr;
    }
    return nullptr;
}

// The block's text with the rules applied, left to right.
struct TShaped {
    bool RuleTaken = false;  // a rule was taken
    bool AllRemoved = false;  // rules took every byte and typed nothing in their place
};
TShaped AppendShaped(std::string& keys, std::string_view text, const TScanShaping& shaping) {
    if (shaping.Rules.empty()) {
        AppendAsReceived(keys, text, shaping);
        return {};
    }
    const TRulesByFirstByte rules(shaping.Rules);
    TShaped shaped;
    bool typedAny = false;
    std::size_t since = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const TReplaceRule* rule = RuleAt(text, i, since, rules, shaping);
        if (!rule) {
            i += CharacterLength(text, i, shaping.Encoding);
            continue;
        }
        typedAny = typedAny || i != since || !rule->Type.empty();
        AppendAsReceived(keys, text.substr(since, i - since), shaping);
        AppendKeys(keys, rule->Type);
        shaped.RuleTaken = true;
        i += rule->Find.size();
        since = i;
    }
    typedAny = typedAny || since != text.size();
    AppendAsReceived(keys, text.substr(since), shaping);
    shaped.AllRemoved = shaped.RuleTaken && !typedAny;
    return shaped;
}

}  // namespace

std::string FindKey(int number) { return "Find" + std::to_string(number); }

std::string TypeKey(int number) { return "Type" + std::to_string(number); }

TKeysCheck CheckKeyString(std::string_view keys) {
    TKeysCheck check;
    const CharToKeyFn anyKey = [](std::uint8_t, TModifiers&) -> std::uint8_t { return 0x41; };
    check.Parse = ParseKeyString(keys, anyKey, [&](const TKeyAction& action) {
        check.NegativeCount = check.NegativeCount || (action.Kind == TKeyActionKind::kaKey && action.RepeatCount < 0);
    });
    check.Usable = check.Parse.End == TKeyParseEnd::kpeEndOfString && EndsCleanly(keys) && !check.NegativeCount;
    return check;
}

namespace {

// A key string value as the start-up check takes it: used, or refused with its line.
bool TakeKeyString(std::string_view section, std::string_view key, const std::string& value, std::string& used,
                   std::vector<std::string>& refused, const TAnsiToUtf8& ansiToUtf8) {
    if (MayBeCut(value)) {
        refused.push_back(Refusal(section, key, StartOf(value), TooLongProblem(), ansiToUtf8));
        return false;
    }
    const TKeysCheck check = CheckKeyString(value);
    if (check.Usable) {
        used = value;
    } else {
        refused.push_back(Refusal(section, key, value, KeyStringProblem(check, ansiToUtf8), ansiToUtf8));
    }
    return check.Usable;
}

}  // namespace

TRuleCheck CheckRule(const TReplaceRuleText& text, int number, bool notation, const TAnsiToUtf8& ansiToUtf8) {
    TRuleCheck result;
    const TEscapedBytes find = BytesFromEscapedText(text.Find);
    std::string findProblem = MayBeCut(text.Find) ? TooLongProblem() : FindProblem(find, notation);
    if (!findProblem.empty()) {
        const std::string shown = MayBeCut(text.Find) ? StartOf(text.Find) : text.Find;
        result.Refused.push_back(Refusal(kReplaceSection, FindKey(number), shown, findProblem, ansiToUtf8));
    }
    TReplaceRule rule{find.Bytes, {}};
    if (TakeKeyString(kReplaceSection, TypeKey(number), text.Type, rule.Type, result.Refused, ansiToUtf8) &&
        findProblem.empty()) {
        result.Used = std::move(rule);
    }
    return result;
}

TShapingCheck CheckShaping(const TShapingSettings& file, const TScanTextSettings& scanText, const TAnsiToUtf8& ansiToUtf8) {
    TShapingCheck result;
    TScanShaping& shaping = result.Shaping;
    shaping.Notation = scanText.Notation;
    shaping.AddCR = scanText.AddCR;
    shaping.AddLF = scanText.AddLF;
    TakeKeyString(kReceiveSection, "Prefix", file.Prefix, shaping.Prefix, result.Refused, ansiToUtf8);
    TakeKeyString(kReceiveSection, "Suffix", file.Suffix, shaping.Suffix, result.Refused, ansiToUtf8);
    for (std::size_t n = 0; n < file.Rules.size(); ++n) {
        TRuleCheck rule = CheckRule(file.Rules[n], static_cast<int>(n) + 1, scanText.Notation, ansiToUtf8);
        for (std::string& refusal : rule.Refused) result.Refused.push_back(std::move(refusal));
        if (rule.Used) shaping.Rules.push_back(std::move(*rule.Used));
    }
    if (file.RuleAfterGap != 0) {
        const int missing = file.RuleAfterGap - 1;
        // Appended piece by piece: GCC 12 warns falsely on "..." + string.
        std::string text = "[";
        text.append(kReplaceSection).append("] ").append(FindKey(file.RuleAfterGap)).append(": ");
        text.append(FindKey(missing)).append(" も ").append(TypeKey(missing)).append(" もないため、");
        result.Refused.push_back(text.append(std::to_string(file.RuleAfterGap)).append(" 番からの規則は読みません"));
    }
    return result;
}

std::vector<std::string> FindsOf(const TScanShaping& shaping) {
    std::vector<std::string> finds;
    for (const TReplaceRule& rule : shaping.Rules) finds.push_back(rule.Find);
    return finds;
}

std::string RefusedShapingMessage(const std::vector<std::string>& refused) {
    if (refused.empty()) return {};
    std::string text = "Velorin.ini の次の設定は使えないため、使わずに動作します。\r\n";
    for (const std::string& line : refused) text.append("\r\n").append(line);
    return text;
}

TBlockKeys KeysForBlock(std::string_view bytes, bool beginsScan, bool endsScan, const TScanShaping& shaping) {
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    TBlockKeys result;
    if (beginsScan) result.Keys = shaping.Prefix;
    const TShaped shaped = AppendShaped(result.Keys, text, shaping);
    result.RuleTaken = shaped.RuleTaken;
    // A whole scan the rules took away (a reader's no-read message, a heartbeat): nothing at all,
    // or its prefix, suffix and line end would submit an empty field.
    if (beginsScan && endsScan && shaped.AllRemoved) {
        result.Keys.clear();
        result.RemovedByRules = true;
        return result;
    }
    if (!endsScan) return result;
    // Without a suffix the CR/LF go with the text as they always did.
    const bool apart = !shaping.Suffix.empty() && !EndsCleanly(result.Keys, shaping.Encoding);
    std::string& ending = apart ? result.Ending : result.Keys;
    AppendKeys(ending, shaping.Suffix);
    if (shaping.AddCR) ending += '\r';
    if (shaping.AddLF) ending += '\n';
    return result;
}

std::string KeysForSample(std::string_view received, const TShapingSettings& file, const TScanTextSettings& text) {
    const TBlockKeys keys = KeysForBlock(received, true, true, CheckShaping(file, text).Shaping);
    return keys.Keys + keys.Ending;
}

}  // namespace velorin
