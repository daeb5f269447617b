#include "platform/check_box.h"

namespace plat {

TCheckBox::TCheckBox(TForm& owner, const TControlArgs& args)
    : TControl(owner, L"BUTTON", BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP, args) {}

bool TCheckBox::Checked() const { return ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
    ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Notify(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(*this);
}

}  // namespace plat
