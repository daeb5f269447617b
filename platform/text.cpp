/*
 * Converts between wide text and the bytes of a code page, with one helper for each direction and
 * the public functions choosing UTF-8 or ANSI. Each helper calls the system twice, first to
 * measure and then to fill. A failed measurement gives an empty string, just as empty input does.
 */
#include "platform/text.h"

#include <windows.h>

#include <climits>

namespace plat {
namespace {

std::wstring ToWide(UINT codePage, std::string_view text) {
    // The system call takes an int length and treats zero as an error, so both cases end here.
    if (text.empty() || text.size() > INT_MAX) return {};
    const int length = static_cast<int>(text.size());
    const int needed = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string FromWide(UINT codePage, std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int length = static_cast<int>(wide.size());
    // With an explicit length no terminator is counted, and embedded nulls are converted like
    // other characters. The last two arguments must be null for CP_UTF8.
    const int needed = ::WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string text(static_cast<size_t>(needed), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), length, text.data(), needed, nullptr, nullptr);
    return text;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }
std::string WideToUtf8(std::wstring_view wide) { return FromWide(CP_UTF8, wide); }
std::wstring AnsiToWide(std::string_view ansi) { return ToWide(CP_ACP, ansi); }
std::string WideToAnsi(std::wstring_view wide) { return FromWide(CP_ACP, wide); }

}  // namespace plat
