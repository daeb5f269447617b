#include "platform/notice_box.h"

#include "platform/graphics.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace {

// The ids a message box gives its icon and its text.
constexpr int kIconId = 0x14;
constexpr int kTextId = 0xFFFF;

constexpr int kMargin = 12;
constexpr int kGap = 10;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kCascadeStep = 24;  // each notice up moves the next one down and right by this
constexpr int kCascadeSteps = 8;

int noticesShown = 0;
std::deque<HWND> noticesUp;  // oldest first
int mostNotices = kMostNotices;

struct Notice {
    std::wstring text;
    LPCWSTR icon = nullptr;
    UINT beep = 0;
    UniqueFont font;
    WNDPROC buttonProc = nullptr;
};

// The system's icons by number: the IDI_ names are of the narrow kind in a build without UNICODE.
LPCWSTR IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return MAKEINTRESOURCEW(32515);  // IDI_WARNING
    case TMsgDlgType::mtError: return MAKEINTRESOURCEW(32513);  // IDI_ERROR
    case TMsgDlgType::mtInformation: return MAKEINTRESOURCEW(32516);  // IDI_INFORMATION
    case TMsgDlgType::mtConfirmation: return MAKEINTRESOURCEW(32514);  // IDI_QUESTION
    case TMsgDlgType::mtCustom: break;
    }
    return nullptr;
}

Notice* NoticeOf(HWND box) { return reinterpret_cast<Notice*>(::GetWindowLongPtrW(box, GWLP_USERDATA)); }

// A push button that never takes the focus: a standard button sets the focus on itself when it
// is pressed, and setting the focus activates its window, which would take the keyboard from the
// program in front. This one is pressed and released with the mouse alone and then tells its
// dialog, as a click would.
LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND box = ::GetParent(button);
    const Notice* notice = NoticeOf(box);
    const auto inside = [&] {
        RECT client{};
        ::GetClientRect(button, &client);
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        return ::PtInRect(&client, point) != FALSE;
    };
    switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SetCapture(button);
        ::SendMessageW(button, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (::GetCapture() == button) ::SendMessageW(button, BM_SETSTATE, inside() ? TRUE : FALSE, 0);
        return 0;
    case WM_LBUTTONUP:
        if (::GetCapture() != button) return 0;
        ::ReleaseCapture();
        ::SendMessageW(button, BM_SETSTATE, FALSE, 0);
        if (inside()) ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return 0;
    default: break;
    }
    return notice ? ::CallWindowProcW(notice->buttonProc, button, message, wParam, lParam)
                  : ::DefWindowProcW(button, message, wParam, lParam);
}

HWND AddChild(HWND box, LPCWSTR className, LPCWSTR text, DWORD style, int id, const RECT& where, HFONT font) {
    const HWND child = ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, where.left, where.top,
                                         where.right - where.left, where.bottom - where.top, box,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                                         nullptr);
    if (child && font) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

