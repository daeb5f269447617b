#pragma once
// ASCII letter case, the one case rule of the names both programs compare or form (port names,
// key names, list items, file extensions, paths): only A to Z and a to z fold. Every other unit is
// left as it is, full-width letters and accented ones included, and bytes are taken one by one,
// so the second byte of a double-byte character folds like any other. Portable; no locale.

#include <string_view>

namespace plat {

template <typename Char>
constexpr Char AsciiUpper(Char c) {
    return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

template <typename Char>
constexpr Char AsciiLower(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

namespace detail {
template <typename Char>
constexpr bool EqualIgnoringAsciiCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}
}  // namespace detail

// Same length and the same units once ASCII letters are folded.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return detail::EqualIgnoringAsciiCase(a, b);
}
constexpr bool EqualIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    return detail::EqualIgnoringAsciiCase(a, b);
}

}  // namespace plat
