#include "velorin/inigt/ini_system.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/executable_path.h"
#include "platform/text.h"

#include <windows.h>

namespace velorin {
namespace {

// What GetPrivateProfileStringA is given: longer values arrive cut to 2047 bytes.
constexpr DWORD kValueBufferSize = 2048;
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

    bool WriteProfileText(const std::string& path, const std::string& section, const std::string& key,
                            const std::string& value) override {
        return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != FALSE;
    }

    std::string PathForMessage(const std::string& path) override { return plat::AnsiToUtf8(path); }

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
