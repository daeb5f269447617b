#pragma once
// What a scan's bytes are read as: [RX_DATA] Encoding of Velorin.ini. Portable; owns no state.
// Owns: the setting, the decision for a block (Shift-JIS or UTF-8), the check that a UTF-8 block
// is well-formed, and what a UTF-8 scan's prefix, suffix and rules become.
// Promises:
//   - Encoding=0 (the default, and any value but 1 and 2): every block is code page 932 bytes,
//     exactly as without the setting.
//   - Encoding=1: every block is UTF-8; a block that is not well-formed (a byte that begins no
//     character, an overlong form, a surrogate, a sequence cut at the block's end) is not typed.
//   - Encoding=2: UTF-8 when the block is well-formed UTF-8 and holds at least one multi-byte
//     character (or is one cut only at its end), else code page 932. Why that guess holds for
//     real codes and where it does not: docs/behaviour.md, "Codes in UTF-8".
//   - In UTF-8 (1, or 2 when it guesses UTF-8) a byte order mark at a scan's start is not typed.

#include "velorin/app/scan/scan_shaping.h"
#include "velorin/sendkey/key_action.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

enum class TScanEncoding : std::uint8_t {
    seShiftJis = 0,  // code page 932
    seUtf8 = 1,
    seAutomatic = 2,  // UTF-8 when the block can only be UTF-8, else code page 932
};
TScanEncoding ScanEncodingFromSetting(std::int64_t stored);

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// How a UTF-8 text stands.
struct TUtf8Check {
    bool WellFormed = true;
    bool MultiByte = false;  // it holds a character of two bytes or more
    std::size_t BadAt = 0;   // where the first byte that is no character is (not WellFormed)
    bool CutAtEnd = false;   // all it lacks is the rest of its last character
};
TUtf8Check CheckUtf8(std::string_view text);

// A block as it is to be typed.
struct TDecodedBlock {
    TKeyTextEncoding Encoding = TKeyTextEncoding::keShiftJis;
    std::string Bytes;       // its text: the block's bytes, less a UTF-8 byte order mark at a scan's start
    bool WellFormed = true;  // false: not typed (NotWellFormedOutcome says why)
    TUtf8Check Utf8;         // with Encoding keUtf8
};
TDecodedBlock DecodeBlock(std::string_view bytes, TScanEncoding encoding, bool beginsScan);

// Why a block that is not well-formed is not typed, for the journal: "not typed: not valid UTF-8
// (byte 3: <FF>)".
std::string NotWellFormedOutcome(const TDecodedBlock& block);

// The shaping for a UTF-8 scan: the prefix, suffix and rules (code page 932 as the file holds
// them) in UTF-8, so they are found in and typed with the scan's own characters.
TScanShaping ShapingInUtf8(TScanShaping shaping, const TAnsiToUtf8& ansiToUtf8);

// The rules' finds as the scan assembler keeps them whole (TScanAssembler::KeepWhole): as the
// file holds them, and in UTF-8 where that differs, so a UTF-8 stream is not cut inside one either.
std::vector<std::string> FindsInEitherEncoding(const TScanShaping& shaping, const TAnsiToUtf8& ansiToUtf8);

// A UTF-8 scan's text for a message box (UTF-8), as ShownScanText spells a code page 932 one:
// control characters as "[CR]", "[1B]", bytes that are no character as "[FF]", "…" after a cut one.
std::string ShownUtf8ScanText(std::string_view text, bool cut);

}  // namespace velorin
