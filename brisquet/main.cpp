/*
 * Shows one dialog whose buttons add or remove a shortcut to Velorin.exe in the current user's
 * Startup folder. Both of those handlers work out the folder and the target path afresh on each
 * click, so nothing is remembered between clicks. They then call the shortcut helpers and, on
 * success, show a message and close the form. A failure leaves the handler as an exception before
 * the message and before Close.
 */
#include "brisquet/main.h"

#include "brisquet/pl_shortcut_utils.h"
#include "brisquet/shortcut_rules.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/executable_path.h"

#include <windows.h>

namespace brisquet {
namespace {

constexpr int kCsidlStartup = 7;  // the current user's Startup folder
constexpr const wchar_t* kVelorinFileName = L"Velorin.exe";
constexpr const wchar_t* kShortcutName = L"Velorin";

const plat::TFont kFormFont{.name = "ＭＳ Ｐゴシック", .height = -12};
const plat::TFont kGothic16{.name = "ＭＳ ゴシック", .height = -16};
const plat::TFont kPGothic16{.name = "ＭＳ Ｐゴシック", .height = -16};
const plat::TFont kBuildDateFont{.name = "ＭＳ Ｐゴシック", .height = -12, .color = plat::clSilver};

plat::TFormArgs MainFormArgs() {
    return plat::TFormArgs{
        .className = L"TMainForm",
        .caption = "スタートアップ登録・解除ツール",
        .clientWidth = 408,
        .clientHeight = 294,
        .borderStyle = plat::TBorderStyle::bsDialog,
        .position = plat::TPosition::poScreenCenter,
        .stayOnTop = true,
        .color = plat::clBtnFace,
        .font = kFormFont,
    };
}

// An empty path is refused because ExtractFilePath would turn it into "", and the shortcut's
// target would then be the bare name Velorin.exe with no folder.
std::wstring ExecutablePath() {
    std::wstring path = plat::ExecutablePath();
    if (path.empty()) throw plat::Exception("実行ファイルの場所が分かりません");
    return path;
}

// An empty path would put the shortcut into the root of the current drive.
std::wstring StartupFolder() {
    std::wstring folder = GetSpecialFolderPath(kCsidlStartup);
    if (folder.empty()) throw plat::Exception("スタートアップフォルダが見つかりません。");
    return folder;
}

}  // namespace

std::wstring VelorinExecutablePath() { return std::wstring(ExtractFilePath(ExecutablePath())) + kVelorinFileName; }

TMainForm::TMainForm()
    : plat::TForm(MainFormArgs()),
      Label1(*this, {.left = 24, .top = 32, .width = 368, .height = 16,
                     .caption = "Velorinをスタートアップに登録/解除します。", .font = kGothic16}),
      Label4(*this, {.left = 18, .top = 67, .width = 368, .height = 32,
                     .caption = "Velorin.exeとこのツールは同じ所にないと正しく登録が出来ません。",
                     .wordWrap = true, .font = kPGothic16}),
      Label2(*this, {.left = 18, .top = 107, .width = 368, .height = 32,
                     .caption = "登録後はプログラムファイルを現在の位置から移動させないようにしてください。",
                     .wordWrap = true, .font = kGothic16}),
      btnRegi(*this, {.left = 42, .top = 200, .width = 85, .height = 25, .caption = "登録", .tabOrder = 0}),
      btnUnRegi(*this, {.left = 160, .top = 200, .width = 85, .height = 25, .caption = "解除", .tabOrder = 2}),
      btnCancel(*this, {.left = 278, .top = 200, .width = 85, .height = 25, .caption = "ｷｬﾝｾﾙ", .tabOrder = 1}),
      Label3(*this, {.left = 143, .top = 281, .width = 120, .height = 12, .caption = "2017/09/07",
                     .font = kBuildDateFont}) {
    // The handlers capture this, so the form has to stay at the same address for as long as its
    // buttons can be clicked.
    btnRegi.OnClick = [this](plat::TControl& sender) { btnRegiClick(sender); };
    btnUnRegi.OnClick = [this](plat::TControl& sender) { btnUnRegiClick(sender); };
    btnCancel.OnClick = [this](plat::TControl& sender) { btnCancelClick(sender); };
}

void TMainForm::btnRegiClick(plat::TControl& /*sender*/) {
    // Resolved first, so that a missing Startup folder ends the click before any file is written.
    const std::wstring folder = StartupFolder();
    // A shortcut that was not saved must not be reported as registered.
    if (!CreateShortcut(VelorinExecutablePath(), folder, kShortcutName)) {
        throw plat::Exception("スタートアップに登録できませんでした。");
    }
    plat::ShowMessage("スタートアップに登録しました...\r次のＰＣ立ち上げから自動実行されます。");
    Close();
}

void TMainForm::btnUnRegiClick(plat::TControl& /*sender*/) {
    const std::wstring folder = StartupFolder();
    // The search goes by target, not by file name: a renamed shortcut is still found, but one that
    // points to a Velorin.exe in another folder is not.
    const std::wstring target = VelorinExecutablePath();
    // Nothing registered is a success; a shortcut that is still there after the deletion is not.
    if (!DeleteShortcut(target, folder) && !FindShortcut(target, folder).empty()) {
        // DeleteShortcut returns false both when nothing matched and when the deletion failed; the
        // second search tells these apart.
        throw plat::Exception("スタートアップの登録を解除できませんでした。");
    }
    plat::ShowMessage("スタートアップの登録を解除しました...");
    Close();
}

void TMainForm::btnCancelClick(plat::TControl& /*sender*/) { Close(); }

}  // namespace brisquet
