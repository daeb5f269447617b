/*
 * Converts port settings between their stored ordinals and the texts the settings window shows.
 * Each enumeration has one table indexed by ordinal, and both directions go through it, so a text
 * made from an ordinal reads back as that same ordinal. An ordinal past the table's end or a text
 * missing from it gives nullopt, which the caller has to handle.
 */
#include "velorin/app/port/port_setting_items.h"

#include "platform/ascii_case.h"

namespace velorin {
namespace {

// Item texts in the order of each enumeration's ordinals.
constexpr std::array<std::string_view, 3> kParityByOrdinal{"なし", "奇数", "偶数"};
constexpr std::array<std::string_view, 3> kStopBitByOrdinal{"1", "1.5", "2"};
constexpr std::array<std::string_view, 6> kFlowCtrlByOrdinal{"RTS/CTS", "TR/DSR", "XON/XOFF",
                                                             "半二重ON", "半二重OFF", "なし"};

template <size_t N>
std::optional<std::string_view> TextOf(const std::array<std::string_view, N>& byOrdinal, std::uint8_t ordinal) {
    // The ordinal is unsigned, so only the upper end needs a check: with three texts, 2 gives the
    // last one and 3 gives nullopt.
    if (ordinal >= N) return std::nullopt;
    return byOrdinal[ordinal];
}

template <size_t N>
std::optional<std::uint8_t> OrdinalOf(const std::array<std::string_view, N>& byOrdinal, std::string_view text) {
    for (size_t i = 0; i < N; ++i) {
        if (byOrdinal[i] == text) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string PortNoItemText(std::int32_t portNo) { return "COM" + std::to_string(portNo); }
std::string NumberItemText(std::int32_t value) { return std::to_string(value); }

std::optional<std::string_view> ParityItemText(std::uint8_t ordinal) { return TextOf(kParityByOrdinal, ordinal); }
std::optional<std::string_view> StopBitItemText(std::uint8_t ordinal) { return TextOf(kStopBitByOrdinal, ordinal); }
std::optional<std::string_view> FlowCtrlItemText(std::uint8_t ordinal) { return TextOf(kFlowCtrlByOrdinal, ordinal); }

// A drop-down index cannot stand in for this look-up: kParityItems shows "偶数" first, at index 0,
// while its ordinal is 2.
std::optional<std::uint8_t> ParityFromItemText(std::string_view text) { return OrdinalOf(kParityByOrdinal, text); }
std::optional<std::uint8_t> StopBitFromItemText(std::string_view text) { return OrdinalOf(kStopBitByOrdinal, text); }
std::optional<std::uint8_t> FlowCtrlFromItemText(std::string_view text) { return OrdinalOf(kFlowCtrlByOrdinal, text); }

// Among items that differ only in case the earliest wins; an empty list gives -1.
int FindItemIgnoringCase(std::span<const std::string> items, std::string_view text) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (plat::EqualIgnoringAsciiCase(items[i], text)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace velorin
