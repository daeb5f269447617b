#pragma once
// Listing the files of one folder, as the directory helpers of a desktop framework do.

#include "platform/errors.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The folder to list does not exist, is not a folder, or its path cannot be listed.
class EDirectoryNotFound : public Exception {
public:
    using Exception::Exception;
};
class EPathTooLong : public Exception {
public:
    using Exception::Exception;
};
class EInvalidPath : public Exception {
public:
    using Exception::Exception;
};

// Paths this long or longer are refused by the listing (the folder-path limit of the ANSI era).
inline constexpr size_t kMaxListedFolderLength = 248;

// The files directly in `folder` (no sub-folders, no recursion; hidden and system files
// included) whose names `accept` takes, each as the folder joined to its name with one
// backslash, in the order the file system enumerates them. Raises EInvalidPath,
// EPathTooLong or EDirectoryNotFound when the folder cannot be listed.
std::vector<std::wstring> GetFiles(std::wstring_view folder, const std::function<bool(std::wstring_view name)>& accept);

}  // namespace plat
