#pragma once
// Velorin.ini: every key Velorin reads and writes, each once, in one table (SettingKeys).
// Portable: through TIniGT and its IniSystem seam. Every key and its values: docs/settings.md.
// Owns, per key: section and name, stored form, default, range, what it accepts, how its value is
// read and written. The table's order is a new file's order of sections and keys. The numbered
// rules of [REPLACE] are read and written beside the table.
// Promises:
//   - A missing file, section or key, or a value outside what a key accepts, reads as the key's
//     default; nothing is reported.
//   - FormCreate loads through the table, the details page takes its ranges from it, and the
//     saves write through it, in its order.
//   - A save writes only what Velorin changed (SaveChangedSettings).

#include "velorin/app/port/reader_follow.h"
#include "velorin/app/scan/scan_assembler.h"
#include "velorin/app/scan/scan_encoding.h"
#include "velorin/app/journal/journal_settings.h"
#include "velorin/app/scan/scan_shaping.h"
#include "velorin/commx/comm_types.h"
#include "velorin/inigt/inigt.h"
#include "velorin/sendkey/typing_method.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// Readers: reader 1 in [COMPORT], [RX_DATA] and [REPLACE]; readers 2 … 8 in the same sections
// with their number ([COMPORT2], [RX_DATA2], [REPLACE2]).
inline constexpr int kMostReaders = 8;
// The section of reader `number`: reader 1's is `section` itself.
std::string ReaderSection(std::string_view section, int number);

// What the file says, read: the defaults are those of a missing file.
struct TVelorinSettings {
    // [COMPORT]
    std::int32_t PortNo = 1;
    std::int32_t BitRate = 9600;
    std::int32_t CharSize = 8;
    // The low 8 bits of the number, as the component's one-byte properties hold them; a value
    // outside the enumeration stays and is written back as it is.
    TCommParityBits ParityBit = cpbNone;
    TCommStopBits StopBit = csb1;
    TCommFlowCtrls FlowControl = cfcNone;
    bool FollowReader = false;
    TReaderIdentity Reader;  // the remembered reader's device (FollowReader)
    // [RX_DATA]
    bool AddLF = false;
    bool AddCR = false;
    int ScanGapMs = kDefaultScanGapMs;
    bool Notation = true;  // received data read as key strings
    TScanEncoding Encoding = TScanEncoding::seShiftJis;  // what received bytes are read as
    // [RX_DATA] Prefix and Suffix, and the rules of [REPLACE] (scan_shaping), as the file holds
    // them.
    TShapingSettings Shaping;
    // [OUTPUT]
    TTypingMethod Method = TTypingMethod::tmPostedMessages;
    bool HoldModifiers = false;
    // [LOG]
    TJournalSettings Journal;
    // Readers 2 … kMostReaders, in number order: each one's [COMPORTn], [RX_DATAn] and
    // [REPLACEn] (the reader keys of the table, ReaderKey), in the fields above those sections
    // give; its other fields are unused. A reader is there when its [COMPORTn] has a PortNo.
    std::vector<TVelorinSettings> OtherReaders;
    int ReaderNumber = 1;  // 1 for these settings; 2 … kMostReaders for an entry of OtherReaders

    friend bool operator==(const TVelorinSettings&, const TVelorinSettings&) = default;
};

// The scan's shaping as these settings give it (scan_shaping.h): the checks for the start-up box
// and the details page, and the sample field's keys.
inline TShapingCheck CheckShaping(const TVelorinSettings& settings, const TAnsiToUtf8& ansiToUtf8 = {}) {
    return CheckShaping(settings.Shaping, {settings.Notation, settings.AddCR, settings.AddLF}, ansiToUtf8);
}
inline std::string KeysForSample(std::string_view received, const TVelorinSettings& settings) {
    return KeysForSample(received, settings.Shaping, {settings.Notation, settings.AddCR, settings.AddLF});
}

