#include "velorin/sendkey/sendkey.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/notice_box.h"
#include "platform/str_to_int.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "velorin/sendkey/key_injector.h"
#include "velorin/sendkey/key_string_parser.h"
#include "velorin/sendkey/system_input_win.h"
#include "velorin/sendkey/typing_method.h"
#include "velorin/sendkey/typing_waits_win.h"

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

// A character's code page 932 bytes, only when they stand for it exactly: no best fit (which
// would make a "?" or a look-alike of it), and back again the same character.
std::optional<std::string> AnsiOfCodePoint(char32_t code) {
    constexpr UINT kShiftJis = 932;
    const std::u16string units = plat::Utf16Of(code);
    const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
    const int count = static_cast<int>(units.size());
    char bytes[8] = {};
    BOOL usedDefault = FALSE;
    const int length =
        ::WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide, count, bytes, sizeof bytes, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    wchar_t back[4] = {};
    if (::MultiByteToWideChar(kShiftJis, 0, bytes, length, back, 4) != count ||
        std::wstring_view(back, static_cast<std::size_t>(count)) !=
            std::wstring_view(wide, static_cast<std::size_t>(count))) {
        return std::nullopt;
    }
    return std::string(bytes, static_cast<std::size_t>(length));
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
    WindowHandle TopLevelOf(WindowHandle control) override { return FromHwnd(::GetAncestor(ToHwnd(control), GA_ROOT)); }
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
    bool PostUnicodeMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::uint32_t lParam) override {
        return ::PostMessageW(ToHwnd(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) !=
               FALSE;
    }
    bool TakesUnicode(WindowHandle window) override { return ::IsWindowUnicode(ToHwnd(window)) != FALSE; }
    std::optional<std::string> AnsiOfCharacter(char32_t code) override { return AnsiOfCodePoint(code); }
    void GetKeyboardState(KeyboardState& state) override { ::GetKeyboardState(state.data()); }
    void SetKeyboardState(const KeyboardState& state) override {
        KeyboardState copy = state;  // the API takes a non-const pointer
        ::SetKeyboardState(copy.data());
    }
    void ProcessMessages() override { plat::Application.ProcessMessages(); }
    // Waits rather than spins (where Windows has the high-resolution timer): the pause is there
    // for the target, and on a busy machine a spinning typist takes the processor the target
    // needs to catch up (and used 80 to 90 % of a core while typing).
    void KeyPause() override { waits_.Pause(kKeyPauseMicroseconds); }
    void TakePause(std::uint32_t microseconds) override { waits_.Pause(microseconds); }
    // Between two looks at a target's text.
    void Doze() override { waits_.Pause(kDozeMicroseconds); }
    // In the layout of the thread that takes the keys: on Windows each thread has its own input
    // language, and a person may have switched the target's (a US keyboard in one window of a
    // Japanese PC), where "@ [ ] : ; ^ _" sit on other keys than in ours. Wine gives every thread
    // the US layout.
    std::int16_t ScanCharacter(std::uint8_t character) override {
        const HKL layout = ::GetKeyboardLayout(TargetThread());
        return static_cast<std::int16_t>(::VkKeyScanExA(static_cast<CHAR>(character), layout));
    }
    bool Cancelled() override { return plat::Application.Terminated(); }
    bool RoundTrip(WindowHandle target) override {
        DWORD_PTR result = 0;
        const std::uint64_t start = TypingWaits::Microseconds();
        return Answered(::SendMessageTimeoutA(ToHwnd(target), WM_NULL, 0, 0, waitFlags_, kRoundTripTimeoutMs, &result),
                        start);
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
        const std::uint64_t start = TypingWaits::Microseconds();
        const LRESULT answered =
            ::IsWindowUnicode(window)
                ? ::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, waitFlags_, kRoundTripTimeoutMs, &result)
                : ::SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, waitFlags_, kRoundTripTimeoutMs, &result);
        if (!Answered(answered, start)) return false;
        length = static_cast<std::int64_t>(result);
        return true;
    }
    bool HoldsText(WindowHandle target) override { return IsEditControl(ToHwnd(target)); }
    // A limit below the control's default (32767 on Windows, 30000 under Wine) is the form's own.
    bool TextLimit(WindowHandle target, std::int64_t& limit) override {
        constexpr DWORD_PTR kDefaultLimits = 30000;
        const HWND window = ToHwnd(target);
        if (!IsEditControl(window)) return false;
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutA(window, EM_GETLIMITTEXT, 0, 0, waitFlags_, kRoundTripTimeoutMs, &result) ||
            result >= kDefaultLimits) {
            return false;
        }
        limit = static_cast<std::int64_t>(result);
        return true;
    }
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
        const std::uint64_t start = TypingWaits::Microseconds();
        if (!Answered(::SendMessageTimeoutA(ToHwnd(target), EM_GETSEL, 0, 0, waitFlags_, kRoundTripTimeoutMs, &ends),
                      start)) {
            return false;
        }
        selection = {LOWORD(ends), HIWORD(ends)};
        return true;
    }
    std::uint64_t Microseconds() override { return TypingWaits::Microseconds(); }
    void TypingInto(WindowHandle control) override {
        if (controls_) controls_->push_back(DescribeControl(control));
    }
    std::vector<std::string>* controls_ = nullptr;
    // A notice: the scans that come while it is up are typed as they come.
    void ShowUnclosedBraceError() override {
        if (UnclosedBraceTeller()) return UnclosedBraceTeller()();
        plat::ShowNotice("不正な文字があります", plat::MessageDlgCaption(plat::TMsgDlgType::mtError),
                         plat::TMsgDlgType::mtError);
    }

