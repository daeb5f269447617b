/*
 * Talks to the watcher through files in the state folder: creating the request file asks, and the
 * appearance of the answer file confirms. Without a state folder, requests fail at once.
 */
#include "pty_requests.h"

#include "wait.h"

#include <windows.h>

#include <fstream>

namespace testkit {

std::string g_ptyState;

std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

namespace {

bool Request(const char* request, const char* answer) {
    if (g_ptyState.empty()) return false;
    // An answer left from an earlier request must go before the new one is written, or the wait
    // would end on it at once.
    const std::string answerPath = WindowsPath(g_ptyState + "/" + answer);
    ::DeleteFileA(answerPath.c_str());
    std::ofstream(WindowsPath(g_ptyState + "/" + request).c_str()).put('\n');
    return testkit::WaitUntil([&] { return ::GetFileAttributesA(answerPath.c_str()) != INVALID_FILE_ATTRIBUTES; },
                              std::chrono::seconds(15));
}

}  // namespace

bool MakeReaderVanish() { return Request("vanish", "vanished"); }
bool MakeCom7Refuse() { return Request("refuse", "refusing"); }
bool MakeReaderReturn() { return Request("return", "returned"); }

}  // namespace testkit
