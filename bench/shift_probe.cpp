// Why does a target in another process miss the Shift that typing holds in the shared keyboard
// state? A probe window (this program started again with "--target") counts every posted message
// it takes and logs the Shift byte its own GetKeyboardState shows for each key-down, and answers
// sent queries. Each experiment runs on a quiet machine and with every processor busy:
//   1. visibility: after SetKeyboardState on our side, how many queries (and how long) until the
//      target's GetKeyboardState and GetKeyState show the new byte;
//   2. round trips: after posting n messages, does one sent WM_NULL per message let the target
//      take them all? (a sent message is handled before any posted one, whenever the target asks)
//   3. typing: shifted keys with Shift released after no wait, after round trips alone, after
//      round trips and 1, 2 or 5 ms, after one 10 ms pause (after the key-down, or after the
//      key-up), after the target has taken the key (a cooperating target says when), and after
//      the two 10 ms pauses;
//   4. Wine's notepad: how fast it takes 100 characters as key presses and as character
//      messages, posted at once and with round trips between;
//   5. Wine's notepad: how many round trips it answers per character it makes, read from where
//      its caret stands.

#include "bench_support.h"

#include "child_process.h"
#include "cpu_load.h"
#include "notepad.h"
#include "platform/executable_path.h"
#include "wait.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kQueryTaken = WM_APP;         // returns how many posted messages the target took
constexpr UINT kQueryShift = WM_APP + 1;     // returns GetKeyboardState's and GetKeyState's Shift
constexpr UINT kQueryVerdicts = WM_APP + 2;  // returns key-downs seen with Shift held (high) and not (low); resets
constexpr UINT kFiller = WM_APP + 3;         // a posted message that does nothing

// --- the probe target -------------------------------------------------------------------------

LONG g_taken = 0;
LONG g_withShift = 0;
LONG g_withoutShift = 0;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kQueryTaken: return g_taken;
    case kQueryShift: {
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        return state[VK_SHIFT] | ((::GetKeyState(VK_SHIFT) & 0xFF) << 8);
    }
    case kQueryVerdicts: {
        const LRESULT verdicts = (g_withShift << 16) | g_withoutShift;
        g_withShift = g_withoutShift = 0;
        return verdicts;
    }
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: return ::DefWindowProcA(window, message, wParam, lParam);
    }
}

int RunTarget() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ProbeProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VelorinShiftProbe";
    ::RegisterClassA(&windowClass);
    HWND window = ::CreateWindowExA(0, "VelorinShiftProbe", "Shift probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200,
                                    100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ::SetForegroundWindow(window);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ++g_taken;
        if (msg.message == WM_KEYDOWN && msg.wParam != VK_SHIFT) {
            // What TranslateMessage reads to make the character.
            BYTE state[256] = {};
            ::GetKeyboardState(state);
            ++(state[VK_SHIFT] == 0x81 ? g_withShift : g_withoutShift);
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return 0;
}

// --- the experiments --------------------------------------------------------------------------


LRESULT Query(HWND target, UINT message) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(target, message, 0, 0, SMTO_NORMAL, 1000, &result);
    return static_cast<LRESULT>(result);
}

void SetShiftByte(BYTE value) {
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    state[VK_SHIFT] = value;
    ::SetKeyboardState(state);
}

void Visibility(HWND target) {
    int late = 0, worstQueries = 0, tickMoved = 0;
    double worstMs = 0;
    constexpr int kRounds = 200;
    for (int i = 0; i < kRounds; ++i) {
        const BYTE value = (i % 2) ? 0x00 : 0x81;
        SetShiftByte(value);
        const double start = bench::Now();
        const DWORD tick = ::GetTickCount();
        int queries = 0;
        for (LRESULT seen = -1; queries < 1000; ) {
            seen = Query(target, kQueryShift);
            ++queries;
            if ((seen & 0xFF) == value && (((seen >> 8) & 0x81) == (value & 0x81))) break;
        }
        if (queries > 1) {
            ++late;
            tickMoved += ::GetTickCount() != tick;
        }
        worstQueries = std::max(worstQueries, queries);
        worstMs = std::max(worstMs, (bench::Now() - start) * 1000);
    }
    std::printf("  1. visibility: %d of %d changes of the Shift byte not seen by the target's first query"
                " (worst %d queries, %.2f ms; tick count moved meanwhile in %d)\n",
                late, kRounds, worstQueries, worstMs, tickMoved);
}

