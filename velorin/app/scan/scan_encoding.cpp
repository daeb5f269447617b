#include "velorin/app/scan/scan_encoding.h"

#include "platform/utf8.h"
#include "velorin/app/journal/byte_escapes.h"
#include "velorin/app/scan/scan_failure.h"

#include <algorithm>
#include <cstdio>

namespace velorin {

TScanEncoding ScanEncodingFromSetting(std::int64_t stored) {
    if (stored == 1) return TScanEncoding::seUtf8;
    if (stored == 2) return TScanEncoding::seAutomatic;
    return TScanEncoding::seShiftJis;
}

TUtf8Check CheckUtf8(std::string_view text) {
    TUtf8Check check;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = plat::Utf8Sequence(text, i, code);
        if (length == 0) {
            check.WellFormed = false;
            check.BadAt = i;
            check.CutAtEnd = plat::EndsInsideUtf8Sequence(text) &&
                             i + plat::Utf8ClaimedLength(static_cast<std::uint8_t>(text[i])) > text.size();
            return check;
        }
        if (length > 1) check.MultiByte = true;
        i += length;
    }
    return check;
}

TDecodedBlock DecodeBlock(std::string_view bytes, TScanEncoding encoding, bool beginsScan) {
    TDecodedBlock block;
    block.Bytes = bytes;
    if (encoding == TScanEncoding::seShiftJis) return block;
    const TUtf8Check check = CheckUtf8(bytes);
    // A text that is Shift-JIS too (ASCII, a byte no UTF-8 has) types the same bytes as it always did.
    const bool utf8 = encoding == TScanEncoding::seUtf8 || (check.MultiByte && (check.WellFormed || check.CutAtEnd));
    if (!utf8) return block;
    block.Encoding = TKeyTextEncoding::keUtf8;
    block.Utf8 = check;
    block.WellFormed = check.WellFormed;
    if (beginsScan && block.Bytes.starts_with(kUtf8ByteOrderMark)) block.Bytes.erase(0, kUtf8ByteOrderMark.size());
    return block;
}

std::string NotWellFormedOutcome(const TDecodedBlock& block) {
    const std::string_view bytes = block.Bytes;
    std::string text = block.Utf8.CutAtEnd ? "not typed: not valid UTF-8 (its last character cut off: "
                                           : "not typed: not valid UTF-8 (byte ";
    if (!block.Utf8.CutAtEnd) text.append(std::to_string(block.Utf8.BadAt + 1)).append(": ");
    for (std::size_t i = block.Utf8.BadAt; i < bytes.size() && i < block.Utf8.BadAt + 4; ++i) {
        AppendByteEscape(text, static_cast<std::uint8_t>(bytes[i]));
    }
    return text.append(")");
}

TScanShaping ShapingInUtf8(TScanShaping shaping, const TAnsiToUtf8& ansiToUtf8) {
    shaping.Encoding = TKeyTextEncoding::keUtf8;
    if (!ansiToUtf8) return shaping;
    shaping.Prefix = ansiToUtf8(shaping.Prefix);
    shaping.Suffix = ansiToUtf8(shaping.Suffix);
    for (TReplaceRule& rule : shaping.Rules) {
        rule.Find = ansiToUtf8(rule.Find);
        rule.Type = ansiToUtf8(rule.Type);
    }
    return shaping;
}

std::vector<std::string> FindsInEitherEncoding(const TScanShaping& shaping, const TAnsiToUtf8& ansiToUtf8) {
    std::vector<std::string> finds = FindsOf(shaping);
    for (std::string& find : FindsOf(ShapingInUtf8(shaping, ansiToUtf8))) {
        if (std::find(finds.begin(), finds.end(), find) == finds.end()) finds.push_back(std::move(find));
    }
    return finds;
}

std::string ShownUtf8ScanText(std::string_view text, bool cut) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = plat::Utf8Sequence(text, i, code);
        if (length > 1) {
            shown.append(text.substr(i, length));
        } else if (length == 1) {
            shown += ShownScanText(text.substr(i, 1), false);  // ASCII, its control characters spelled out
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "[%02X]", static_cast<std::uint8_t>(text[i]));
            shown += hex;
        }
        i += length == 0 ? 1 : length;
    }
    if (cut) shown += "\xE2\x80\xA6";  // U+2026
    return shown;
}

}  // namespace velorin
