// Prints how fast key strings are parsed and typed, and whether every character arrives right:
// - the parse rate in MB/s;
// - the typing rate into the key recorder, in key events per second;
// - for plain, shifted and Shift-JIS text (and the shifted text again with Shift held from key to
//   key, [OUTPUT] HoldModifiers=1) into Wine's notepad: Velorin's rate beside notepad's
//   own intake ceiling (the same bytes posted as WM_CHAR, each followed by one WM_NULL round
//   trip), their ratio, and the CPU of the typing thread while it types; and beside notepad's
//   intake of the very key messages Velorin posts, all posted at once (what notepad's key
//   handling costs, with no waiting on the typing side);
// - 20 repetitions of text that alternates shifted, plain and Shift-JIS characters, typed into
//   notepad with every processor kept busy by spinning copies of this program: the characters
//   that came out wrong.
// - both ways of typing ([OUTPUT] Method: posted messages, system input) side by side, into
//   notepad and into the Unicode key recorder, in characters per second, beside notepad's own
//   intake of character messages (as above) and of keyboard input (the text inserted into the
//   system's input as Unicode key events at once).
// - the same kanji typed from Shift-JIS and from UTF-8, each way, into notepad: the two rates and
//   their ratio.
// - five scans (codes with capitals, each with its Enter) typed back to back into a slow
//   single-line field that selects its text on Enter (busy_edit.exe field 300): the time per scan
//   beside the field's own time for the same messages posted at once, and their ratio.
// - ten scans of three fields (code{TAB}qty{TAB}lot, then Enter) into a form whose Enter moves to
//   the next field (form.exe enter), in both ways of typing: the time per scan beside the form's
//   own for the same keys posted at once.
// Each rate is the median of a few runs. Characters are as notepad shows them: a Shift-JIS
// character is one character, though two bytes and two character messages.
// With "--windows-clock", typing's plain sleeps and timed waits last to the next 15.625 ms tick,
// as on Windows at its default clock (Wine's sleeps last what they ask).

#include "velorin/sendkey/typing_method.h"
#include "velorin/sendkey/key_names.h"
#include "velorin/sendkey/key_string_parser.h"
#include "velorin/sendkey/sendkey.h"
#include "velorin/sendkey/system_input_win.h"
#include "velorin/sendkey/typing_waits_win.h"
#include "velorin/sendkey/windows_clock.h"

#include "bench_support.h"
#include "child_process.h"
#include "cpu_load.h"
#include "notepad.h"
#include "wait.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 3;  // each rate is the median of this many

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
    const double start = bench::Now();
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        velorin::ParseKeyString(keys, charToKey, [&](const velorin::TKeyAction&) { ++actions; });
    }
    const double seconds = bench::Now() - start;
    std::printf("parse: %.1f MB/s (%zu bytes x %d, %zu actions)\n", keys.size() * kRounds / seconds / 1e6,
                keys.size(), kRounds, actions);
}

struct Sample {
    const char* name;
    std::string keys;     // also the bytes notepad gets, as the text is plain
    size_t keyEvents;     // keys pressed plus character messages posted
    std::string notepad;  // what notepad then holds (UTF-8)
};

const Sample kSamples[] = {
    {"ASCII", Repeat("abcdefghij0123456789", 5), 100, Repeat("abcdefghij0123456789", 5)},
    {"Shift", Repeat("ABCDEFGHIJ", 10), 100, Repeat("ABCDEFGHIJ", 10)},
    {"Shift-JIS", Repeat("\x82\xA0\x8A\xBF", 25), 100, Repeat("あ漢", 25)},
};

// The samples as typed by default, and the shifted one again with [OUTPUT] HoldModifiers=1.
struct Typing {
    const Sample& sample;
    bool holdModifiers;
    std::string Name() const { return std::string(sample.name) + (holdModifiers ? ", held" : ""); }
};
const Typing kTypings[] = {{kSamples[0], false}, {kSamples[1], false}, {kSamples[2], false}, {kSamples[1], true}};

// The characters of UTF-8 text: every byte but the continuation bytes.
size_t Characters(const std::string& utf8) {
    size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

double Median(std::vector<double> values) { return bench::Summarize(std::move(values)).median; }

// CPU seconds of the calling thread so far.
double ThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    return bench::Seconds(kernel) + bench::Seconds(user);
}

