#include "platform/check_box.h"

namespace plat {

namespace {
constexpr int kBoxWidth = 13;  // at 96 DPI
constexpr int kGapWidth = 6;
}  // namespace

TCheckBox::TCheckBox(TForm& owner, const TControlArgs& args, TCaptionSide side)
    : TCheckBox(owner, args, BS_AUTOCHECKBOX | (side == TCaptionSide::csLeft ? BS_LEFTTEXT : 0) | WS_TABSTOP) {}

TCheckBox::TCheckBox(TForm& owner, const TControlArgs& args, DWORD buttonStyle)
    : TControl(owner, L"BUTTON", buttonStyle, args) {
    DpiApplied(Dpi());
}

bool TCheckBox::Checked() const { return ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
    ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Notify(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(*this);
}

void TCheckBox::DpiApplied(int dpi) {
    if (!Args().autoSize) return;
    // The caption, the gap before the box (half a digit, and room for the focus rectangle) and
    // the 13-pixel box itself.
    const int needed = CaptionExtent().cx + ScaleForDpi(kBoxWidth + kGapWidth, dpi);
    const int width = ScaleForDpi(Args().width, dpi);
    if (needed > width) Resize(needed, ScaleForDpi(Args().height, dpi));
}

}  // namespace plat
