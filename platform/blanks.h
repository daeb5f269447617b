#pragma once
// The blanks around a text a person typed or a device reported: spaces and tabs, nothing else
// (a full-width space is a character of the text). Portable.

#include <string_view>

namespace plat {

constexpr std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace plat
