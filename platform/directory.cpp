#include "platform/directory.h"

#include "platform/unique_handle.h"

#include <windows.h>

namespace plat {
namespace {

bool HasInvalidPathCharacter(std::wstring_view path) {
    for (wchar_t c : path) {
        if (c < L' ' || c == L'"' || c == L'<' || c == L'>' || c == L'|' || c == L'*' || c == L'?') return true;
    }
    return false;
}

}  // namespace

std::vector<std::wstring> GetFiles(std::wstring_view folder, const std::function<bool(std::wstring_view name)>& accept) {
    if (folder.empty() || HasInvalidPathCharacter(folder)) throw EInvalidPath("パスに無効な文字が含まれています");
    if (folder.size() >= kMaxListedFolderLength) throw EPathTooLong("指定されたパスが長すぎます");
    std::wstring prefix(folder);
    if (prefix.back() != L'\\') prefix += L'\\';
    const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw EDirectoryNotFound("指定されたパスが見つかりません");
    }

    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data{};
    UniqueFindHandle search(::FindFirstFileW((prefix + L'*').c_str(), &data));
    if (!search) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return files;
        throw EDirectoryNotFound("指定されたパスが見つかりません");
    }
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (accept(data.cFileName)) files.push_back(prefix + data.cFileName);
    } while (::FindNextFileW(search.get(), &data));
    return files;
}

}  // namespace plat
