#pragma once
// Bytes written as text in the scan journal's form, and read back from it. Portable; owns no
// state.
// Promises:
//   - Written: an escaped byte as "<1D>" (two hexadecimal digits, upper case, in angle
//     brackets), every other byte as itself.
//   - Read: "<XX>" in either case is that byte; "<" itself must be written "<3C>".
//   - The journal writes this form and the [REPLACE] finds are read from it, so a person copies
//     what the journal shows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velorin {

// "<1D>" for 0x1D.
void AppendByteEscape(std::string& out, std::uint8_t byte);

// The bytes a text stands for: each "<XX>" (two hexadecimal digits, either case) is that byte,
// every other byte itself (code page 932 text stays as it is: "<" is never a second byte).
struct TEscapedBytes {
    std::string Bytes;
    // Where a "<" begins that is no escape ("<" itself is written "<3C>"); Bytes is then empty.
    std::optional<std::size_t> BadEscapeAt;
};
TEscapedBytes BytesFromEscapedText(std::string_view text);

}  // namespace velorin
