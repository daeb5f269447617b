#include "platform/controls.h"

#include "platform/form.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace plat {

TControl::TControl(TForm& owner, const wchar_t* windowClass, DWORD style, const TControlArgs& args)
    : owner_(owner), args_(args) {
    id_ = owner_.AddControl(this);
    const std::wstring caption = Utf8ToWide(args_.caption);
    handle_ = ::CreateWindowExW(0, windowClass, caption.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                owner_.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                                ::GetModuleHandleW(nullptr), nullptr);
    if (!handle_) {
        owner_.RemoveControl(this);
        throw Exception("コントロールを作成できません");
    }
    try {
        ApplyDpi(owner_.Dpi());
    } catch (...) {
        owner_.RemoveControl(this);
        ::DestroyWindow(handle_);
        throw;
    }
}

TControl::~TControl() {
    owner_.RemoveControl(this);
    if (handle_) ::DestroyWindow(handle_);
}

const TFont& TControl::Font() const { return args_.font ? *args_.font : owner_.Font(); }

std::string TControl::Caption() const {
    const int length = ::GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(handle_, text.data(), length + 1)));
    return WideToUtf8(text);
}

void TControl::ApplyDpi(int dpi) {
    if (args_.font) fontHandle_ = CreateFontForDpi(*args_.font, dpi);
    HFONT font = fontHandle_ ? fontHandle_.get() : owner_.FontHandle();
    ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    ::SetWindowPos(handle_, nullptr, ScaleForDpi(args_.left, dpi), ScaleForDpi(args_.top, dpi),
                   ScaleForDpi(args_.width, dpi), ScaleForDpi(args_.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

TLabel::TLabel(TForm& owner, const TControlArgs& args)
    : TControl(owner, L"STATIC", args.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP, args) {}

TButton::TButton(TForm& owner, const TControlArgs& args) : TControl(owner, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, args) {}

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(*this);
}

}  // namespace plat
