#include "platform/list_box.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace plat {

TListBox::TListBox(TForm& owner, const TControlArgs& args, int itemHeight)
    : TControl(owner, L"LISTBOX", LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, args, WS_EX_CLIENTEDGE),
      itemHeight_(itemHeight) {
    // Called here because a virtual call made from the base constructor could not reach this
    // override, nor would itemHeight_ be set by then.
    DpiApplied(Dpi());
}

void TListBox::DpiApplied(int dpi) {
    ::SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, ScaleForDpi(itemHeight_, dpi));
}

void TListBox::Clear() { ::SendMessageW(Handle(), LB_RESETCONTENT, 0, 0); }

void TListBox::Add(const std::string& item, std::int32_t data) {
    const std::wstring text = Utf8ToWide(item);
    const LRESULT index = ::SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index == LB_ERR || index == LB_ERRSPACE) throw Exception("リストに項目を追加できません");
    // Through unsigned 32 bits, so the number comes back the same on 32- and 64-bit systems.
    ::SendMessageW(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(index),
                   static_cast<LPARAM>(static_cast<std::uint32_t>(data)));
}

void TListBox::Insert(int index, const std::string& item) {
    const std::wstring text = Utf8ToWide(item);
    const LRESULT at =
        ::SendMessageW(Handle(), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    if (at == LB_ERR || at == LB_ERRSPACE) throw Exception("リストに項目を追加できません");
}

void TListBox::Delete(int index) { ::SendMessageW(Handle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0); }

int TListBox::Count() const { return static_cast<int>(::SendMessageW(Handle(), LB_GETCOUNT, 0, 0)); }

std::string TListBox::Item(int index) const {
    const LRESULT length = ::SendMessageW(Handle(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) throw Exception("リストの項目番号が範囲外です");
    // One more than the length, for the terminating null that LB_GETTEXT writes; the resize below
    // drops it again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        ::SendMessageW(Handle(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    return WideToUtf8(text);
}

std::int32_t TListBox::Data(int index) const {
    const LRESULT data = ::SendMessageW(Handle(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    // LB_ERR is -1, and so is a stored -1 where LRESULT has 32 bits. Only an index out of range
    // makes it an error; otherwise it is the item's number.
    if (data == LB_ERR && (index < 0 || index >= Count())) throw Exception("リストの項目番号が範囲外です");
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(data));
}

int TListBox::ItemIndex() const { return static_cast<int>(::SendMessageW(Handle(), LB_GETCURSEL, 0, 0)); }

// The control sends no LBN_SELCHANGE for a selection set by message, so OnChange does not run from
// here.
void TListBox::SetItemIndex(int index) { ::SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void TListBox::Notify(WORD code) {
    if (code == LBN_SELCHANGE && OnChange) OnChange(*this);
}

}  // namespace plat
