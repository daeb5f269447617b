// Prints how fast key strings are parsed and typed: the parse rate in MB/s, and the typing rate
// into the key recorder and into Wine's notepad, for plain, shifted and Shift-JIS text, in key
// events per second and in characters per second (characters as notepad shows them: a Shift-JIS
// character is one character, though two bytes and two character messages).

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

// The characters of UTF-8 text: every byte but the continuation bytes.
size_t Characters(const std::string& utf8) {
    size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

void PrintRate(const char* target, const Sample& sample, double seconds) {
    const size_t characters = Characters(sample.notepad);
    std::printf("%-9s %-9s: %6.1f keys/s, %5.1f chars/s (%zu key events, %zu characters in %.3f s)", target, sample.name,
                sample.keyEvents / seconds, characters / seconds, sample.keyEvents, characters, seconds);
}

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
        PrintRate("recorder,", sample, SecondsSince(start));
        std::printf("\n");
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
        // Timed to the last character's arrival, so that a wrong character still gives a rate.
        const size_t characters = Characters(sample.notepad);
        const bool arrived = testkit::WaitUntil([&] { return Characters(notepad.Text()) >= characters; },
                                                std::chrono::seconds(30));
        const double seconds = SecondsSince(start);
        const std::string text = notepad.Text();
        if (arrived) {
            PrintRate("notepad,", sample, seconds);
        } else {
            std::printf("notepad,  %-9s: not all %zu characters arrived in %.0f s", sample.name, characters, seconds);
        }
        std::printf("%s\n", text == sample.notepad ? "" : " TEXT DIFFERS:");
        if (text != sample.notepad) std::printf("  %s\n", text.c_str());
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
