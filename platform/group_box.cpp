/*
 * Draws an etched frame whose top edge breaks for a caption, and serves as a container for other
 * controls. The caption is a separate label, and its window handle, kept in the frame's user data,
 * tells the paint code where to leave the gap. Messages other than WM_PAINT go to PassUpToForm
 * first and to the default procedure if it declines.
 */
#include "platform/group_box.h"

namespace plat {

namespace {

constexpr const wchar_t* kGroupBoxClass = L"plat.TGroupBox";
constexpr int kCaptionIndent = 8;  // at 96 DPI, from the frame's left
constexpr int kCaptionMargin = 2;  // the frame's gap on each side of the caption, in pixels

LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        if (HDC dc = ::BeginPaint(window, &paint)) {
            // The frame's top runs through the middle of the caption, and breaks for it.
            RECT frame;
            ::GetClientRect(window, &frame);
            // Null until the constructor has made the label; a paint before then draws an unbroken
            // frame.
            if (const auto caption = reinterpret_cast<HWND>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
                RECT text;
                ::GetWindowRect(caption, &text);
                ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&text), 2);
                // A label from 0 to 12 puts the top edge at 6.
                frame.top = (text.top + text.bottom) / 2;
                ::ExcludeClipRect(dc, text.left - kCaptionMargin, text.top, text.right + kCaptionMargin, text.bottom);
            }
            ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
            ::EndPaint(window, &paint);
        }
        return 0;
    }
    LRESULT result = 0;
    if (PassUpToForm(window, message, wParam, lParam, result)) return result;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

TControlArgs FrameArgs(TControlArgs args) {
    args.caption.clear();  // the label shows it
    return args;
}

}  // namespace

// WS_EX_CONTROLPARENT lets Tab reach controls inside the frame and makes TForm::ArrangeTabOrder
// count it as a container.
TGroupBox::TGroupBox(TForm& owner, const TControlArgs& args)
    : TControl(owner, RegisterControlClass(kGroupBoxClass, GroupBoxProc), WS_CLIPCHILDREN, FrameArgs(args),
               WS_EX_CONTROLPARENT) {
    caption_ = std::make_unique<TLabel>(owner, TControlArgs{.left = kCaptionIndent, .top = 0, .width = 10,
                                                            .height = 12, .caption = args.caption,
                                                            .font = args.font, .parent = this});
    ::SetWindowLongPtrW(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(caption_->Handle()));
}

TGroupBox::~TGroupBox() = default;

}  // namespace plat
