/*
 * Builds a push button showing an icon and ties a tooltip window to it. The constructor creates
 * the tooltip and adds the button as its tool; after that the hint is set and read back through
 * messages to the tooltip. Clicks arrive through Notify, and the destructor takes the tool out
 * again.
 */
#include "platform/bit_btn.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <commctrl.h>

namespace plat {

namespace {

// The tooltip finds a tool by hwnd and uId together, so adding, updating, reading and deleting all
// use this same pair. TTF_SUBCLASS lets the tooltip watch the button's mouse messages itself.
TOOLINFOW ToolFor(HWND button) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = ::GetParent(button);
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    return tool;
}

}  // namespace

TBitBtn::TBitBtn(TForm& owner, const TControlArgs& args)
    : TControl(owner, L"BUTTON", BS_PUSHBUTTON | BS_ICON | WS_TABSTOP, args) {
    toolTip_.reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, ::GetAncestor(Handle(), GA_ROOT),
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr));
    if (!toolTip_) throw Exception("コントロールを作成できません");
    TOOLINFOW tool = ToolFor(Handle());
    tool.lpszText = hint_.data();
    if (!::SendMessageW(toolTip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) {
        throw Exception("コントロールを作成できません");
    }
}

TBitBtn::~TBitBtn() {
    // This runs before TControl's destructor destroys the button window. Handle() is null once the
    // control was detached, and then there is no tool to name.
    if (toolTip_ && Handle()) {
        TOOLINFOW tool = ToolFor(Handle());
        ::SendMessageW(toolTip_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TBitBtn::SetPicture(UniqueIcon picture) {
    picture_ = std::move(picture);
    ::SendMessageW(Handle(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture_.get()));
}

void TBitBtn::SetHint(const std::string& hint) {
    hint_ = Utf8ToWide(hint);
    TOOLINFOW tool = ToolFor(Handle());
    tool.lpszText = hint_.data();
    ::SendMessageW(toolTip_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string TBitBtn::Hint() const {
    // Room for 1023 characters and the terminator; the resize below drops the unused tail.
    std::wstring text(1024, L'\0');
    TOOLINFOW tool = ToolFor(Handle());
    tool.lpszText = text.data();
    ::SendMessageW(toolTip_.get(), TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    text.resize(::wcslen(text.c_str()));
    return WideToUtf8(text);
}

void TBitBtn::Notify(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(*this);
}

}  // namespace plat
