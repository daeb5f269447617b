#pragma once
// The details page's content: every setting of Velorin.ini beyond the settings window's own lists
// and boxes, in groups as a person thinks of them. Portable; texts are UTF-8 (the page's window
// converts a text key's value from and to the file's code page).
// Owns: the groups (DetailGroups), each a list of fields; a field is one key of the settings
// table (velorin_settings), shown and taken in the key's stored form.
// Promises:
//   - A number's range is its key's range in the table.
//   - The window (details_form) lays the groups out from this list, so a group or a field is
//     added here and nowhere else.
//   - A value the page takes reads as the file would read it; a refusal is a short message.

#include "velorin/app/window/velorin_settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

enum class TDetailKind : std::uint8_t {
    dkCheck,   // a check box: on is 1, off 0
    dkChoice,  // one radio button per value, 0 first
    dkNumber,  // a number box, its unit and range beside it
    dkText,    // a text box
    dkShown,   // the value shown, not edited (what Velorin keeps by itself)
    dkList,    // a drop-down list of the choices, 0 first; a value beyond them is kept as it is
    dkPort,    // a drop-down list of the COM ports offered (OfferedPorts)
    dkNumberList,  // a drop-down list of numbers (the choices' texts); another number is kept
};

// A text key that names a folder gets buttons to pick it and to open it; a key string is checked
// as the start-up check reads it.
enum class TDetailText : std::uint8_t { dtPlain, dtFolder, dtKeys };

// What a group holds besides its fields: the replacement rules' list and the sample field, which
// are no keys of the table.
enum class TDetailExtra : std::uint8_t { deNone, deRulesAndSample };

struct TDetailField {
    const char* Section;
    const char* Key;
    TDetailKind Kind;
    const char* Caption;  // the label before the control, or a check box's own caption
    const char* Unit = "";  // after a number box, before its range
    std::span<const char* const> Choices = {};  // dkChoice: one caption per value
    TDetailText Text = TDetailText::dtPlain;
    const char* Note = "";  // a line under the control: what an empty text means, what a value is for
};

struct TDetailGroup {
    const char* Caption;
    std::span<const TDetailField> Fields;
    TDetailExtra Extra = TDetailExtra::deNone;
    int Column = 0;  // the page's column, 0 or 1; groups stand one under the other in each
};

// The page's groups, in the order shown (and of the Tab key): the first column, then the second.
std::span<const TDetailGroup> DetailGroups();

// Readers 2 …: the settings window's own keys (port, line, CR/LF), on the page for the reader
// picked in its readers' list; reader 1's stay the settings window's.
std::span<const TDetailField> ReaderPortFields();
// The readers' list: reader 1 (the settings themselves) first, then OtherReaders.
std::vector<TVelorinSettings> ReadersOf(const TVelorinSettings& settings);
// A line of the readers' list: "リーダー2  COM6".
std::string ReaderLine(const TVelorinSettings& reader);
// The number a reader added gets: the lowest of 2 … kMostReaders no reader has; none when all do.
std::optional<int> NextReaderNumber(const std::vector<TVelorinSettings>& readers);
// The ports offered to readers[picked]: the present ones and its own, none another reader has.
std::vector<std::int32_t> OfferedPorts(const std::vector<std::int32_t>& present,
                                       const std::vector<TVelorinSettings>& readers, std::size_t picked);
// A present port no reader has, for a reader added; none when every one is taken.
std::optional<std::int32_t> FreePort(const std::vector<std::int32_t>& present, const std::vector<TVelorinSettings>& readers);

// The table's key behind a field.
const TSettingKey& KeyOf(const TDetailField& field);

// A field's value as the page shows and takes it: its key's stored form.
TStoredValue DetailValue(const TDetailField& field, const TVelorinSettings& settings);
// Puts a value the page took into the settings, read as the file would read it.
void SetDetailValue(const TDetailField& field, const TStoredValue& value, TVelorinSettings& settings);
// `to` with every value of the page taken from `from` (the fields' keys and the rules of
// [REPLACE], and readers 2 … whole): what the page's OK writes, and nothing of the settings
// window's own, nor what the page only shows (dkShown: Velorin learns it, and may have learnt it
// anew while the page was up).
TVelorinSettings WithDetailsOf(const TVelorinSettings& from, TVelorinSettings to);

// What a text box holds, checked: the value to take, or the short message that refuses it.
struct TDetailEntry {
    std::optional<TStoredValue> Value;
    std::string Refusal;  // UTF-8; empty when taken
};
// A number box's text: a whole decimal number within its key's range (blanks around it allowed).
TDetailEntry CheckNumber(const TDetailField& field, std::string_view text);
// A text box's text (UTF-8): the short message that refuses it, or empty. A folder must be one
// the journal can use, relative to `iniFolder` (UTF-8) as the file's own value would be. (A key
// string is checked in its code page: RefuseKeys.)
std::string RefuseText(const TDetailField& field, std::string_view text, std::string_view iniFolder);
// A key string field's value (ANSI): the start-up check's line for it with the parser's own
// message, or empty when it would be used.
std::string RefuseKeys(const TDetailField& field, std::string_view ansi, const TAnsiToUtf8& ansiToUtf8 = {});
// The first of `rules` (ANSI) the start-up check would not use, and its line; none when all are.
// `notation`: [RX_DATA] Notation as the page holds it. Each rule is checked on its own.
struct TRuleRefusal {
    std::size_t Index = 0;
    std::string Message;
};
std::optional<TRuleRefusal> RefuseRules(const std::vector<TReplaceRuleText>& rules,
                                        const TAnsiToUtf8& ansiToUtf8 = {}, bool notation = true);
// The rule at `index` alone (one added or changed): its line, or none when it would be used.
std::optional<TRuleRefusal> RefuseRule(const std::vector<TReplaceRuleText>& rules, std::size_t index,
                                       const TAnsiToUtf8& ansiToUtf8 = {}, bool notation = true);
// A rule as the page's list shows it (UTF-8 in, UTF-8 out): "<1D> → {TAB}"; an empty Type removes.
std::string RuleLine(const TReplaceRuleText& rule);
// Received bytes (ANSI) in the journal's form, as the sample field shows a scan: "01<1D>17".
std::string SampleText(std::string_view ansi);
// What the sample field shows (UTF-8): the keys a scan of `sample` would be typed as with
// `settings`, control bytes in the journal's escapes ("{F8}<0D>"); `sample` is ANSI in the
// journal's form ("01<1D>17"). A "<" that is no escape gives the message that says how to write it.
std::string SampleKeys(std::string_view sample, const TVelorinSettings& settings,
                       const TAnsiToUtf8& ansiToUtf8 = {});
// The same with the shaping already checked (the page checks each rule when it changes).
std::string SampleKeys(std::string_view sample, const TScanShaping& shaping, const TAnsiToUtf8& ansiToUtf8 = {});
// The refusal of a journal folder (`text` as typed, `path` where it lies; UTF-8) that could not be
// made or written at OK.
std::string FolderNotWritableRefusal(std::string_view text, std::string_view path);
// The refusal of a text that has a character the file's code page (932) does not have.
std::string NotInCodePageRefusal(const TDetailField& field);

// What follows a number box: its unit and range, "ms (0～1000)".
std::string RangeText(const TDetailField& field);
// What a shown field says for its text (UTF-8): the text, or "なし" for none.
std::string ShownText(std::string_view text);

}  // namespace velorin