void RoundTrips(HWND target) {
    constexpr int kRounds = 300;
    int short1 = 0, short2 = 0;
    long missing = 0;
    for (int i = 0; i < kRounds; ++i) {
        const LRESULT before = Query(target, kQueryTaken);  // the target has taken everything
        constexpr int kPosted = 3;
        for (int p = 0; p < kPosted; ++p) ::PostMessageA(target, kFiller, 0, 0);
        for (int r = 0; r < kPosted; ++r) Query(target, WM_NULL);
        const LRESULT afterN = Query(target, kQueryTaken) - before;  // one more round trip
        for (int r = 0; r < 2; ++r) Query(target, WM_NULL);
        const LRESULT afterN3 = Query(target, kQueryTaken) - before;
        short1 += afterN < kPosted;
        short2 += afterN3 < kPosted;
        missing += kPosted - std::min<LRESULT>(afterN3, kPosted);
        // Let it catch up before the next round.
        for (int wait = 0; wait < 100 && Query(target, kQueryTaken) - before < kPosted; ++wait) ::Sleep(1);
    }
    std::printf("  2. round trips: 3 posted, then 4 round trips: not all taken in %d of %d; 6 round trips:"
                " not all taken in %d (%ld messages left over)\n",
                short1, kRounds, short2, missing);
}

enum class Release { kAtOnce, kRoundTrips, kRoundTripsAnd1, kRoundTripsAnd2, kRoundTripsAnd5, kFirstPause, kSecondPause,
                     kTaken, kPauses };
const char* ReleaseName(Release release) {
    switch (release) {
    case Release::kAtOnce: return "Shift released at once";
    case Release::kRoundTrips: return "after one round trip per message + 2";
    case Release::kRoundTripsAnd1: return "after those round trips and 1 ms";
    case Release::kRoundTripsAnd2: return "after those round trips and 2 ms";
    case Release::kRoundTripsAnd5: return "after those round trips and 5 ms";
    case Release::kFirstPause: return "after 10 ms from the key-down alone";
    case Release::kSecondPause: return "after 10 ms from the key-up alone";
    case Release::kTaken: return "once the target has taken the key";
    case Release::kPauses: return "after two 10 ms pauses + round trips";
    }
    return "";
}

// What is waited after the round trips, in milliseconds.
double PauseAfterRoundTrips(Release release) {
    switch (release) {
    case Release::kRoundTripsAnd1: return 1;
    case Release::kRoundTripsAnd2: return 2;
    case Release::kRoundTripsAnd5: return 5;
    default: return 0;
    }
}

void BusyWaitMs(double ms) {
    const double end = bench::Now() + ms / 1000;
    while (bench::Now() < end) {
    }
}

void Typing(HWND target, Release release) {
    constexpr int kKeys = 200;
    Query(target, kQueryVerdicts);
    const double start = bench::Now();
    for (int i = 0; i < kKeys; ++i) {
        const LRESULT before = Query(target, kQueryTaken);
        ::PostMessageA(target, WM_KEYDOWN, VK_SHIFT, 1);
        SetShiftByte(0x81);
        ::PostMessageA(target, WM_KEYDOWN, 'A', 1);
        if (release == Release::kPauses || release == Release::kFirstPause) BusyWaitMs(10);
        ::PostMessageA(target, WM_KEYUP, 'A', 0xC0000001);
        if (release == Release::kPauses || release == Release::kSecondPause) BusyWaitMs(10);
        const double pause = PauseAfterRoundTrips(release);
        if (release == Release::kRoundTrips || release == Release::kPauses || pause > 0) {
            for (int r = 0; r < 5; ++r) Query(target, WM_NULL);
        }
        if (pause > 0) BusyWaitMs(pause);
        if (release == Release::kTaken) {
            // Shift down, A down, A up, and the WM_CHAR that TranslateMessage posted.
            while (Query(target, kQueryTaken) - before < 4) {
            }
        }
        ::PostMessageA(target, WM_KEYUP, VK_SHIFT, 0xC0000001);
        SetShiftByte(0x00);
        // Every key begins with the target caught up, so keys cannot disturb each other.
        for (int wait = 0; wait < 1000 && Query(target, kQueryTaken) - before < 5; ++wait) ::Sleep(1);
    }
    const double seconds = bench::Now() - start;
    const LRESULT verdicts = Query(target, kQueryVerdicts);
    std::printf("  3. %-38s: %3ld of %d key-downs taken without Shift (%.0f keys/s with the catching up)\n",
                ReleaseName(release), static_cast<long>(verdicts & 0xFFFF), kKeys, kKeys / seconds);
}

