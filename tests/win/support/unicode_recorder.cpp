/*
 * Runs the key recorder as a child process and turns its log, one event name and hexadecimal code
 * per line, into text and key counts. Each read parses the log again from its start.
 */
#include "unicode_recorder.h"

#include "platform/text.h"

#include <fstream>
#include <sstream>

namespace testkit {

UnicodeRecorder::UnicodeRecorder()
    : log_(folder_ / L"keys.log"), process_(L"\"" + ExecutableFolder() + L"unicode_key_recorder.exe\" " + log_) {
    window_ = process_.WaitForTopWindow(L"VelorinKeyRecorder");
}

UnicodeRecorder::~UnicodeRecorder() { process_.Terminate(); }

UnicodeRecorder::Log UnicodeRecorder::Read() const {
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
        if (name == "KEYDOWN") log.keysDown.push_back(code);
        if (name == "KEYDOWN" && code == VK_PACKET) ++log.unicodeKeys;
    }
    // Converted only once all units are joined: a character outside the BMP comes as two CHAR
    // lines, and neither half converts alone.
    log.characters = plat::WideToUtf8(units);
    return log;
}

}  // namespace testkit
