#include "velorin/app/scan/scan_shaping.h"

#include "platform/code_page_932.h"
#include "platform/str_to_int.h"
#include "platform/utf8.h"
#include "velorin/app/scan/byte_escapes.h"
#include "velorin/app/scan/received_data.h"
#include "velorin/sendkey/key_string_parser.h"

#include <algorithm>
#include <array>
#include <cstddef>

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

// Why a Find cannot be used, from the bytes it stands for; empty when it can.
std::string FindProblem(const TEscapedBytes& bytes) {
    if (bytes.BadEscapeAt) return "\"<\" の後が16進2桁と \">\" ではありません (\"<\" そのものは <3C> と書きます)";
    if (bytes.Bytes.empty()) return "探すデータが空です";
    if (bytes.Bytes.find('\0') != std::string::npos) return "<00> は受信データの終わりで、見つかることがありません";
    std::size_t last = 0;
    for (std::size_t i = 0; i < bytes.Bytes.size(); i += CharacterLength(bytes.Bytes, i)) last = i;
    if (last + 1 == bytes.Bytes.size() && plat::IsLeadByte932(static_cast<std::uint8_t>(bytes.Bytes[last]))) {
        return "2バイト文字の1バイト目で終わっていて、見つかることがありません";
    }
    return {};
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

// The rule taken at `at`, if any: the first whose Find the text goes on with there, in whole
// characters, when what was received since the last rule taken (from `since`) is complete.
const TReplaceRule* RuleAt(std::string_view text, std::size_t at, std::size_t since, const TScanShaping& shaping) {
    for (const TReplaceRule& rule : shaping.Rules) {
        // An empty Find (CheckShaping refuses it) would be found everywhere and take nothing.
        if (rule.Find.empty() || text.compare(at, rule.Find.size(), rule.Find) != 0 ||
            !WholeCharacters(text, at, rule.Find.size(), shaping.Encoding)) {
            continue;
        }
        return ReceivedEndsCleanly(text.substr(since, at - since), shaping) ? &rule : nullptr;
    }
    return nullptr;
}

// The block's text with the rules applied, left to right. True when a rule was taken.
bool AppendShaped(std::string& keys, std::string_view text, const TScanShaping& shaping) {
    if (shaping.Rules.empty()) {
        AppendAsReceived(keys, text, shaping);
        return false;
    }
    std::array<bool, 256> mayStartFind{};
    for (const TReplaceRule& rule : shaping.Rules) mayStartFind[static_cast<std::uint8_t>(rule.Find[0])] = true;
    bool taken = false;
    std::size_t since = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const TReplaceRule* rule =
            mayStartFind[static_cast<std::uint8_t>(text[i])] ? RuleAt(text, i, since, shaping) : nullptr;
        if (!rule) {
            i += CharacterLength(text, i, shaping.Encoding);
            continue;
        }
        AppendAsReceived(keys, text.substr(since, i - since), shaping);
        AppendKeys(keys, rule->Type);
        taken = true;
        i += rule->Find.size();
        since = i;
    }
    AppendAsReceived(keys, text.substr(since), shaping);
    return taken;
}

}  // namespace

std::string FindKey(int number) { return "Find" + std::to_string(number); }

std::string TypeKey(int number) { return "Type" + std::to_string(number); }

TKeysCheck CheckKeyString(std::string_view keys) {
    TKeysCheck check;
    const CharToKeyFn anyKey = [](std::uint8_t, TModifiers&) -> std::uint8_t { return 0x41; };
    check.Parse = ParseKeyString(keys, anyKey, [](const TKeyAction&) {});
    check.Usable = check.Parse.End == TKeyParseEnd::kpeEndOfString && EndsCleanly(keys);
    return check;
}

TShapingCheck CheckShaping(const TShapingSettings& file, const TScanTextSettings& scanText, const TAnsiToUtf8& ansiToUtf8) {
    TShapingCheck result;
    TScanShaping& shaping = result.Shaping;
    shaping.Notation = scanText.Notation;
    shaping.AddCR = scanText.AddCR;
    shaping.AddLF = scanText.AddLF;
    const auto keyString = [&](std::string_view section, std::string_view key, const std::string& value,
                               std::string& used) {
        const TKeysCheck check = CheckKeyString(value);
        if (check.Usable) {
            used = value;
        } else {
            result.Refused.push_back(Refusal(section, key, value, KeyStringProblem(check, ansiToUtf8), ansiToUtf8));
        }
        return check.Usable;
    };
    keyString(kReceiveSection, "Prefix", file.Prefix, shaping.Prefix);
    keyString(kReceiveSection, "Suffix", file.Suffix, shaping.Suffix);
    for (std::size_t n = 0; n < file.Rules.size(); ++n) {
        const int number = static_cast<int>(n) + 1;
        const TReplaceRuleText& text = file.Rules[n];
        const TEscapedBytes find = BytesFromEscapedText(text.Find);
        const std::string findProblem = FindProblem(find);
        if (!findProblem.empty()) {
            result.Refused.push_back(Refusal(kReplaceSection, FindKey(number), text.Find, findProblem, ansiToUtf8));
        }
        TReplaceRule rule{find.Bytes, {}};
        if (keyString(kReplaceSection, TypeKey(number), text.Type, rule.Type) && findProblem.empty()) {
            shaping.Rules.push_back(std::move(rule));
        }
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
    result.RuleTaken = AppendShaped(result.Keys, text, shaping);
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
