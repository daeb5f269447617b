#pragma once
// How the settings window shows each port setting. Owns:
// - the items of its drop-down lists;
// - the item text of a setting, and the setting an item text stands for.
// Texts are UTF-8. Portable.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velorin {

inline constexpr std::array<std::string_view, 5> kBitRateItems{"2400", "4800", "7200", "9600", "14400"};
inline constexpr std::array<std::string_view, 4> kCharSizeItems{"5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 3> kParityItems{"偶数", "奇数", "なし"};
inline constexpr std::array<std::string_view, 3> kStopBitItems{"1", "1.5", "2"};
inline constexpr std::array<std::string_view, 6> kFlowCtrlItems{"RTS/CTS", "TR/DSR", "XON/XOFF",
                                                                 "半二重ON", "半二重OFF", "なし"};

// Item text of a setting. The three enumerations come as their stored ordinal; one outside the
// enumeration has no text.
std::string PortNoItemText(std::int32_t portNo);       // "COM3"
std::string NumberItemText(std::int32_t value);        // bit rate, data bits: "9600"
std::optional<std::string_view> ParityItemText(std::uint8_t ordinal);    // 0 なし, 1 奇数, 2 偶数
std::optional<std::string_view> StopBitItemText(std::uint8_t ordinal);   // 0 "1", 1 "1.5", 2 "2"
std::optional<std::string_view> FlowCtrlItemText(std::uint8_t ordinal);  // 0 RTS/CTS ... 5 なし

// The setting an item text stands for, compared exactly; none for any other text.
std::optional<std::uint8_t> ParityFromItemText(std::string_view text);
std::optional<std::uint8_t> StopBitFromItemText(std::string_view text);
std::optional<std::uint8_t> FlowCtrlFromItemText(std::string_view text);

// Index of the first item whose whole text equals `text` with ASCII letter case ignored, or -1.
int FindItemIgnoringCase(std::span<const std::string> items, std::string_view text);

}  // namespace velorin
