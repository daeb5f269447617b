#pragma once
// Scans shaped for the application they are typed into. Portable; texts are code page 932 bytes.
// Owns: [RX_DATA] Prefix and Suffix and the rules of [REPLACE], as read (TShapingSettings) and
// as checked for use (TScanShaping), and the keys a scan's blocks are typed as.
//
// Velorin.ini (forms and examples: docs/settings.md, "[RX_DATA]" and "[REPLACE]"):
//   - Prefix, Suffix: key strings, typed before a scan and after it (before Add_CR/Add_LF).
//   - FindN: received bytes in the journal's form ("<1D>"); TypeN: the key string typed in their
//     place (empty: removed). Read from 1 up to the first number with neither key.
// None set: a scan is typed exactly as without them.
//
// Promises:
//   - The rules read only a scan's received bytes, never Prefix or Suffix, left to right: at each
//     character the first rule in number order whose Find the bytes go on with is taken, and
//     reading goes on after what it found: rules never feed each other, and of overlapping finds
//     the one that begins first wins.
//   - A Find is taken only on whole characters, and where the keys before it are complete (no
//     "+ ^ %" waiting, no open "{...}" or "( )", no half-width katakana before it that pairs with
//     the next byte), so a Type always means what it says.
//   - The bytes no rule took are typed as ever: as a key string, or with Notation=0 as they stand
//     (TypedAsItStands).
//   - Where a part ending in "}" meets one beginning with "}", the second is written "{}}" (the
//     same key), so the parser does not read it into the key name before it.
//   - Not used, and named with the parser's own message (CheckShaping, the start-up box): a
//     Prefix, Suffix or Type that does not parse or leaves something open (a modifier, a group,
//     a half character); a Find that is unreadable, empty, holds a zero byte (a scan's text ends
//     there) or ends in the first byte of a double-byte character (never taken), or, read with
//     the key notation, holds a half-width katakana (typed paired with the byte after it, so
//     found or not by where the scan puts it); a value longer than kMostSettingTextBytes (the
//     profile functions cut it); rules past a gap in the numbers (named, not silently lost).
//   - A scan that the rules empty (every byte taken, nothing typed in their place) types
//     nothing: no prefix, suffix or line end either.
//   - Matching costs in proportion to the scan's length: only the rules whose Find begins with a
//     byte are tried there.

#include "velorin/sendkey/key_action.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// The rule of number N as Velorin.ini holds it: FindN and TypeN.
struct TReplaceRuleText {
    std::string Find;
    std::string Type;
    friend bool operator==(const TReplaceRuleText&, const TReplaceRuleText&) = default;
};

// What the file says (velorin_settings reads it): Prefix and Suffix of [RX_DATA], written back at
// exit as they were read, whether used or not; the rules of [REPLACE], which Velorin writes only
// when the details page changed them.
struct TShapingSettings {
    std::string Prefix;
    std::string Suffix;
    std::vector<TReplaceRuleText> Rules;  // Find1/Type1 first
    // A rule found past the first missing number (0: none): it and those after it are not read.
    int RuleAfterGap = 0;
    friend bool operator==(const TShapingSettings&, const TShapingSettings&) = default;
};

// The longest text value the profile functions hand on whole (GetPrivateProfileString gives at
// most 2,047 bytes of a longer one): a value of more may have been cut, inside a "{...}" or a
// double-byte character, and is not used; the details page takes none longer.
inline constexpr std::size_t kMostSettingTextBytes = 2046;

// [REPLACE] and its keys' names.
inline constexpr const char* kReplaceSection = "REPLACE";
std::string FindKey(int number);  // "Find3"
std::string TypeKey(int number);  // "Type3"

// A rule as used: the bytes found and the key string typed instead.
struct TReplaceRule {
    std::string Find;
    std::string Type;
};

