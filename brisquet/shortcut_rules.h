#pragma once
// The portable rules of the shortcut utilities: where a shortcut file goes, which working
// directory it stores, which listed files count as shortcuts, and when two target paths are the
// same. Paths are Windows paths in UTF-16; nothing here touches the file system.

#include <string>
#include <string_view>

namespace brisquet {

// The folder with a backslash appended unless it already ends with one ("" gives "\").
std::wstring IncludeTrailingBackslash(std::wstring_view folder);

// The directory part of a path: up to and including its last backslash or colon ("" if none).
std::wstring_view ExtractFilePath(std::wstring_view path);
// The file-name part of a path: after its last backslash or colon, extension included.
std::wstring_view ExtractFileName(std::wstring_view path);

// The file a shortcut is saved as: folder\name.lnk, or, with an empty name,
// folder\<target's file name>へのショートカット.lnk.
std::wstring ShortcutFileName(std::wstring_view target, std::wstring_view folder, std::wstring_view name);

// Whether a listed file name matches "*.LNK" with ASCII letters folded (a.lnk, a.Lnk, .lnk).
bool IsShortcutFileName(std::wstring_view fileName);

// Whether two target paths are equal once ASCII a-z are upper-cased; every other character,
// full-width letters included, must match exactly.
bool SameTargetPath(std::wstring_view a, std::wstring_view b);

}  // namespace brisquet
