/*
 * Paints the bevel of a container window and offers other messages to PassUpToForm before the
 * default handling takes them.
 */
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
    default: {
        LRESULT result = 0;
        // True means the message was dealt with, and `result` must then be returned as its answer.
        if (PassUpToForm(window, message, wParam, lParam, result)) return result;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    }
}

}  // namespace

// WS_EX_CONTROLPARENT makes dialog navigation descend into the panel's children instead of
// treating it as a single control.
TPanel::TPanel(TForm& owner, const TControlArgs& args)
    : TControl(owner, RegisterControlClass(kPanelClass, PanelProc), WS_CLIPSIBLINGS, args, WS_EX_CONTROLPARENT) {}

}  // namespace plat
