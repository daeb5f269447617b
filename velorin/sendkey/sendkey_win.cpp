#include "velorin/sendkey/sendkey.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/notice_box.h"
#include "platform/str_to_int.h"
#include "platform/text.h"
#include "velorin/sendkey/typing_method.h"
#include "velorin/sendkey/key_injector.h"
#include "velorin/sendkey/key_string_parser.h"
#include "velorin/sendkey/system_input_win.h"

#include <windows.h>

#include <functional>
#include <utility>

namespace velorin {
namespace {

static_assert(kWmKeyDown == WM_KEYDOWN && kWmKeyUp == WM_KEYUP && kWmChar == WM_CHAR && kWmSysKeyDown == WM_SYSKEYDOWN);
static_assert(kVkShift == VK_SHIFT && kVkControl == VK_CONTROL);

// How long one round trip may take before the target counts as hung for the rest of a key.
constexpr UINT kRoundTripTimeoutMs = 200;

std::function<void()>& UnclosedBraceTeller() {
    static std::function<void()> teller;
    return teller;
}

HWND ToHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle FromHwnd(HWND window) { return reinterpret_cast<WindowHandle>(window); }

// The desktop: the system's desktop window (what Wine shows, class "#32769"), the shell's
// ("Progman"), or the window Windows puts its icons in once the desktop has been shown
// ("WorkerW"). Keys there search among the icons.
bool IsDesktop(HWND root) {
    if (root == ::GetDesktopWindow() || root == ::GetShellWindow()) return true;
    wchar_t className[16] = {};
    ::GetClassNameW(root, className, 16);
    return ::lstrcmpW(className, L"Progman") == 0 || ::lstrcmpW(className, L"WorkerW") == 0;
}

TTargetKind TargetKindOf(HWND focus) {
    const HWND root = focus == ::GetDesktopWindow() ? focus : ::GetAncestor(focus, GA_ROOT);
    DWORD process = 0;
    ::GetWindowThreadProcessId(root ? root : focus, &process);
    if (process == ::GetCurrentProcessId()) return TTargetKind::tkOwnProgram;
    if (!root || IsDesktop(root)) return TTargetKind::tkDesktop;
    return TTargetKind::tkApplication;
}

// An edit control (plain or rich), whose length is the text it holds. Other windows answer
// WM_GETTEXTLENGTH with their caption, which typing does not change.
bool IsEditControl(HWND window) {
    char className[32] = {};
    ::GetClassNameA(window, className, sizeof className);
    return ::lstrcmpiA(className, "Edit") == 0 || ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, className, 8,
                                                                    "RichEdit", 8) == CSTR_EQUAL;
}

class Win32KeyInputPort final : public KeyInputPort {
public:
    std::uint32_t CurrentThreadId() override { return ::GetCurrentThreadId(); }
    WindowHandle ForegroundWindow() override { return FromHwnd(::GetForegroundWindow()); }
    std::uint32_t WindowThreadId(WindowHandle window) override {
        return ::GetWindowThreadProcessId(ToHwnd(window), nullptr);
    }
    void AttachThreadInput(std::uint32_t attachFrom, std::uint32_t attachTo, bool attach) override {
        ::AttachThreadInput(attachFrom, attachTo, attach ? TRUE : FALSE);
    }
    WindowHandle Focus() override { return FromHwnd(::GetFocus()); }
    WindowHandle ThreadFocus(std::uint32_t threadId) override {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(threadId, &info) ? FromHwnd(info.hwndFocus) : 0;
    }
    TTargetKind KindOfTarget(WindowHandle focus) override { return TargetKindOf(ToHwnd(focus)); }
    // While a Shift or Control of ours is held, a wait for the target handles no message sent to
    // this thread: a sent message is handled inside the wait (SendMessageTimeout does so unless
    // told SMTO_BLOCK), and the serial component's notification reads the port there.
    void HoldOwnWork(bool held) override { waitFlags_ = held ? SMTO_BLOCK | SMTO_ABORTIFHUNG : kWaitFlags; }
    void SetActiveWindow(WindowHandle window) override { ::SetActiveWindow(ToHwnd(window)); }
    // Windows refuses a post to a window that is gone, to one of a process with higher rights
    // (an application run as administrator; Wine knows no such levels and posts), and to a
    // thread whose queue is full.
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::uint32_t lParam) override {
        // lParam is a 32-bit pattern; zero-extended so both builds post the same bits.
        const BOOL posted =
            ::PostMessageA(ToHwnd(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
        return posted != FALSE;
    }
    void GetKeyboardState(KeyboardState& state) override { ::GetKeyboardState(state.data()); }
    void SetKeyboardState(const KeyboardState& state) override {
        KeyboardState copy = state;  // the API takes a non-const pointer
        ::SetKeyboardState(copy.data());
    }
    void ProcessMessages() override { plat::Application.ProcessMessages(); }
    // Sleeps rather than spins: the pause is there for the target, and on a busy machine a
    // spinning typist takes the processor the target needs to catch up (and used 80 to 90 % of
    // a core while typing).
    void KeyPause() override { ::Sleep((kKeyPauseMicroseconds + 999) / 1000); }
    // Between two looks at a target's text. Under Wine a sleep of 1 ms lasts about that; on
    // Windows it may last a timer tick, which the target spends on its keys.
    void Doze() override { ::Sleep(1); }
    std::int16_t ScanCharacter(std::uint8_t character) override {
        return static_cast<std::int16_t>(::VkKeyScanA(static_cast<CHAR>(character)));
    }
    bool Cancelled() override { return plat::Application.Terminated(); }
    bool RoundTrip(WindowHandle target) override {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutA(ToHwnd(target), WM_NULL, 0, 0, waitFlags_, kRoundTripTimeoutMs, &result) != 0;
    }
    // Asked in the window's own character set. Windows documents that WM_GETTEXTLENGTH asked by
    // an ANSI caller of a Unicode window may answer more than the text holds (room for a
    // double-byte conversion), which would make characters seem in that are still on their way;
    // Wine answers exactly either way, so no test under Wine shows it. A Unicode window is asked
    // in UTF-16 units, an ANSI one in bytes (TextUnit), and typing counts in the same units.
    bool TextLength(WindowHandle target, std::int64_t& length) override {
        const HWND window = ToHwnd(target);
        if (!IsEditControl(window)) return false;
        DWORD_PTR result = 0;
        const LRESULT answered =
            ::IsWindowUnicode(window)
                ? ::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, waitFlags_, kRoundTripTimeoutMs, &result)
                : ::SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, waitFlags_, kRoundTripTimeoutMs, &result);
        if (!answered) return false;
        length = static_cast<std::int64_t>(result);
        return true;
    }
    bool HoldsText(WindowHandle target) override { return IsEditControl(ToHwnd(target)); }
    TTextUnit TextUnit(WindowHandle target) override {
        return ::IsWindowUnicode(ToHwnd(target)) ? TTextUnit::tuUtf16 : TTextUnit::tuByte;
    }
    bool NothingSelected(WindowHandle target, std::int64_t textLength) override {
        TextSelection selection;
        return Selection(target, textLength, selection) && selection.start == selection.end;
    }
    bool Selection(WindowHandle target, std::int64_t textLength, TextSelection& selection) override {
        // The answer packs both ends in 16 bits each: past that length it cannot tell.
        if (textLength > 0xFFFF || !IsEditControl(ToHwnd(target))) return false;
        DWORD_PTR ends = 0;
        if (!::SendMessageTimeoutA(ToHwnd(target), EM_GETSEL, 0, 0, waitFlags_, kRoundTripTimeoutMs, &ends)) {
            return false;
        }
        selection = {LOWORD(ends), HIWORD(ends)};
        return true;
    }
    std::uint64_t Microseconds() override {
        LARGE_INTEGER frequency, now;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&now);
        return static_cast<std::uint64_t>(now.QuadPart) / static_cast<std::uint64_t>(frequency.QuadPart) * 1000000 +
               static_cast<std::uint64_t>(now.QuadPart) % static_cast<std::uint64_t>(frequency.QuadPart) * 1000000 /
                   static_cast<std::uint64_t>(frequency.QuadPart);
    }
    // A notice: the scans that come while it is up are typed as they come.
    void ShowUnclosedBraceError() override {
        if (UnclosedBraceTeller()) return UnclosedBraceTeller()();
        plat::ShowNotice("不正な文字があります", plat::MessageDlgCaption(plat::TMsgDlgType::mtError),
                         plat::TMsgDlgType::mtError);
    }