// How fast notepad takes 100 characters when nothing waits for it: as key presses (the character
// made by its TranslateMessage), as character messages, and as key presses with one round trip
// after each.
void NotepadIntake() {
    testkit::Notepad notepad;
    notepad.BringToFront();
    HWND edit = notepad.Edit();
    const auto timed = [&](const char* name, auto post) {
        notepad.Clear();
        const double start = bench::Now();
        for (int i = 0; i < 100; ++i) post(i);
        testkit::WaitUntil([&] { return notepad.Text().size() >= 100; }, std::chrono::seconds(30));
        std::printf("  4. notepad, 100 %-36s: %6.1f chars/s\n", name, 100 / (bench::Now() - start));
    };
    const DWORD thread = ::GetWindowThreadProcessId(edit, nullptr);
    ::AttachThreadInput(::GetCurrentThreadId(), thread, TRUE);
    timed("key presses posted at once", [&](int i) {
        ::PostMessageA(edit, WM_KEYDOWN, 'A' + i % 20, 1);
        ::PostMessageA(edit, WM_KEYUP, 'A' + i % 20, 0xC0000001);
    });
    timed("key presses, a round trip after each", [&](int i) {
        ::PostMessageA(edit, WM_KEYDOWN, 'A' + i % 20, 1);
        ::PostMessageA(edit, WM_KEYUP, 'A' + i % 20, 0xC0000001);
        Query(edit, WM_NULL);
    });
    timed("key presses, four round trips each", [&](int i) {
        ::PostMessageA(edit, WM_KEYDOWN, 'A' + i % 20, 1);
        ::PostMessageA(edit, WM_KEYUP, 'A' + i % 20, 0xC0000001);
        for (int r = 0; r < 4; ++r) Query(edit, WM_NULL);
    });
    timed("key presses, attach and a round trip", [&](int i) {
        ::AttachThreadInput(::GetCurrentThreadId(), thread, TRUE);
        ::PostMessageA(edit, WM_KEYDOWN, 'A' + i % 20, 1);
        ::PostMessageA(edit, WM_KEYUP, 'A' + i % 20, 0xC0000001);
        Query(edit, WM_NULL);
    });
    // Capitals one at a time, each with Shift down in the keyboard state and its messages, the next
    // only once the one before is in (looked at without pause): the fastest any typing can be that
    // lets the Shift byte go back to 0 between two capitals. Then the same with the byte left held.
    const auto oneAtATime = [&](bool release) {
        return [&, release](int i) {
            SetShiftByte(0x81);
            ::PostMessageA(edit, WM_KEYDOWN, VK_SHIFT, 1);
            ::PostMessageA(edit, WM_KEYDOWN, 'A' + i % 20, 1);
            ::PostMessageA(edit, WM_KEYUP, 'A' + i % 20, 0xC0000001);
            while (static_cast<int>(Query(edit, WM_GETTEXTLENGTH)) < i + 1) {
            }
            ::PostMessageA(edit, WM_KEYUP, VK_SHIFT, 0xC0000001);
            if (release) SetShiftByte(0);
        };
    };
    timed("capitals, each once the last is in", oneAtATime(true));
    timed("capitals, each once the last is in, held", oneAtATime(false));
    SetShiftByte(0);
    timed("capitals posted at once", [&](int i) {
        SetShiftByte(0x81);
        ::PostMessageA(edit, WM_KEYDOWN, VK_SHIFT, 1);
        ::PostMessageA(edit, WM_KEYDOWN, 'A' + i % 20, 1);
        ::PostMessageA(edit, WM_KEYUP, 'A' + i % 20, 0xC0000001);
        ::PostMessageA(edit, WM_KEYUP, VK_SHIFT, 0xC0000001);
    });
    testkit::WaitUntil([&] { return notepad.Text().size() >= 100; }, std::chrono::seconds(30));
    SetShiftByte(0);
    timed("character messages posted at once", [&](int i) { ::PostMessageA(edit, WM_CHAR, 'a' + i % 20, 1); });
    timed("character messages, a round trip each", [&](int i) {
        ::PostMessageA(edit, WM_CHAR, 'a' + i % 20, 1);
        Query(edit, WM_NULL);
    });
    // How many round trips notepad answers per character it makes: 10 key presses posted at
    // once, then round trips one at a time, reading after each where notepad's caret stands
    // (GetGUIThreadInfo asks nothing of notepad itself).
    const auto caretX = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        ::GetGUIThreadInfo(thread, &info);
        return info.rcCaret.left;
    };
    int roundTrips = 0, worstRun = 0;
    for (int round = 0; round < 10; ++round) {
        notepad.Clear();
        testkit::WaitUntil([&] { return caretX() <= 1; }, std::chrono::seconds(2));
        for (int i = 0; i < 10; ++i) {
            ::PostMessageA(edit, WM_KEYDOWN, 'A' + i, 1);
            ::PostMessageA(edit, WM_KEYUP, 'A' + i, 0xC0000001);
        }
        long last = caretX();
        int sinceMove = 0, moves = 0;
        for (int r = 0; r < 400 && moves < 10; ++r) {
            Query(edit, WM_NULL);
            ++roundTrips;
            ++sinceMove;
            const long x = caretX();
            if (x != last) {
                ++moves;
                worstRun = std::max(worstRun, sinceMove);
                sinceMove = 0;
                last = x;
            }
        }
    }
    std::printf("  5. notepad answered %.1f round trips per character made (3 messages each), at most %d"
                " between two characters\n", roundTrips / 100.0, worstRun);
    ::AttachThreadInput(::GetCurrentThreadId(), thread, FALSE);
}

