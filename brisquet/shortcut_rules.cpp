#include "brisquet/shortcut_rules.h"

#include <algorithm>

namespace brisquet {
namespace {

wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool AsciiEqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

size_t AfterLastDelimiter(std::wstring_view path) {
    const size_t last = path.find_last_of(L"\\:");
    return last == std::wstring_view::npos ? 0 : last + 1;
}

}  // namespace

std::wstring IncludeTrailingBackslash(std::wstring_view folder) {
    std::wstring result(folder);
    if (result.empty() || result.back() != L'\\') result += L'\\';
    return result;
}

std::wstring_view ExtractFilePath(std::wstring_view path) { return path.substr(0, AfterLastDelimiter(path)); }

std::wstring_view ExtractFileName(std::wstring_view path) { return path.substr(AfterLastDelimiter(path)); }

std::wstring ShortcutFileName(std::wstring_view target, std::wstring_view folder, std::wstring_view name) {
    std::wstring file = IncludeTrailingBackslash(folder);
    if (name.empty()) {
        file += ExtractFileName(target);
        file += L"へのショートカット.lnk";
    } else {
        file += name;
        file += L".lnk";
    }
    return file;
}

bool IsShortcutFileName(std::wstring_view fileName) {
    constexpr std::wstring_view kExtension = L".LNK";
    return fileName.size() >= kExtension.size() &&
           AsciiEqualIgnoringCase(fileName.substr(fileName.size() - kExtension.size()), kExtension);
}

bool SameTargetPath(std::wstring_view a, std::wstring_view b) { return AsciiEqualIgnoringCase(a, b); }

}  // namespace brisquet
