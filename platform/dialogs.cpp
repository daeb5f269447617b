#include "platform/dialogs.h"

#include "platform/application.h"
#include "platform/text.h"

#include <windows.h>

namespace plat {

std::string_view MessageDlgCaption(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return "警告";
    case TMsgDlgType::mtError: return "エラー";
    case TMsgDlgType::mtInformation: return "情報";
    case TMsgDlgType::mtConfirmation: return "確認";
    case TMsgDlgType::mtCustom: break;
    }
    return Application.Title();
}

namespace {

UINT IconStyle(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return MB_ICONWARNING;
    case TMsgDlgType::mtError: return MB_ICONERROR;
    case TMsgDlgType::mtInformation: return MB_ICONINFORMATION;
    case TMsgDlgType::mtConfirmation: return MB_ICONQUESTION;
    case TMsgDlgType::mtCustom: break;
    }
    return 0;
}

UINT ButtonStyle(unsigned buttons) {
    if ((buttons & (mbYes | mbNo | mbCancel)) == (mbYes | mbNo | mbCancel)) return MB_YESNOCANCEL;
    if ((buttons & (mbYes | mbNo)) == (mbYes | mbNo)) return MB_YESNO;
    if ((buttons & (mbOK | mbCancel)) == (mbOK | mbCancel)) return MB_OKCANCEL;
    return MB_OK;
}

}  // namespace

int MessageDlg(std::string_view message, TMsgDlgType type, unsigned buttons, int /*helpContext*/) {
    const std::wstring text = Utf8ToWide(message);
    const std::wstring caption = Utf8ToWide(MessageDlgCaption(type));
    return ShowModalBox(text, caption, IconStyle(type) | ButtonStyle(buttons));
}

void ShowMessage(std::string_view message) {
    const std::wstring text = Utf8ToWide(message);
    const std::wstring caption = Utf8ToWide(Application.Title());
    // With no owner the system centres the box on the screen.
    ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_TASKMODAL);
}

}  // namespace plat
