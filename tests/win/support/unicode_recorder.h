#pragma once
// The Unicode key recorder (unicode_key_recorder.exe, beside the running program) as a window to
// type into: started with a log of its own, ended with its owner; what it took read back.

#include "child_process.h"
#include "platform/text.h"
#include "temp_folder.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace testkit {

// The Unicode key recorder in front, its log read back: the characters it took, and how many
// keys came as Unicode key events (VK_PACKET).
class UnicodeRecorder {
public:
    UnicodeRecorder()
        : log_(folder_ / L"keys.log"), process_(L"\"" + ExecutableFolder() + L"unicode_key_recorder.exe\" " + log_) {
        window_ = process_.WaitForTopWindow(L"VelorinKeyRecorder");
    }
    ~UnicodeRecorder() { process_.Terminate(); }
    HWND Window() const { return window_; }

    std::string Characters() const { return Read().characters; }
    int UnicodeKeys() const { return Read().unicodeKeys; }

private:
    struct Log {
        std::string characters;  // UTF-8
        int unicodeKeys = 0;
    };
    Log Read() const {
        std::ifstream file(log_.c_str());
        std::wstring units;
        Log log;
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string name;
            unsigned code = 0;
            fields >> name >> std::hex >> code;
            if (name == "CHAR") units += static_cast<wchar_t>(code);
            if (name == "KEYDOWN" && code == VK_PACKET) ++log.unicodeKeys;
        }
        log.characters = plat::WideToUtf8(units);
        return log;
    }

    TempFolder folder_;
    std::wstring log_;
    ChildProcess process_;
    HWND window_ = nullptr;
};

}  // namespace testkit
