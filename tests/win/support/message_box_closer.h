#pragma once
// Answers the next message box that this process shows: records its caption and text, then
// presses OK. For tests of code that shows a modal box and waits for the user.

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace testkit {

class MessageBoxCloser {
public:
    MessageBoxCloser();
    ~MessageBoxCloser();  // stops watching
    MessageBoxCloser(const MessageBoxCloser&) = delete;
    MessageBoxCloser& operator=(const MessageBoxCloser&) = delete;

    // After the watched code returned: whether a box was closed, and what it said (UTF-8).
    bool Closed() const { return closed_; }
    const std::string& Caption() const { return caption_; }
    const std::string& Text() const { return text_; }
    // The process of the box's owner window; 0 when it has none.
    DWORD OwnerProcess() const { return ownerProcess_; }

private:
    void Watch();

    std::atomic<bool> stop_{false};
    std::atomic<bool> closed_{false};
    std::string caption_;
    std::string text_;
    DWORD ownerProcess_ = 0;
    std::thread watcher_;
};

}  // namespace testkit
