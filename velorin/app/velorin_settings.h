#pragma once
// Velorin.ini: every key Velorin reads and writes, each once, in one table (kSettingKeys): its
// section and name, how it is stored (WriteInteger, WriteBool or WriteString), its default, what
// it accepts and how its value is read. FormCreate loads the settings through the table and
// SaveSettings writes them back through it, in the table's order, which is the order of a new
// file's sections and keys. A value outside what a key accepts reads as that key's default;
// nothing is reported. Portable: through TIniGT and its IniSystem seam.

#include "velorin/app/reader_follow.h"
#include "velorin/app/scan_assembler.h"
#include "velorin/app/scan_journal.h"
#include "velorin/app/scan_shaping.h"
#include "velorin/commx/comm_types.h"
#include "velorin/inigt/inigt.h"
#include "velorin/sendkey/key_delivery.h"

#include <cstdint>
#include <span>
#include <string>

namespace velorin {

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
    // [RX_DATA] Prefix and Suffix, and the rules of [REPLACE] (scan_shaping), as the file holds
    // them.
    TShapingSettings Shaping;
    // [OUTPUT]
    TKeyDelivery Method = TKeyDelivery::kdPostedMessages;
    bool HoldModifiers = false;
    // [LOG]
    TJournalSettings Journal;

    friend bool operator==(const TVelorinSettings&, const TVelorinSettings&) = default;
};

// How a key's value is written, and so read: WriteInteger (decimal), WriteBool ("1" or "0"; any
// number but 0 reads as true) or WriteString (the text as it stands).
enum class TStoredForm : std::uint8_t { sfInteger, sfBool, sfText };

// A key's value in its stored form: Number for sfInteger and sfBool (1 or 0), Text for sfText.
struct TStoredValue {
    std::int32_t Number = 0;
    std::string Text;
};

struct TSettingKey {
    const char* Section;
    const char* Key;
    TStoredForm Form;
    // What a missing key, or a value that is no number, reads as (sfInteger, sfBool; a text's is
    // empty).
    std::int32_t Default;
    // The values the key takes, and what any other reads as.
    const char* Accepts;
    // Reads the stored value into the settings, by the key's rule.
    void (*Read)(TVelorinSettings& settings, const TStoredValue& stored);
    // The value to store.
    TStoredValue (*Written)(const TVelorinSettings& settings);
};

// Every key, in the order SaveSettings writes them.
std::span<const TSettingKey> SettingKeys();

// Reads every key of the table, and the rules of [REPLACE]: Find1/Type1 up to the first number
// with neither key (a rule at the number after that is noted as past a gap); a missing file gives
// TVelorinSettings{}.
TVelorinSettings LoadVelorinSettings(TIniGT& ini);
// Writes every key of the table, in its order. Raises EIniFileException at the first write the
// system refuses; the keys after it are not written.
void SaveVelorinSettings(TIniGT& ini, const TVelorinSettings& settings);
// Writes only the remembered reader's keys (ReaderHardwareId, ReaderDescription), as the table
// stores them: the moment a port's device is learnt, so that a session that ends without a save
// still leaves the reader to be followed. Raises as SaveVelorinSettings does.
void SaveReaderIdentity(TIniGT& ini, const TReaderIdentity& reader);

}  // namespace velorin