struct Typed {
    double seconds = 0;     // from the first key to the last character in the target
    double cpuPercent = 0;  // of one processor, while SendKeys ran
};

// Types `keys` and waits for `arrived`; timed to the last character's arrival, so that a wrong
// character still gives a rate.
template <typename Arrived>
Typed TypeAndTime(const std::string& keys, Arrived arrived) {
    const double start = bench::Now();
    const double cpuStart = ThreadCpuSeconds();
    velorin::SendKeys(keys);
    const double typing = bench::Now() - start;
    const double cpu = ThreadCpuSeconds() - cpuStart;
    testkit::WaitUntil(arrived, std::chrono::seconds(30));
    return {bench::Now() - start, typing > 0 ? 100 * cpu / typing : 0};
}

void TypingIntoRecorder() {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring log = std::wstring(folder) + L"velorin-bench-recorder.log";
    testkit::ChildProcess recorder(L"\"" + testkit::ExecutableFolder() + L"key_recorder.exe\" " + log);
    HWND window = recorder.WaitForTopWindow(L"VelorinKeyRecorder");
    testkit::BringToFront(window);
    velorin::SendKeys("warm");
    for (const Typing& typing : kTypings) {
        const Sample& sample = typing.sample;
        velorin::SetHoldModifiers(typing.holdModifiers);
        std::vector<double> rates, cpu;
        for (int run = 0; run < kRuns; ++run) {
            testkit::BringToFront(window);
            // Posted last, a mark is taken once everything typed before it is in.
            const Typed typed = TypeAndTime(sample.keys, [&] {
                DWORD_PTR result = 0;
                return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
            });
            rates.push_back(static_cast<double>(sample.keyEvents) / typed.seconds);
            cpu.push_back(typed.cpuPercent);
        }
        std::printf("recorder, %-15s: %6.1f key events/s, CPU %3.0f %% (%zu key events)\n", typing.Name().c_str(),
                    Median(rates), Median(cpu), sample.keyEvents);
    }
    velorin::SetHoldModifiers(false);
    recorder.Terminate();
    ::DeleteFileW(log.c_str());
}

// Notepad's own intake: the text's bytes posted as character messages, each followed by one
// round trip. Seconds until all characters are in.
double NotepadCeiling(const testkit::Notepad& notepad, const Sample& sample) {
    notepad.Clear();
    const double start = bench::Now();
    notepad.PostCharacters(sample.keys);
    const size_t characters = Characters(sample.notepad);
    testkit::WaitUntil([&] { return Characters(notepad.Text()) >= characters; }, std::chrono::seconds(30));
    return bench::Now() - start;
}

// Notepad's intake of the key messages Velorin posts for the same text (Shift down, key down,
// key up, Shift up; character messages for double-byte characters), all posted at once with the
// Shift byte held throughout: what notepad itself needs for those messages, with no wait at all
// on the typing side. Seconds until all characters are in.
double NotepadKeyMessageCeiling(const testkit::Notepad& notepad, const Sample& sample) {
    notepad.Clear();
    notepad.BringToFront();
    const DWORD own = ::GetCurrentThreadId();
    const DWORD target = ::GetWindowThreadProcessId(notepad.Window(), nullptr);
    ::AttachThreadInput(own, target, TRUE);
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    const double start = bench::Now();
    state[VK_SHIFT] = 0x81;
    ::SetKeyboardState(state);
    const HWND edit = notepad.Edit();
    for (size_t i = 0; i < sample.keys.size(); ++i) {
        const auto byte = static_cast<unsigned char>(sample.keys[i]);
        if (byte >= 0x80) {
            ::PostMessageA(edit, WM_CHAR, byte, 1);
            continue;
        }
        const SHORT scan = ::VkKeyScanA(static_cast<CHAR>(byte));
        const bool shift = (scan & 0x100) != 0;
        const WPARAM key = static_cast<WPARAM>(scan & 0xFF);
        if (shift) ::PostMessageA(edit, WM_KEYDOWN, VK_SHIFT, 1);
        ::PostMessageA(edit, WM_KEYDOWN, key, 1);
        ::PostMessageA(edit, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        if (shift) ::PostMessageA(edit, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u));
    }
    const size_t characters = Characters(sample.notepad);
    testkit::WaitUntil([&] { return Characters(notepad.Text()) >= characters; }, std::chrono::seconds(30));
    const double seconds = bench::Now() - start;
    state[VK_SHIFT] = 0;
    ::SetKeyboardState(state);
    ::AttachThreadInput(own, target, FALSE);
    return seconds;
}