void RunAll(HWND target) {
    Visibility(target);
    RoundTrips(target);
    for (Release release : {Release::kAtOnce, Release::kRoundTrips, Release::kRoundTripsAnd1, Release::kRoundTripsAnd2,
                            Release::kRoundTripsAnd5, Release::kFirstPause, Release::kSecondPause, Release::kTaken,
                            Release::kPauses}) {
        Typing(target, release);
    }
    NotepadIntake();
    testkit::BringToFront(target);
    // Leaving notepad's input gave ours a fresh one: share the probe's again.
    ::AttachThreadInput(::GetCurrentThreadId(), ::GetWindowThreadProcessId(target, nullptr), TRUE);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--target") == 0) return RunTarget();

    testkit::ChildProcess probe(L"\"" + plat::ExecutablePath() + L"\" --target");
    HWND target = probe.WaitForTopWindow(L"VelorinShiftProbe");
    if (!target) {
        std::printf("shift_probe: the probe window did not come up\n");
        return 1;
    }
    testkit::BringToFront(target);
    // Typing's way: our thread attached to the target's, so both share one keyboard state.
    ::AttachThreadInput(::GetCurrentThreadId(), ::GetWindowThreadProcessId(target, nullptr), TRUE);

    std::printf("quiet machine:\n");
    RunAll(target);
    {
        testkit::CpuLoad load;
        std::printf("every processor busy (%zu spinning processes):\n", load.Burners());
        RunAll(target);
    }
    ::AttachThreadInput(::GetCurrentThreadId(), ::GetWindowThreadProcessId(target, nullptr), FALSE);
    return 0;
}
