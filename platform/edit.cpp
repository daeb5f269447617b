/*
 * Wraps the system's one-line EDIT control, choosing its style by kind and turning its change
 * notification into OnChange.
 */
#include "platform/edit.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace plat {

namespace {

DWORD EditStyle(TEditKind kind) {
    switch (kind) {
    case TEditKind::ekNumbers: return ES_NUMBER | ES_RIGHT;
    case TEditKind::ekReadOnly: return ES_READONLY;
    case TEditKind::ekText: break;
    }
    return 0;
}

}  // namespace

TEdit::TEdit(TForm& owner, const TControlArgs& args, TEditKind kind, int maxLength)
    : TControl(owner, L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP | EditStyle(kind), args, WS_EX_CLIENTEDGE) {
    // Zero or less leaves the system's default limit; the limit binds typing and pasting, not
    // SetText.
    if (maxLength > 0) ::SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength), 0);
}

void TEdit::SetText(const std::string& text) {
    const std::wstring wide = Utf8ToWide(text);
    if (!::SetWindowTextW(Handle(), wide.c_str())) throw Exception("テキストを設定できません");
}

void TEdit::SelectAll() { ::SendMessageW(Handle(), EM_SETSEL, 0, -1); }

void TEdit::Notify(WORD code) {
    // SetText raises EN_CHANGE too, so a handler that calls it is entered again.
    if (code == EN_CHANGE && OnChange) OnChange(*this);
}

}  // namespace plat
