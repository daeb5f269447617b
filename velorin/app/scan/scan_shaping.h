#pragma once
// Scans shaped for the application they are typed into: keys typed before each scan ([RX_DATA]
// Prefix), keys typed after it ([RX_DATA] Suffix, before the CR/LF of Add_CR and Add_LF), and
// ordered replacement rules ([REPLACE]) for what a code carries. None of them by default: a scan
// is then typed exactly as without them. Portable; texts are ANSI (code page 932) bytes.
//
// Velorin.ini:
//   [RX_DATA]
//   Prefix={HOME}           a key string, as scanned data is one ("{F8}", "{TAB 2}", "+{TAB}")
//   Suffix={F8}
//   [REPLACE]
//   Find1=<1D>              received bytes, written as the journal shows them: "<1D>" a byte,
//   Type1={TAB}             "<3C>" a "<"; a key string typed in their place (empty: removed)
//   Find2=...
// The rules are read from number 1 up to the first number with neither key.
//
// Rules: each scan's received bytes are read from left to right; at each character the first
// rule (in number order) whose Find the bytes go on with is taken: its Type goes into the keys,
// and reading goes on after the bytes it found (what a rule typed is never read again, so rules
// do not feed each other; of overlapping finds the one that begins first wins). A find is taken
// only where it holds whole characters of code page 932 (it never takes one byte of a double-byte
// character) and where the keys before it are complete: not after a "+ ^ %" waiting for its key,
// inside a "{...}" or a modifier's "( )" group, or after a byte of 0x80 or above that typing pairs
// with the byte after it (a half-width katakana), so a Type is always read as it is written. The bytes no rule took are typed as they always are: read as a key
// string, or with Notation=0 as they stand (TypedAsItStands). Prefix and Suffix are never read
// by the rules. Where a part ending in "}" meets one beginning with "}" (a prefix "{HOME}" and a
// scan "}..."), the second is written "{}}", the same key, so that the parser does not read it
// into the key name before it.
//
// Prefix, Suffix and each Type must parse and leave nothing open (no modifier waiting for its
// key, no group, no half character), so that they mean the same wherever they stand and never
// change the keys next to them; a Find must be readable, not empty, hold no zero byte (a scan's
// text ends there) and not end in the first byte of a double-byte character (never taken). What
// fails is not used, and the start-up box names it with the parser's own message.

#include "velorin/sendkey/key_action.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

struct TVelorinSettings;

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
};

// The settings checked: what is used, and what is not, one text a key (UTF-8), naming it:
// "[RX_DATA] Suffix={F8: 不正な文字があります". `ansiToUtf8` converts the values and the
// parser's count texts for these texts (none: taken as they are; ASCII needs none).
struct TShapingCheck {
    TScanShaping Shaping;
    std::vector<std::string> Refused;
};
using TAnsiToUtf8 = std::function<std::string(std::string_view ansi)>;
TShapingCheck CheckShaping(const TVelorinSettings& settings, const TAnsiToUtf8& ansiToUtf8 = {});

// The rules' finds: what the scan assembler must not cut (TScanAssembler::KeepWhole).
std::vector<std::string> FindsOf(const TScanShaping& shaping);

// The start-up box's text for what was refused (UTF-8); empty when nothing was.
std::string RefusedShapingMessage(const std::vector<std::string>& refused);

// The keys a block of a scan is typed as. `bytes` are the block's received bytes (its text ends at
// a zero byte); the prefix goes before a scan's first block, the suffix and CR/LF after its last.
// Keys is typed first; Ending, when not empty, as a string of its own after it: the suffix and
// CR/LF, when the scan's own keys leave something open that would take the suffix's first key
// (a modifier, a "{", a half-width katakana that takes the byte after it). Typed as one string,
// a suffix would no longer be the keys it says.
struct TBlockKeys {
    std::string Keys;
    std::string Ending;
    bool RuleTaken = false;  // a rule changed the block's text (the journal says what was typed)
};
TBlockKeys KeysForBlock(std::string_view bytes, bool beginsScan, bool endsScan, const TScanShaping& shaping);

// The key string one whole scan of `received` is typed as, with `settings` as they stand: for a
// sample field, where a person sees what a code would become before anything is typed. `received`
// is code page 932 bytes as the reader sends them, cut at a zero byte (a sample typed in the
// journal's form is read with BytesFromEscapedText first); what CheckShaping refuses is left out,
// as typing leaves it out. When the suffix goes as a string of its own (TBlockKeys) the result is
// the two strings one after the other.
std::string KeysForSample(std::string_view received, const TVelorinSettings& settings);

// True when `keys` parses to its end and leaves nothing open after it; otherwise the parser's way
// of ending, kpeEndOfString for a string that parses but leaves something open.
struct TKeysCheck {
    bool Usable = true;
    TKeyParseResult Parse;
};
TKeysCheck CheckKeyString(std::string_view keys);

}  // namespace velorin
