// Prints how fast key strings are parsed and typed: the parse rate in MB/s, and the typing rate
// in keys per second into the key recorder and into Wine's notepad, for plain, shifted and
// Shift-JIS text.

#include "velorin/sendkey/key_names.h"
#include "velorin/sendkey/key_string_parser.h"
#include "velorin/sendkey/sendkey.h"

#include "child_process.h"
#include "notepad.h"
#include "wait.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

void ParseRate() {
    std::array<std::int16_t, 256> layout{};
    for (int c = 0; c < 256; ++c) layout[static_cast<size_t>(c)] = static_cast<std::int16_t>(::VkKeyScanA(static_cast<CHAR>(c)));
    const velorin::CharToKeyFn charToKey = [&](std::uint8_t c, velorin::TModifiers& flags) {
        return velorin::VirtualKeyFromScanResult(layout[c], flags);
    };
    const std::string keys = Repeat("4901234567894{ENTER}+ab^(cd){TAB 2}\x82\xA0\x8A\xBFXyZ ", 16 * 1024);
    size_t actions = 0;
    const auto start = Clock::now();
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        velorin::ParseKeyString(keys, charToKey, [&](const velorin::TKeyAction&) { ++actions; });
    }
    const double seconds = SecondsSince(start);
    std::printf("parse: %.1f MB/s (%zu bytes x %d, %zu actions)\n", keys.size() * kRounds / seconds / 1e6,
                keys.size(), kRounds, actions);
}

struct Sample {
    const char* name;
    std::string keys;
    size_t keyEvents;     // keys pressed plus character messages posted
    std::string notepad;  // what notepad then holds (UTF-8)
};

const Sample kSamples[] = {
    {"ASCII", Repeat("abcdefghij0123456789", 5), 100, Repeat("abcdefghij0123456789", 5)},
    {"Shift", Repeat("ABCDEFGHIJ", 10), 100, Repeat("ABCDEFGHIJ", 10)},
    {"Shift-JIS", Repeat("\x82\xA0\x8A\xBF", 25), 100, Repeat("あ漢", 25)},
};

void TypingIntoRecorder() {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring log = std::wstring(folder) + L"velorin-bench-recorder.log";
    testkit::ChildProcess recorder(L"\"" + testkit::ExecutableFolder() + L"key_recorder.exe\" " + log);
    HWND window = recorder.WaitForTopWindow(L"VelorinKeyRecorder");
    testkit::BringToFront(window);
    velorin::SendKeys("warm");
    for (const Sample& sample : kSamples) {
        testkit::BringToFront(window);
        const auto start = Clock::now();
        velorin::SendKeys(sample.keys);
        const double seconds = SecondsSince(start);
        std::printf("recorder, %-9s: %6.1f keys/s (%zu key events in %.3f s)\n", sample.name,
                    sample.keyEvents / seconds, sample.keyEvents, seconds);
    }
    recorder.Terminate();
    ::DeleteFileW(log.c_str());
}

void TypingIntoNotepad() {
    testkit::Notepad notepad;
    notepad.BringToFront();
    velorin::SendKeys("warm");
    notepad.WaitForText("warm");  // its last character may still be on its way
    for (const Sample& sample : kSamples) {
        notepad.Clear();
        notepad.BringToFront();
        const auto start = Clock::now();
        velorin::SendKeys(sample.keys);
        const bool complete = notepad.WaitForText(sample.notepad, std::chrono::seconds(30));
        const double seconds = SecondsSince(start);
        std::printf("notepad,  %-9s: %6.1f keys/s (%zu key events in %.3f s)%s\n", sample.name,
                    sample.keyEvents / seconds, sample.keyEvents, seconds, complete ? "" : " TEXT DIFFERS:");
        if (!complete) std::printf("  %s\n", notepad.Text().c_str());
    }
}

}  // namespace

int main() {
    std::printf("key pause: %d us, two per key and two per character message\n", velorin::kKeyPauseMicroseconds);
    ParseRate();
    TypingIntoRecorder();
    TypingIntoNotepad();
    return 0;
}
