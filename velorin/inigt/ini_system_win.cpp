#include "velorin/inigt/ini_system.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/executable_path.h"
#include "platform/text.h"
#include "platform/unique_handle.h"

#include "velorin/inigt/ini_path.h"

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

// Whether Windows virtualizes this process's writes to protected folders: on for a 32-bit
// program without a manifest run by a standard user with UAC on. Wine knows no such thing.
bool FileVirtualizationOn() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    const plat::UniqueKernelHandle owned(token);
    DWORD enabled = 0;
    DWORD size = 0;
    return ::GetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled, &size) && enabled != 0;
}

std::string ShellFolder(int folder) {
    char path[MAX_PATH] = {};
    return SUCCEEDED(::SHGetFolderPathA(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : "";
}

// The folders whose writes Windows moves to the VirtualStore: both Program Files folders (a 32-bit
// program is told only "Program Files (x86)"; the other is that name without " (x86)") and the
// Windows folder.
std::vector<std::string> VirtualizedFolders(const std::string& windowsDirectory) {
    std::vector<std::string> folders{ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_PROGRAM_FILESX86),
                                     windowsDirectory};
    constexpr std::string_view kX86 = " (x86)";
    const std::string& x86 = folders[1];
    if (x86.size() > kX86.size() && x86.ends_with(kX86)) folders.push_back(x86.substr(0, x86.size() - kX86.size()));
    return folders;
}

// What GetPrivateProfileStringA is given: longer values arrive cut to 2047 bytes.
constexpr DWORD kValueBufferSize = 2048;
// A section's first try, and the most asked for (beyond that, key by key).
constexpr DWORD kSectionBufferSize = 32767;
constexpr DWORD kMostSectionBytes = 32767u * 4 * 4 * 4;
// The first try for the Windows directory; a longer one is asked for again at its size.
constexpr UINT kWindowsDirectoryBufferSize = 150;

class Win32IniSystemImpl final : public IniSystem {
public:
    std::string ExecutablePath() override {
        std::string path = plat::ExecutablePathAnsi();
        if (path.empty()) throw plat::Exception("GetModuleFileNameA failed: " + std::to_string(::GetLastError()));
        return path;
    }

    std::string WindowsDirectory() override {
        std::string directory(kWindowsDirectoryBufferSize, '\0');
        UINT length = ::GetWindowsDirectoryA(directory.data(), static_cast<UINT>(directory.size()));
        if (length >= directory.size()) {  // too small: length is the size needed
            directory.resize(length);
            length = ::GetWindowsDirectoryA(directory.data(), static_cast<UINT>(directory.size()));
        }
        if (length == 0 || length >= directory.size()) {
            throw plat::Exception("GetWindowsDirectoryA failed: " + std::to_string(::GetLastError()));
        }
        directory.resize(length);
        return directory;
    }

    std::string ReadProfileText(const std::string& path, const std::string& section,
                                  const std::string& key) override {
        std::string value(kValueBufferSize, '\0');
        const DWORD length = ::GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value.data(),
                                                        kValueBufferSize, path.c_str());
        value.resize(length);
        return value;
    }

    std::optional<std::vector<std::string>> ReadProfileSection(const std::string& path,
                                                               const std::string& section) override {
        // Windows 95 handed on at most 32,767 characters of a section, later systems as much as
        // the buffer holds: a cut section is asked for again with room for more.
        std::string lines;
        DWORD length = 0;
        for (DWORD size = kSectionBufferSize;; size *= 4) {
            if (size > kMostSectionBytes) return std::nullopt;
            lines.assign(size, '\0');
            length = ::GetPrivateProfileSectionA(section.c_str(), lines.data(), size, path.c_str());
            if (length + 2 < size) break;  // all of it
        }
        std::vector<std::string> result;
        for (std::size_t at = 0; at < length;) {
            const std::size_t end = lines.find('\0', at);
            if (end == std::string::npos || end == at) break;
            result.push_back(lines.substr(at, end - at));
            at = end + 1;
        }
        return result;
    }

    bool WriteProfileText(const std::string& path, const std::string& section, const std::string& key,
                            const std::string& value) override {
        return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != FALSE;
    }

    // A null value deletes the key (WritePrivateProfileString's documented form).
    bool EraseProfileKey(const std::string& path, const std::string& section, const std::string& key) override {
        return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, path.c_str()) != FALSE;
    }

    // The file Windows really writes: under the Program Files folders, with virtualization on,
    // the user's VirtualStore copy, which is the one a person has to look at.
    std::string PathForMessage(const std::string& path) override {
        if (FileVirtualizationOn()) {
            if (const auto stored =
                    VirtualStorePath(path, ShellFolder(CSIDL_LOCAL_APPDATA), VirtualizedFolders(WindowsDirectory()))) {
                return plat::AnsiToUtf8(*stored);
            }
        }
        return plat::AnsiToUtf8(path);
    }

    void ShowWarning(std::string_view message) override {
        plat::MessageDlg(message, plat::TMsgDlgType::mtWarning, plat::mbOK, 0);
    }
};

}  // namespace

IniSystem& Win32IniSystem() {
    static Win32IniSystemImpl system;
    return system;
}

}  // namespace velorin