private:
    // The thread of the focused control of the foreground window (0, our own, when none).
    static DWORD TargetThread() {
        const HWND foreground = ::GetForegroundWindow();
        return foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    }
    // A question not answered in time ran its time-out, which ends at a tick on Windows.
    bool Answered(LRESULT answered, std::uint64_t start) {
        if (!answered && ::GetLastError() == ERROR_TIMEOUT) waits_.TimedOut(start, kRoundTripTimeoutMs * 1000);
        return answered != 0;
    }

    static constexpr UINT kWaitFlags = SMTO_NORMAL | SMTO_ABORTIFHUNG;
    UINT waitFlags_ = kWaitFlags;
    TypingWaits waits_;
};

}  // namespace

namespace {

// How many controls of a class come before one in its window's order.
struct ControlCount {
    HWND control;
    const wchar_t* className;
    int before = 0;
    bool found = false;
};

BOOL CALLBACK CountControlsBefore(HWND child, LPARAM data) {
    ControlCount& count = *reinterpret_cast<ControlCount*>(data);
    if (child == count.control) {
        count.found = true;
        return FALSE;
    }
    wchar_t name[64] = {};
    if (::GetClassNameW(child, name, 64) && ::lstrcmpW(name, count.className) == 0) ++count.before;
    return TRUE;
}

}  // namespace

std::string DescribeControl(WindowHandle control) {
    const HWND window = ToHwnd(control);
    wchar_t className[64] = {};
    if (!::GetClassNameW(window, className, 64)) return "?";
    ControlCount count{window, className};
    const HWND root = ::GetAncestor(window, GA_ROOT);
    if (root && root != window) ::EnumChildWindows(root, CountControlsBefore, reinterpret_cast<LPARAM>(&count));
    std::string text = plat::WideToUtf8(className);
    if (count.found) text += " " + std::to_string(count.before + 1);
    return text;
}

void SetUnclosedBraceTeller(std::function<void()> tell) { UnclosedBraceTeller() = std::move(tell); }

TTypingFailure SendKeys(std::string_view keys, std::optional<TTypingTarget>* scanTarget, TKeyParseEnd* parseEnd,
                        std::vector<std::string>* controls, TKeyTextEncoding encoding) {
    Win32KeyInputPort port;
    port.controls_ = controls;
    TKeyParseResult result;
    TTypingFailure failure = TTypingFailure::tfNone;
    if (TypingMethod() == TTypingMethod::tmSystemInput) {
        Win32SystemInputPort input;
        SystemInputInjector injector(port, input);
        result = injector.SendKeys(keys, scanTarget, encoding);
        failure = injector.Failure();
    } else {
        // A pace learnt and an Enter still to come carry over to the next string to the same
        // control. Typing runs on the main thread only.
        static TextWatchMemory memory;
        KeyInjector injector(port, HoldModifiers(), &memory);
        result = injector.SendKeys(keys, encoding);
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
