/*
 * Splits, joins and compares Windows paths purely as text. The two Extract functions cut at the
 * same index, so their results always join back into the whole path; both are views into the
 * caller's string, which must outlive them.
 */
#include "brisquet/shortcut_rules.h"

#include "platform/ascii_case.h"

namespace brisquet {
namespace {

// "C:\a\b.exe" gives 5 and "C:b.exe" gives 2; without a delimiter 0 makes the whole path the file
// name.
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
    // The size test comes first because the subtraction would wrap around for names under four
    // characters.
    return fileName.size() >= kExtension.size() &&
           plat::EqualIgnoringAsciiCase(fileName.substr(fileName.size() - kExtension.size()), kExtension);
}

bool SameTargetPath(std::wstring_view a, std::wstring_view b) { return plat::EqualIgnoringAsciiCase(a, b); }

}  // namespace brisquet
