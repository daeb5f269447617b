#include "velorin/sendkey/system_input_win.h"

#include "platform/dialogs.h"
#include "velorin/sendkey/key_delivery.h"

#include <windows.h>

#include <vector>

namespace velorin {
namespace {

static_assert(kVkMenu == VK_MENU);

// Read by SendKeys on the main thread, set once at start from the settings file.
TKeyDelivery g_delivery = TKeyDelivery::kdPostedMessages;
bool g_holdModifiers = false;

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

void SetKeyDelivery(TKeyDelivery delivery) { g_delivery = delivery; }
TKeyDelivery KeyDelivery() { return g_delivery; }
void SetHoldModifiers(bool hold) { g_holdModifiers = hold; }
bool HoldModifiers() { return g_holdModifiers; }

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

void Win32SystemInputPort::ShowInputRefused() {
    // Windows says no more than that it inserted fewer events; the usual cause is a window
    // running with higher rights than Velorin (as administrator) in front.
    plat::MessageDlg(
        "キー入力がWindowsに拒否されました。\r\n"
        "管理者として実行されているアプリケーションなど、Velorinより高い権限で動いている"
        "ウィンドウが前面にあると入力できません。\r\n"
        "このデータの残りは入力されていません。",
        plat::TMsgDlgType::mtError, plat::mbOK, 0);
}

}  // namespace velorin
