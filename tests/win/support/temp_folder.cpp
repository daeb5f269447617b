/*
 * Makes, empties and lists scratch folders. The constructor picks a name, clears whatever stands
 * there and creates the folder; the destructor hands the same path to DeleteTree, which calls
 * itself for the entries below a folder.
 */
#include "temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace testkit {

TempFolder::TempFolder(const std::wstring& prefix) {
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) throw std::runtime_error("no temporary folder");
    // The process id keeps programs running side by side apart, the counter the folders within
    // one: velorin-test-1234-1, then velorin-test-1234-2.
    path_ = std::wstring(temp, length) + prefix + L'-' + std::to_wstring(::GetCurrentProcessId()) + L'-' +
            std::to_wstring(++counter);
    // An ended process with the same id may have left this name behind, and CreateDirectoryW fails
    // on an existing folder.
    DeleteTree(path_);
    if (!::CreateDirectoryW(path_.c_str(), nullptr)) throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() { DeleteTree(path_); }

void DeleteTree(const std::wstring& path) {
    // Read before the reset below, which lets read-only entries be deleted; this copy still tells
    // a folder from a file.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW data{};
    HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") DeleteTree(path + L'\\' + name);
        } while (::FindNextFileW(search, &data));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
}

// Joins the names with "|", which no Windows file name can contain. An empty folder and an
// unreadable one both give an empty string.
std::wstring ListNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (::FindNextFileW(search, &data));
        ::FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::wstring joined;
    for (const std::wstring& name : names) joined += (joined.empty() ? L"" : L"|") + name;
    return joined;
}

}  // namespace testkit
