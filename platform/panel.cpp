#include "platform/panel.h"

namespace plat {

namespace {

constexpr const wchar_t* kPanelClass = L"plat.TPanel";

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (HDC dc = ::BeginPaint(window, &paint)) {
            RECT frame;
            ::GetClientRect(window, &frame);
            ::DrawEdge(dc, &frame, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
            ::EndPaint(window, &paint);
        }
        return 0;
    }
    // What the controls inside tell their parent is the form's business: pass it up (through
    // any panels around this one).
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        return ::SendMessageW(::GetParent(window), message, wParam, lParam);
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

TPanel::TPanel(TForm& owner, const TControlArgs& args)
    : TControl(owner, RegisterControlClass(kPanelClass, PanelProc), WS_CLIPSIBLINGS, args, WS_EX_CONTROLPARENT) {}

}  // namespace plat
