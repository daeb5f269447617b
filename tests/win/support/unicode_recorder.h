#pragma once
// The Unicode key recorder (recorder/key_recorder.cpp built as a Unicode window) as a typing
// target for Velorin's tests: started with a log of its own, read back as the characters it took,
// the keys that came as Unicode key events (VK_PACKET), and the virtual keys it took as key-down
// messages.

#include "child_process.h"
#include "temp_folder.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testkit {

class UnicodeRecorder {
public:
    UnicodeRecorder();  // starts it and waits for its window
    ~UnicodeRecorder();
    UnicodeRecorder(const UnicodeRecorder&) = delete;
    UnicodeRecorder& operator=(const UnicodeRecorder&) = delete;

    HWND Window() const { return window_; }
    std::string Characters() const { return Read().characters; }  // UTF-8
    int UnicodeKeys() const { return Read().unicodeKeys; }
    std::vector<unsigned> KeysDown() const { return Read().keysDown; }

private:
    struct Log {
        std::string characters;
        int unicodeKeys = 0;
        std::vector<unsigned> keysDown;
    };
    Log Read() const;

    TempFolder folder_;
    std::wstring log_;
    ChildProcess process_;
    HWND window_ = nullptr;
};

}  // namespace testkit
