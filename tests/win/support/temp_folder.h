#pragma once
// A fresh folder under the user's temporary folder, deleted with everything in it when the
// owner goes away.

#include <string>

namespace testkit {

class TempFolder {
public:
    explicit TempFolder(const std::wstring& prefix = L"velorin-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path without a trailing backslash.
    const std::wstring& Path() const { return path_; }
    // Path() + "\" + name.
    std::wstring operator/(const std::wstring& name) const { return path_ + L'\\' + name; }

private:
    std::wstring path_;
};

// Deletes a file or a folder tree; read-only, hidden and system files included.
void DeleteTree(const std::wstring& path);

// The names of the entries directly in `folder` ("." and ".." left out), sorted.
std::wstring ListNames(const std::wstring& folder);

}  // namespace testkit