private:
    static constexpr UINT kWaitFlags = SMTO_NORMAL | SMTO_ABORTIFHUNG;
    UINT waitFlags_ = kWaitFlags;
};

}  // namespace

void SetUnclosedBraceTeller(std::function<void()> tell) { UnclosedBraceTeller() = std::move(tell); }

TTypingFailure SendKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget, TKeyParseEnd* parseEnd) {
    Win32KeyInputPort port;
    TKeyParseResult result;
    TTypingFailure failure = TTypingFailure::tfNone;
    if (TypingMethod() == TTypingMethod::tmSystemInput) {
        Win32SystemInputPort input;
        SystemInputInjector injector(port, input);
        result = injector.SendKeys(keys, scanTarget);
        failure = injector.Failure();
    } else {
        // A pace learnt and an Enter still to come carry over to the next string to the same
        // control. Typing runs on the main thread only.
        static TextWatchMemory memory;
        KeyInjector injector(port, HoldModifiers(), &memory);
        result = injector.SendKeys(keys);
        failure = injector.Failure();
    }
    if (parseEnd) *parseEnd = result.End;
    if (result.End == TKeyParseEnd::kpeBadCount) {
        throw plat::EConvertError(plat::NotAnIntegerMessage(plat::AnsiToUtf8(result.CountText)));
    }
    if (result.End == TKeyParseEnd::kpeCountTooLarge) {
        throw plat::EConvertError(CountTooLargeMessage(plat::AnsiToUtf8(result.CountText)));
    }
    return failure;
}

}  // namespace velorin
