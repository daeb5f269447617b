#include "platform/memo.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <commctrl.h>
#include <imm.h>

namespace plat {

namespace {

constexpr UINT_PTR kTabSubclass = 1;

// Tab moves on to the next control, as in a dialog, instead of being typed into the text; Enter
// still breaks the line.
LRESULT CALLBACK NoTabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                           DWORD_PTR /*data*/) {
    LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_GETDLGCODE) {
        result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_TAB) {
            result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
        }
    }
    return result;
}

}  // namespace

TMemo::TMemo(TForm& owner, const TControlArgs& args)
    : TControl(owner, L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_HSCROLL | WS_TABSTOP, args,
               WS_EX_CLIENTEDGE) {
    if (!::SetWindowSubclass(Handle(), NoTabProc, kTabSubclass, 0)) throw Exception("コントロールを作成できません");
    // Input method closed: what arrives here is meant to be seen as received, not converted.
    if (HIMC context = ::ImmGetContext(Handle())) {
        ::ImmSetOpenStatus(context, FALSE);
        ::ImmReleaseContext(Handle(), context);
    }
}

TMemo::~TMemo() {
    if (Handle()) ::RemoveWindowSubclass(Handle(), NoTabProc, kTabSubclass);
}

std::string TMemo::Text() const { return Caption(); }

void TMemo::SetText(const std::string& text) {
    const std::wstring wide = Utf8ToWide(text);
    if (!::SetWindowTextW(Handle(), wide.c_str())) throw Exception("テキストを設定できません");
}

void TMemo::SetSelStart(int position) {
    ::SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(position), static_cast<LPARAM>(position));
    ::SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
}

int TMemo::SelStart() const {
    DWORD start = 0;
    ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

}  // namespace plat
