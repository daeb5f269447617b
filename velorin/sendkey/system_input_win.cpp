#include "velorin/sendkey/system_input_win.h"

#include <windows.h>

#include <vector>

namespace velorin {
namespace {

static_assert(kVkMenu == VK_MENU);

// Keys of the extended block (arrows, the six keys above them, Num Lock, ...): without the flag
// Windows takes them for the number pad's keys of the same scan code.
bool IsExtendedKey(std::uint16_t virtualKey) {
    switch (virtualKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_SNAPSHOT:
    case VK_NUMLOCK:
    case VK_DIVIDE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS: return true;
    default: return false;
    }
}

INPUT ToInput(const TInputEvent& event) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    KEYBDINPUT& key = input.ki;
    switch (event.Kind) {
    case TInputEventKind::ieUnicodeDown:
    case TInputEventKind::ieUnicodeUp:
        key.wScan = event.Code;
        key.dwFlags = KEYEVENTF_UNICODE | (event.Kind == TInputEventKind::ieUnicodeUp ? KEYEVENTF_KEYUP : 0);
        break;
    case TInputEventKind::ieKeyDown:
    case TInputEventKind::ieKeyUp:
        // With its scan code, as a keyboard sends it: some programs read that and not the key.
        key.wVk = event.Code;
        key.wScan = static_cast<WORD>(::MapVirtualKeyW(event.Code, MAPVK_VK_TO_VSC));
        key.dwFlags = (event.Kind == TInputEventKind::ieKeyUp ? KEYEVENTF_KEYUP : 0) |
                      (IsExtendedKey(event.Code) ? KEYEVENTF_EXTENDEDKEY : 0);
        break;
    }
    return input;
}

}  // namespace

std::size_t Win32SystemInputPort::SendInput(const TInputEvents& events) {
    std::vector<INPUT> inputs;
    inputs.reserve(events.size());
    for (const TInputEvent& event : events) inputs.push_back(ToInput(event));
    return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::u16string Win32SystemInputPort::AnsiToUtf16(std::string_view bytes) {
    constexpr UINT kShiftJis = 932;
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(kShiftJis, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(kShiftJis, 0, bytes.data(), size, wide.data(), length);
    return {wide.begin(), wide.end()};
}

// The focus of the foreground thread is read with GetGUIThreadInfo, not by attaching our input
// to that thread and asking GetFocus as posted typing does: it changes nothing of either thread's
// input (attaching shares the keyboard state that our events go with, and would be done before
// every key), and it also answers for a thread of higher rights, to which Windows refuses the
// attachment.
TTypingTarget Win32SystemInputPort::Target() {
    TTypingTarget target;
    const HWND foreground = ::GetForegroundWindow();
    target.Foreground = reinterpret_cast<WindowHandle>(foreground);
    if (!foreground) return target;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(foreground, nullptr), &info) && info.hwndFocus) {
        target.Focus = reinterpret_cast<WindowHandle>(info.hwndFocus);
        target.FocusTopLevel = reinterpret_cast<WindowHandle>(::GetAncestor(info.hwndFocus, GA_ROOT));
    }
    return target;
}

}  // namespace velorin