// How a key's value is written, and so read: WriteInteger (decimal), WriteBool ("1" or "0"; any
// number but 0 reads as true) or WriteString (the text as it stands).
enum class TStoredForm : std::uint8_t { sfInteger, sfBool, sfText };

// A key's value in its stored form: Number for sfInteger and sfBool (1 or 0), Text for sfText.
struct TStoredValue {
    std::int32_t Number = 0;
    std::string Text;
    friend bool operator==(const TStoredValue&, const TStoredValue&) = default;
};

// The numbers a key takes (sfInteger, sfBool); any other number reads as its default.
struct TValueRange {
    std::int32_t Least = INT32_MIN;
    std::int32_t Most = INT32_MAX;
    bool Holds(std::int64_t value) const { return value >= Least && value <= Most; }
};
inline constexpr TValueRange kAnyNumber{};
inline constexpr TValueRange kZeroOrOne{0, 1};

struct TSettingKey {
    const char* Section;
    const char* Key;
    TStoredForm Form;
    // What a missing key, or a value that is no number, reads as (sfInteger, sfBool; a text's is
    // empty).
    std::int32_t Default;
    // The numbers it takes as themselves: anything else reads as Default (a Boolean's any other
    // number as 1). The details page refuses a number outside it.
    TValueRange Range;
    // The values the key takes, and what any other reads as.
    const char* Accepts;
    // Reads the stored value into the settings, by the key's rule.
    void (*Read)(TVelorinSettings& settings, const TStoredValue& stored);
    // The value to store.
    TStoredValue (*Written)(const TVelorinSettings& settings);
};

// Every key, in the order SaveSettings writes them.
std::span<const TSettingKey> SettingKeys();
// A key each reader has of its own ([COMPORT], [RX_DATA]); the others ([OUTPUT], [LOG]) are
// shared by all readers and stand only in reader 1's settings.
bool ReaderKey(const TSettingKey& key);
// The key of that section and name (as the table spells them); raises std::out_of_range for
// one the table does not have.
const TSettingKey& SettingKey(std::string_view section, std::string_view key);

// Reads every key of the table, and the rules of [REPLACE]: Find1/Type1 up to the first number
// with neither key (a rule at the number after that is noted as past a gap); a missing file gives
// TVelorinSettings{}. Readers 2 … 8 likewise, each whose [COMPORTn] has a PortNo.
TVelorinSettings LoadVelorinSettings(TIniGT& ini);
// Writes what Velorin changed and keeps what a person edited meanwhile. `known`: what Velorin
// knows the file to say (as read at start, or as it last wrote); `now`: the values in use.
//   - A key is written, in the table's order, when `now` differs from `known`, or when the file
//     holds no value for it and `now` has the key's default (a new file lists every key, and
//     means what a missing one would).
//   - Every other key stays as the file holds it at this moment: an edit made while Velorin runs
//     survives, and so does a key a person removed.
//   - [REPLACE] is written only when `now`'s rules differ from `known`'s: Find1/Type1 up, and
//     every number after the last removed.
//   - Readers 2 … 8 likewise, each in its own sections: a reader new in `now` gets every key of
//     its own; one in `known` and not in `now` loses them all (its [REPLACEn] rules too). A file
//     with reader 1 alone gets nothing of them.
//   - Each key written is noted in `known`.
//   - Raises EIniFileException at the first write the system refuses; the keys after it are not
//     written (and stay changed in `known`'s eyes).
void SaveChangedSettings(TIniGT& ini, TVelorinSettings& known, const TVelorinSettings& now);
// Writes only the remembered reader's keys (ReaderHardwareId, ReaderDescription), as the table
// stores them: the moment a port's device is learnt, so that a session that ends without a save
// still leaves the reader to be followed. Raises as SaveChangedSettings does.
void SaveReaderIdentity(TIniGT& ini, const TReaderIdentity& reader, int readerNumber = 1);

}  // namespace velorin
