/*
 * Wraps the system's drop-down list and converts item text between UTF-8 and UTF-16. Items and
 * selection live in the window itself, so the getters ask it each time. The members only keep the
 * 96 DPI sizes, from which DpiApplied works out row and window height whenever the DPI is applied.
 */
#include "platform/combo_box.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <imm.h>

namespace plat {

TComboBox::TComboBox(TForm& owner, const TControlArgs& args, int itemHeight)
    : TControl(owner, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, args),
      height_(args.height),
      itemHeight_(itemHeight) {
    // Items are picked, never typed: no input method on the list.
    ::ImmAssociateContext(Handle(), nullptr);
    // The base constructor's own call of DpiApplied can't reach this class, whose members don't
    // exist yet at that point, so the call is made again here.
    DpiApplied(Dpi());
}

void TComboBox::DpiApplied(int dpi) {
    ::SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, ScaleForDpi(itemHeight_, dpi));
    // A combo box's window height includes its open list.
    RECT rect;
    if (!::GetWindowRect(Handle(), &rect)) return;
    // With the default sizes of 25 and 13 at 96 DPI this is 25 + 13 * 8 + 2 = 131 pixels. The
    // width stays as ApplyDpi has just set it.
    const int height = ScaleForDpi(height_ + itemHeight_ * kDropDownCount + 2, dpi);
    ::SetWindowPos(Handle(), nullptr, 0, 0, rect.right - rect.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TComboBox::Clear() { ::SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }

void TComboBox::Add(const std::string& item) {
    const std::wstring text = Utf8ToWide(item);
    const LRESULT index = ::SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index == CB_ERR || index == CB_ERRSPACE) throw Exception("リストに項目を追加できません");
}

int TComboBox::Count() const { return static_cast<int>(::SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

std::string TComboBox::Item(int index) const {
    const LRESULT length = ::SendMessageW(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // An index outside the list, a negative one included, is answered with CB_ERR.
    if (length == CB_ERR) throw Exception("リストの項目番号が範囲外です");
    // One unit more for the terminator that CB_GETLBTEXT writes; the resize below cuts it off.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        ::SendMessageW(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == CB_ERR ? 0 : static_cast<size_t>(copied));
    return WideToUtf8(text);
}

// CB_ERR is -1, so "nothing selected" needs no case of its own.
int TComboBox::ItemIndex() const { return static_cast<int>(::SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) {
    // CB_SETCURSEL sends no notification, so the program's choice raises no event.
    ::SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string TComboBox::Text() const {
    // Tested first because Item raises for -1.
    const int index = ItemIndex();
    return index < 0 ? std::string() : Item(index);
}

void TComboBox::Notify(WORD code) {
    switch (code) {
    case CBN_SELCHANGE:
        if (OnClick) OnClick(*this);
        if (OnChange) OnChange(*this);
        break;
    case CBN_SETFOCUS:
        if (OnEnter) OnEnter(*this);
        break;
    case CBN_KILLFOCUS:
        if (OnExit) OnExit(*this);
        break;
    default:
        break;
    }
}

}  // namespace plat