// The text's size when broken to lines no wider than `widest`; a word longer than that (a long
// code) is broken too.
SIZE TextSize(HWND box, HFONT font, const std::wstring& text, int widest) {
    const HDC dc = ::GetDC(box);
    const HGDIOBJ old = ::SelectObject(dc, font);
    RECT bounds{0, 0, widest, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
                DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    ::SelectObject(dc, old);
    ::ReleaseDC(box, dc);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// `keepAt`: where the box stands already (a text updated); none: placed as a new one.
void Lay(HWND box, Notice& notice, const POINT* keepAt = nullptr) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        notice.font.reset(::CreateFontIndirectW(&metrics.lfMessageFont));
    }
    const HFONT font = notice.font ? notice.font.get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;

    const int iconWidth = notice.icon ? kIconSize + kGap : 0;
    SIZE text = TextSize(box, font, notice.text, std::max(200, workWidth * 5 / 8 - iconWidth - 2 * kMargin));
    text.cy = std::min<LONG>(text.cy, workHeight * 3 / 4);
    const int clientWidth = std::max<int>(2 * kMargin + iconWidth + text.cx, 2 * kMargin + kButtonWidth);
    const int bodyHeight = std::max<int>(notice.icon ? kIconSize : 0, text.cy);
    const int clientHeight = 2 * kMargin + bodyHeight + kGap + kButtonHeight;

    if (notice.icon) {
        const HWND icon = AddChild(box, L"STATIC", nullptr, SS_ICON, kIconId,
                                   {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize}, nullptr);
        ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, notice.icon)), 0);
    }
    AddChild(box, L"STATIC", notice.text.c_str(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kTextId,
             {kMargin + iconWidth, kMargin, kMargin + iconWidth + text.cx, kMargin + text.cy}, font);
    const int buttonLeft = (clientWidth - kButtonWidth) / 2;
    const int buttonTop = clientHeight - kMargin - kButtonHeight;
    const HWND button = AddChild(box, L"BUTTON", L"OK", BS_DEFPUSHBUTTON, IDOK,
                                 {buttonLeft, buttonTop, buttonLeft + kButtonWidth, buttonTop + kButtonHeight}, font);
    notice.buttonProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc)));

    RECT frame{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(box, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int cascade = (noticesShown % kCascadeSteps) * kCascadeStep;
    const int left = keepAt ? keepAt->x : work.left + std::max(0, (workWidth - width) / 2) + cascade;
    const int top = keepAt ? keepAt->y : work.top + std::max(0, (workHeight - height) / 3) + cascade;
    // Above every window, the topmost ones among them, and never the active one.
    ::SetWindowPos(box, HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

INT_PTR CALLBACK NoticeProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* notice = reinterpret_cast<Notice*>(lParam);
        ::SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(notice));
        Lay(box, *notice);
        ++noticesShown;
        noticesUp.push_back(box);
        return FALSE;  // no control gets the focus: that would activate the box
    }
    case WM_MOUSEACTIVATE:
        ::SetWindowLongPtrW(box, DWLP_MSGRESULT, MA_NOACTIVATE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) ::DestroyWindow(box);
        return TRUE;
    case WM_CLOSE: ::DestroyWindow(box); return TRUE;
    case WM_NCDESTROY:
        if (Notice* notice = NoticeOf(box)) {
            ::SetWindowLongPtrW(box, GWLP_USERDATA, 0);
            if (const HWND button = ::GetDlgItem(box, IDOK)) {
                ::SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(notice->buttonProc));
            }
            delete notice;
            --noticesShown;
            noticesUp.erase(std::remove(noticesUp.begin(), noticesUp.end(), box), noticesUp.end());
        }
        return FALSE;
    default: break;
    }
    return FALSE;
}

// An empty dialog with the caption; Lay adds the controls once it knows the font.
std::vector<WORD> NoticeTemplate(const std::wstring& caption) {
    DLGTEMPLATE head{};
    head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    head.dwExtendedStyle = WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_DLGMODALFRAME;
    std::vector<WORD> words((sizeof head + sizeof(WORD) - 1) / sizeof(WORD), 0);
    std::memcpy(words.data(), &head, sizeof head);
    words.push_back(0);  // no menu
    words.push_back(0);  // the dialog class
    for (const wchar_t c : caption) words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    return words;
}

}  // namespace

HWND ShowNotice(std::string_view message, std::string_view caption, TMsgDlgType type) {
    // The oldest makes room: the newest failure is the one a person most needs to see.
    while (!noticesUp.empty() && static_cast<int>(noticesUp.size()) >= mostNotices) ::DestroyWindow(noticesUp.front());
    auto notice = std::make_unique<Notice>();
    notice->text = Utf8ToWide(message);
    notice->icon = IconOf(type);
    notice->beep = IconStyle(type);
    const std::vector<WORD> dialog = NoticeTemplate(Utf8ToWide(caption));
    // The words are WORD-aligned; a DLGTEMPLATE wants DWORD alignment, which a vector of WORDs
    // from the heap has.
    const HWND box = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                                  reinterpret_cast<LPCDLGTEMPLATEW>(dialog.data()), nullptr,
                                                  &NoticeProc, reinterpret_cast<LPARAM>(notice.get()));
    if (!box) return nullptr;
    notice.release();  // the box's now: freed when it goes
    ::MessageBeep(IconStyle(type));
    return box;
}

bool NoticeUp(HWND box) {
    return box && std::find(noticesUp.begin(), noticesUp.end(), box) != noticesUp.end();
}

bool UpdateNotice(HWND box, std::string_view message) {
    if (!NoticeUp(box)) return false;
    Notice* notice = NoticeOf(box);
    if (!notice) return false;
    RECT where{};
    ::GetWindowRect(box, &where);
    const POINT keepAt{where.left, where.top};
    // Made anew from the text: the controls are sized by it.
    for (const int id : {kIconId, kTextId, static_cast<int>(IDOK)}) {
        if (const HWND child = ::GetDlgItem(box, id)) ::DestroyWindow(child);
    }
    notice->text = Utf8ToWide(message);
    Lay(box, *notice, &keepAt);
    ::MessageBeep(notice->beep);
    return true;
}

void SetMostNotices(int most) { mostNotices = most > 0 ? most : kMostNotices; }

int NoticesShown() { return noticesShown; }

}  // namespace plat