// How a scan becomes keys: everything checked, ready for typing.
struct TScanShaping {
    std::string Prefix;  // "" none
    std::string Suffix;  // "" none
    std::vector<TReplaceRule> Rules;
    bool Notation = true;  // the bytes no rule took are read as key strings
    bool AddCR = false;
    bool AddLF = false;
    // What the scan's bytes, and so the keys above, are in: a UTF-8 scan is shaped with the keys
    // in UTF-8 (ShapingInUtf8, scan_encoding), and read in characters of that encoding.
    TKeyTextEncoding Encoding = TKeyTextEncoding::keShiftJis;
};

// The settings checked: what is used, and what is not, one text a key (UTF-8), naming it:
// "[RX_DATA] Suffix={F8: 不正な文字があります". `ansiToUtf8` converts the values and the
// parser's count texts for these texts (none: taken as they are; ASCII needs none).
struct TShapingCheck {
    TScanShaping Shaping;
    std::vector<std::string> Refused;
};
using TAnsiToUtf8 = std::function<std::string(std::string_view ansi)>;
// How the bytes no rule took are read, and what follows a scan: [RX_DATA] Notation, Add_CR, Add_LF.
struct TScanTextSettings {
    bool Notation = true;
    bool AddCR = false;
    bool AddLF = false;
};
TShapingCheck CheckShaping(const TShapingSettings& file, const TScanTextSettings& text,
                           const TAnsiToUtf8& ansiToUtf8 = {});
// One rule of number `number` checked as CheckShaping checks it: the rule used, or none with the
// lines that refuse it. Rules are checked each on its own, so one added costs one check.
struct TRuleCheck {
    std::optional<TReplaceRule> Used;
    std::vector<std::string> Refused;
};
TRuleCheck CheckRule(const TReplaceRuleText& rule, int number, bool notation, const TAnsiToUtf8& ansiToUtf8 = {});

// The rules' finds: what the scan assembler must not cut (TScanAssembler::KeepWhole).
std::vector<std::string> FindsOf(const TScanShaping& shaping);

// The start-up box's text for what was refused (UTF-8); empty when nothing was.
std::string RefusedShapingMessage(const std::vector<std::string>& refused);

// The keys a block of a scan is typed as: `bytes` are its received bytes (its text ends at a zero
// byte); the prefix goes before a scan's first block, the suffix and CR/LF after its last.
struct TBlockKeys {
    std::string Keys;  // typed first
    // Typed as a string of its own after Keys (when not empty): the suffix and CR/LF, when the
    // scan's keys leave open what would take the suffix's first key (a modifier, a "{", a
    // half-width katakana).
    std::string Ending;
    bool RuleTaken = false;  // a rule changed the block's text (the journal says what was typed)
    // The scan (one block, begun and ended) was all taken by rules that type nothing: Keys and
    // Ending are empty, and nothing is to be typed, not even the prefix, suffix or line end.
    bool RemovedByRules = false;
};
TBlockKeys KeysForBlock(std::string_view bytes, bool beginsScan, bool endsScan, const TScanShaping& shaping);

// The key string a whole scan of `received` is typed as with these settings, for the sample field:
//   - `received`: bytes as the reader sends them, cut at a zero byte (a sample in the journal's
//     form goes through BytesFromEscapedText first);
//   - what CheckShaping refuses is left out, as typing leaves it out;
//   - an Ending (TBlockKeys) follows the keys in the same string.
std::string KeysForSample(std::string_view received, const TShapingSettings& file, const TScanTextSettings& text);

// True when `keys` parses to its end and leaves nothing open after it; otherwise the parser's way
// of ending, kpeEndOfString for a string that parses but leaves something open.
// A key with a negative count ({TAB -1}) parses and sends nothing: in a setting it is a mistake,
// told as one (in received data it stays what the notation says).
struct TKeysCheck {
    bool Usable = true;
    TKeyParseResult Parse;
    bool NegativeCount = false;
};
TKeysCheck CheckKeyString(std::string_view keys);

}  // namespace velorin