// The characters of `got` that differ from `expected`, position by position, plus those missing
// or extra at the end.
size_t WrongCharacters(const std::wstring& expected, const std::wstring& got) {
    size_t wrong = expected.size() > got.size() ? expected.size() - got.size() : got.size() - expected.size();
    for (size_t i = 0; i < std::min(expected.size(), got.size()); ++i) wrong += expected[i] != got[i];
    return wrong;
}

std::wstring Wide(const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                          wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

void TypingIntoNotepad(testkit::Notepad& notepad) {
    for (const Typing& typing : kTypings) {
        const Sample& sample = typing.sample;
        velorin::SetHoldModifiers(typing.holdModifiers);
        std::vector<double> velorin, ceiling, keyCeiling, cpu;
        std::string wrongText;
        for (int run = 0; run < kRuns; ++run) {
            ceiling.push_back(NotepadCeiling(notepad, sample));
            keyCeiling.push_back(NotepadKeyMessageCeiling(notepad, sample));
            notepad.Clear();
            notepad.BringToFront();
            const size_t characters = Characters(sample.notepad);
            const Typed typed =
                TypeAndTime(sample.keys, [&] { return Characters(notepad.Text()) >= characters; });
            velorin.push_back(typed.seconds);
            cpu.push_back(typed.cpuPercent);
            if (notepad.Text() != sample.notepad) wrongText = notepad.Text();
        }
        const double characters = static_cast<double>(Characters(sample.notepad));
        const double rate = characters / Median(velorin);
        const double ceilingRate = characters / Median(ceiling);
        const double keyCeilingRate = characters / Median(keyCeiling);
        std::printf("notepad,  %-15s: %6.1f chars/s, notepad's own intake %6.1f chars/s, ratio %.2f, CPU %3.0f %%%s\n",
                    typing.Name().c_str(), rate, ceilingRate, rate / ceilingRate, Median(cpu),
                    wrongText.empty() ? "" : " TEXT DIFFERS:");
        std::printf("           %-15s  the same key messages posted at once: %6.1f chars/s, ratio %.2f\n", "",
                    keyCeilingRate, rate / keyCeilingRate);
        if (!wrongText.empty()) std::printf("  %s\n", wrongText.c_str());
    }
    velorin::SetHoldModifiers(false);
}

// The typing part of a scan: a 13-digit code and Enter into notepad, from the call to notepad
// holding it, beside notepad's own time for the same 14 characters.
void TypingACode(testkit::Notepad& notepad) {
    const std::string code = "4901234567894";
    const Sample keys{"code", code + "\r", 28, code + "\r\n"};
    std::vector<double> velorin, own, atOnce;
    for (int run = 0; run < 10; ++run) {
        notepad.Clear();
        notepad.BringToFront();
        // Timed to the text's arrival, watched from another thread: SendKeys returns only after
        // its own wait at the end of the string.
        double start = bench::Now(), arrived = 0;
        std::thread watcher([&] {
            const LRESULT whole = static_cast<LRESULT>(code.size() + 2);
            while (::SendMessageW(notepad.Edit(), WM_GETTEXTLENGTH, 0, 0) < whole && bench::Now() - start < 10) {
                ::Sleep(1);
            }
            arrived = bench::Now();
        });
        velorin::SendKeys(code + "{ENTER}");
        watcher.join();
        notepad.WaitForText(code + "\r\n", std::chrono::seconds(10));
        velorin.push_back((arrived - start) * 1000);
        notepad.Clear();
        start = bench::Now();
        notepad.PostCharacters(code + "\r");
        notepad.WaitForText(code + "\r\n", std::chrono::seconds(10));
        own.push_back((bench::Now() - start) * 1000);
        atOnce.push_back(NotepadKeyMessageCeiling(notepad, keys) * 1000);
    }
    std::printf("a 13-digit code and Enter into notepad: median %.1f ms; notepad's own time for them %.1f ms "
                "(as character messages), %.1f ms (the same key messages posted at once)\n",
                Median(velorin), Median(own), Median(atOnce));
}

void TypingUnderLoad(testkit::Notepad& notepad) {
    // Shifted, plain and Shift-JIS characters side by side, and lines.
    const std::string keys = Repeat("AbC\x82\xA0" "dEf\x8A\xBF" "1G2h\x82\xA2{ENTER}", 4);
    const std::wstring expected = Wide(Repeat("AbCあdEf漢1G2hい\r\n", 4));
    constexpr int kRepetitions = 20;
    testkit::CpuLoad load;
    size_t wrong = 0, typed = 0;
    std::vector<double> rates;
    std::string firstWrong;
    for (int i = 0; i < kRepetitions; ++i) {
        notepad.Clear();
        notepad.BringToFront();
        const Typed time = TypeAndTime(keys, [&] { return Wide(notepad.Text()).size() >= expected.size(); });
        const std::wstring got = Wide(notepad.Text());
        const size_t wrongHere = WrongCharacters(expected, got);
        if (wrongHere && firstWrong.empty()) firstWrong = notepad.Text();
        wrong += wrongHere;
        typed += expected.size();
        rates.push_back(static_cast<double>(expected.size()) / time.seconds);
    }
    std::printf("under load (%zu spinning processes): %zu wrong of %zu characters in %d repetitions, %.1f chars/s\n",
                load.Burners(), wrong, typed, kRepetitions, Median(rates));
    if (!firstWrong.empty()) std::printf("  first wrong text:\n%s\n", firstWrong.c_str());
}

// Notepad's intake of keyboard input: the text's characters inserted into the system's input as
// Unicode key events all at once. Seconds until all characters are in.
double NotepadKeyboardCeiling(const testkit::Notepad& notepad, const Sample& sample) {
    notepad.Clear();
    notepad.BringToFront();
    velorin::Win32SystemInputPort input;
    velorin::TInputEvents events;
    velorin::AppendUnicodeCharacters(events, input.AnsiToUtf16(sample.keys));
    const double start = bench::Now();
    input.SendInput(events);
    const size_t characters = Characters(sample.notepad);
    testkit::WaitUntil([&] { return Characters(notepad.Text()) >= characters; }, std::chrono::seconds(30));
    return bench::Now() - start;
}

// The characters the Unicode key recorder has taken so far: its CHAR lines.
size_t RecordedCharacters(const std::wstring& log) {
    std::ifstream file(log.c_str());
    size_t count = 0;
    for (std::string line; std::getline(file, line);) count += line.starts_with("CHAR ");
    return count;
}

void TypingMethods(testkit::Notepad& notepad) {
    struct Way {
        const char* name;
        velorin::TTypingMethod delivery;
    };
    constexpr Way kWays[] = {{"posted", velorin::TTypingMethod::tmPostedMessages},
                             {"system input", velorin::TTypingMethod::tmSystemInput}};
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring log = std::wstring(folder) + L"velorin-bench-unicode-recorder.log";
    testkit::ChildProcess recorder(L"\"" + testkit::ExecutableFolder() + L"unicode_key_recorder.exe\" " + log);
    HWND window = recorder.WaitForTopWindow(L"VelorinKeyRecorder");
    for (const Sample& sample : kSamples) {
        std::vector<double> ceiling, keyboardCeiling;
        for (int run = 0; run < kRuns; ++run) {
            ceiling.push_back(NotepadCeiling(notepad, sample));
            keyboardCeiling.push_back(NotepadKeyboardCeiling(notepad, sample));
        }
        const size_t characters = Characters(sample.notepad);
        const double ceilingRate = static_cast<double>(characters) / Median(ceiling);
        const double keyboardRate = static_cast<double>(characters) / Median(keyboardCeiling);
        std::printf("notepad's own intake, %-9s: %6.1f chars/s as character messages, %6.1f as keyboard input\n",
                    sample.name, ceilingRate, keyboardRate);
        for (const Way& way : kWays) {
            velorin::SetTypingMethod(way.delivery);
            std::vector<double> intoNotepad, intoRecorder;
            std::string wrongText;
            for (int run = 0; run < kRuns; ++run) {
                notepad.Clear();
                notepad.BringToFront();
                intoNotepad.push_back(
                    TypeAndTime(sample.keys, [&] { return Characters(notepad.Text()) >= characters; }).seconds);
                if (notepad.Text() != sample.notepad) wrongText = notepad.Text();
                testkit::BringToFront(window);
                const size_t before = RecordedCharacters(log);
                intoRecorder.push_back(
                    TypeAndTime(sample.keys, [&] { return RecordedCharacters(log) >= before + characters; }).seconds);
            }
            const double rate = static_cast<double>(characters) / Median(intoNotepad);
            std::printf("%-12s %-9s: notepad %6.1f chars/s (ratio %.2f to its intake of messages, %.2f of keyboard "
                        "input), Unicode recorder %6.1f chars/s%s\n",
                        way.name, sample.name, rate, rate / ceilingRate, rate / keyboardRate,
                        static_cast<double>(characters) / Median(intoRecorder),
                        wrongText.empty() ? "" : " TEXT DIFFERS:");
            if (!wrongText.empty()) std::printf("  %s\n", wrongText.c_str());
        }
    }
    velorin::SetTypingMethod(velorin::TTypingMethod::tmPostedMessages);
    recorder.Terminate();
    ::DeleteFileW(log.c_str());
}

// The same kanji from a reader set to Shift-JIS and from one set to UTF-8 ([RX_DATA] Encoding=1),
// each way of typing, into notepad, runs of the two taken in turn: the UTF-8 rate beside the
// Shift-JIS one, and their ratio.
void TypingUtf8(testkit::Notepad& notepad) {
    const std::string shiftJis = Repeat("\x8E\x52\x93\x63\x91\xBE\x98\x59", 25);              // 山田太郎
    const std::string utf8 = Repeat("\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", 25);  // 山田太郎
    const std::string expected = Repeat("山田太郎", 25);
    const size_t characters = Characters(expected);
    for (const auto method : {velorin::TTypingMethod::tmPostedMessages, velorin::TTypingMethod::tmSystemInput}) {
        velorin::SetTypingMethod(method);
        std::vector<double> fromShiftJis, fromUtf8;
        bool differs = false;
        for (int run = 0; run < kRuns; ++run) {
            for (const bool isUtf8 : {false, true}) {
                notepad.Clear();
                notepad.BringToFront();
                const double start = bench::Now();
                velorin::SendKeys(isUtf8 ? utf8 : shiftJis, nullptr, nullptr, nullptr,
                                  isUtf8 ? velorin::TKeyTextEncoding::keUtf8 : velorin::TKeyTextEncoding::keShiftJis);
                testkit::WaitUntil([&] { return Characters(notepad.Text()) >= characters; }, std::chrono::seconds(30));
                (isUtf8 ? fromUtf8 : fromShiftJis).push_back(bench::Now() - start);
                differs = differs || notepad.Text() != expected;
            }
        }
        const double sjisRate = static_cast<double>(characters) / Median(fromShiftJis);
        const double utf8Rate = static_cast<double>(characters) / Median(fromUtf8);
        std::printf("kanji, %-12s: Shift-JIS %6.1f chars/s, UTF-8 %6.1f chars/s, ratio %.2f (%zu characters)%s\n",
                    method == velorin::TTypingMethod::tmSystemInput ? "system input" : "posted", sjisRate, utf8Rate,
                    utf8Rate / sjisRate, characters, differs ? " TEXT DIFFERS" : "");
    }
    velorin::SetTypingMethod(velorin::TTypingMethod::tmPostedMessages);
}

// A till's code field on a slow machine: 300 ms a character, its text selected on Enter for the
// next scan to replace; the codes it took are listed in its window's caption.
constexpr const char* kFieldScans[] = {"Ab3Cd5E7\r", "Fg9Hj2K4\r", "Lm6Np8Q1\r", "Rs3Tu5V7\r", "Wx9Yz2A4\r"};

std::string FieldCaption(HWND window) {
    char caption[512] = {};
    ::GetWindowTextA(window, caption, sizeof caption);
    return caption;
}

// Once the field has taken the last scan's Enter: its code whole and selected. Looked at from
// another thread than the one that types, as the typing waits for the field too.
bool FieldTookAll(const testkit::Notepad& field) {
    const std::string last = kFieldScans[std::size(kFieldScans) - 1];
    DWORD start = 0, end = 0;
    ::SendMessageW(field.Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return field.Text() + "\r" == last && start == 0 && end == last.size() - 1;
}

void TypingIntoASlowField() {
    testkit::Notepad field(L"\"" + testkit::ExecutableFolder() + L"busy_edit.exe\" field 300", L"VelorinBusyEdit");
    std::string expected;
    for (const char* scan : kFieldScans) expected += scan;
    std::vector<double> velorin, own;
    std::string wrong;
    for (int run = 0; run < kRuns; ++run) {
        // The field's own time: the scans' characters posted at once, each Enter as its key.
        field.Clear();
        ::SetWindowTextA(field.Window(), "");
        double start = bench::Now();
        for (const char* scan : kFieldScans) {
            for (const char* c = scan; *c; ++c) {
                if (*c == '\r') {
                    ::PostMessageW(field.Edit(), WM_KEYDOWN, VK_RETURN, 1);
                    ::PostMessageW(field.Edit(), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
                } else {
                    ::PostMessageW(field.Edit(), WM_CHAR, static_cast<unsigned char>(*c), 1);
                }
            }
        }
        testkit::WaitUntil([&] { return FieldTookAll(field); }, std::chrono::seconds(60));
        own.push_back(bench::Now() - start);

        // Velorin's: scan after scan as the resident program types them, until the last call has
        // returned (the next scan waits for it) and the field has taken the last Enter.
        field.Clear();
        ::SetWindowTextA(field.Window(), "");
        field.BringToFront();
        start = bench::Now();
        double took = 0;
        std::thread watcher([&] {
            while (!FieldTookAll(field) && bench::Now() - start < 60) ::Sleep(1);
            took = bench::Now();
        });
        for (const char* scan : kFieldScans) velorin::SendKeys(scan);
        const double returned = bench::Now();
        watcher.join();
        velorin.push_back(std::max(returned, took) - start);
        if (FieldCaption(field.Window()) != expected) wrong = FieldCaption(field.Window());
    }
    const double scans = static_cast<double>(std::size(kFieldScans));
    std::printf("slow single-line field (300 ms a character, its text selected on Enter), %zu scans of 8 characters "
                "and Enter: %.0f ms a scan, the field's own time %.0f ms, ratio %.2f%s\n",
                std::size(kFieldScans), Median(velorin) / scans * 1000, Median(own) / scans * 1000,
                Median(velorin) / Median(own), wrong.empty() ? "" : " CODES DIFFER:");
    if (!wrong.empty()) std::printf("  %s\n", wrong.c_str());
}

// A form of three fields (form.exe enter: Tab and Enter move to the next field): ten scans of
// three fields, each code{TAB}qty{TAB}lot and Enter, the fields emptied and the first focused
// before each. Velorin's time per scan beside the form's own for the same keys posted at once,
// each to the field that has the focus by then (so not waited for, and the keys are known to
// fall right), for both ways of typing.
void TypingIntoAForm() {
    testkit::ChildProcess form(L"\"" + testkit::ExecutableFolder() + L"form.exe\" enter");
    const HWND window = form.WaitForTopWindow(L"VelorinForm");
    HWND fields[3];
    for (int i = 0; i < 3; ++i) fields[i] = ::GetDlgItem(window, 100 + i);
    constexpr int kScans = 10;
    // A scan's three fields: a code, a quantity, a lot.
    const auto partsOf = [](int scan) {
        std::array<std::string, 3> parts{"C", "", "L"};
        parts[0] += std::to_string(4900 + scan);
        parts[1] += std::to_string(scan + 1);
        parts[2] += std::to_string(70 + scan);
        return parts;
    };
    const auto scanText = [&](int scan) {
        const std::array<std::string, 3> parts = partsOf(scan);
        std::string keys;
        for (size_t i = 0; i < parts.size(); ++i) {
            keys += parts[i];
            keys += i + 1 < parts.size() ? "{TAB}" : "{ENTER}";
        }
        return keys;
    };
    const auto fieldText = [](HWND field) {
        char text[64] = {};
        ::SendMessageA(field, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    const auto tookScan = [&](int scan) {
        const std::array<std::string, 3> parts = partsOf(scan);
        return fieldText(fields[0]) == parts[0] && fieldText(fields[1]) == parts[1] && fieldText(fields[2]) == parts[2];
    };
    const auto reset = [&] {
        for (HWND field : fields) ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        ::PostMessageW(window, WM_SETFOCUS, 0, 0);
        testkit::WaitUntil([&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == fields[0];
        });
    };
    std::vector<double> own;
    for (int run = 0; run < kRuns; ++run) {
        double total = 0;
        for (int scan = 0; scan < kScans; ++scan) {
            reset();
            const std::array<std::string, 3> parts = partsOf(scan);
            const double start = bench::Now();
            for (int i = 0; i < 3; ++i) {
                for (const char c : parts[i]) ::PostMessageW(fields[i], WM_CHAR, static_cast<unsigned char>(c), 1);
                ::PostMessageW(fields[i], WM_KEYDOWN, i < 2 ? VK_TAB : VK_RETURN, 1);
                ::PostMessageW(fields[i], WM_KEYUP, i < 2 ? VK_TAB : VK_RETURN, static_cast<LPARAM>(0xC0000001u));
            }
            testkit::WaitUntil([&] { return tookScan(scan); }, std::chrono::seconds(10));
            total += bench::Now() - start;
        }
        own.push_back(total);
    }
    for (const velorin::TTypingMethod method : {velorin::TTypingMethod::tmPostedMessages, velorin::TTypingMethod::tmSystemInput}) {
        velorin::SetTypingMethod(method);
        std::vector<double> velorin;
        int wrong = 0;
        for (int run = 0; run < kRuns; ++run) {
            double total = 0;
            for (int scan = 0; scan < kScans; ++scan) {
                reset();
                testkit::BringToFront(window);
                const double start = bench::Now();
                velorin::SendKeys(scanText(scan));
                testkit::WaitUntil([&] { return tookScan(scan); }, std::chrono::seconds(10));
                total += bench::Now() - start;
                if (!tookScan(scan)) ++wrong;
            }
            velorin.push_back(total);
        }
        std::printf("form of three fields (Enter moves on), %d scans code{TAB}qty{TAB}lot{ENTER}, %s: %.0f ms a scan, "
                    "the form's own time %.0f ms, ratio %.2f%s\n",
                    kScans, method == velorin::TTypingMethod::tmSystemInput ? "system input" : "posted",
                    Median(velorin) / kScans * 1000, Median(own) / kScans * 1000, Median(velorin) / Median(own),
                    wrong ? " SCANS WRONG" : "");
    }
    velorin::SetTypingMethod(velorin::TTypingMethod::tmPostedMessages);
    form.Terminate();
}

}  // namespace

// Arguments name the parts to run (parse recorder notepad code load methods field form utf8); none
// runs them all. "--windows-clock" simulates Windows' default clock for typing's waits.
int main(int argc, char** argv) {
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (const auto clock = std::find(parts.begin(), parts.end(), "--windows-clock"); clock != parts.end()) {
        parts.erase(clock);
        velorin::SimulateWindowsClock(true);
    }
    std::printf("typing's waits on %s\n", velorin::WindowsClockSimulated()
                                                ? "Windows' default clock (simulated: plain sleeps and time-outs to the next 15.625 ms tick)"
                                                : "Wine's clock (a sleep lasts what it asks)");
    std::printf("typing's short waits: %s\n", velorin::TypingWaits().Kind());
    const auto wanted = [&](const char* part) { return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end(); };
    return bench::Main("sendkey_bench", [&] {
        if (wanted("parse")) ParseRate();
        if (wanted("recorder")) TypingIntoRecorder();
        if (wanted("field")) TypingIntoASlowField();
        if (wanted("form")) TypingIntoAForm();
        if (!wanted("notepad") && !wanted("code") && !wanted("load") && !wanted("methods") && !wanted("utf8")) return 0;
        testkit::Notepad notepad;
        notepad.BringToFront();
        velorin::SendKeys("warm");
        notepad.WaitForText("warm");  // its last character may still be on its way
        if (wanted("notepad")) TypingIntoNotepad(notepad);
        if (wanted("code")) TypingACode(notepad);
        if (wanted("load")) TypingUnderLoad(notepad);
        if (wanted("methods")) TypingMethods(notepad);
        if (wanted("utf8")) TypingUtf8(notepad);
        return 0;
    });
}
