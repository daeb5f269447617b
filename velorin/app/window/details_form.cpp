#include "velorin/app/window/details_form.h"

#include "platform/edit.h"
#include "platform/list_box.h"
#include "platform/text.h"
#include "velorin/app/journal/journal_settings.h"
#include "velorin/app/journal/journal_win.h"
#include "velorin/app/window/details_editors.h"

#include <algorithm>
#include <string>

namespace velorin {

// Its layout: details_form_layout.cpp; its replacement rules: details_form_rules.cpp.

bool TfrmDetails::TakeReader() {
    TVelorinSettings& reader = readers_[picked_];
    std::string refusal;
    for (auto& [field, editor] : editors_) {
        if (!ReaderKey(KeyOf(*field))) continue;
        const std::optional<TStoredValue> value = editor->Take(refusal);
        if (!value) {
            ShowRefusal(refusal);
            return false;
        }
        SetDetailValue(*field, *value, reader);
    }
    if (picked_ != 0) {
        for (auto& [field, editor] : portEditors_) {
            const std::optional<TStoredValue> value = editor->Take(refusal);
            if (!value) {
                ShowRefusal(refusal);
                return false;
            }
            SetDetailValue(*field, *value, reader);
        }
    }
    if (reader.Shaping.Rules != rules_) {
        reader.Shaping.Rules = rules_;
        reader.Shaping.RuleAfterGap = 0;  // the file will hold the list as it is shown
    }
    return true;
}

void TfrmDetails::ShowReader() {
    const TVelorinSettings& reader = readers_[picked_];
    offeredPorts_ = OfferedPorts(presentPorts_, readers_, picked_);
    for (auto& [field, editor] : editors_) {
        if (ReaderKey(KeyOf(*field))) editor->Show(DetailValue(*field, reader));
    }
    for (auto& [field, editor] : portEditors_) editor->Show(DetailValue(*field, reader));
    for (plat::TControl* control : portControls_) control->SetEnabled(picked_ != 0);
    readerList_->Clear();
    for (const TVelorinSettings& each : readers_) readerList_->Add(ReaderLine(each));
    readerList_->SetItemIndex(static_cast<int>(picked_));
    rules_ = reader.Shaping.Rules;
    CheckRules();  // in the picked reader's notation, shown above
    ShowRules(-1);
}

void TfrmDetails::PickReader(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= readers_.size() || static_cast<std::size_t>(index) == picked_) return;
    if (!TakeReader()) {
        readerList_->SetItemIndex(static_cast<int>(picked_));
        return;
    }
    picked_ = static_cast<std::size_t>(index);
    ShowReader();
}

void TfrmDetails::AddReader() {
    const std::optional<int> number = NextReaderNumber(readers_);
    if (!number) return ShowRefusal("リーダーは " + std::to_string(kMostReaders) + " 台までです。");
    const std::optional<std::int32_t> port = FreePort(presentPorts_, readers_);
    if (!port) return ShowRefusal("ほかのリーダーが使っていないポートがありません。");
    if (!TakeReader()) return;
    TVelorinSettings added;
    added.ReaderNumber = *number;
    added.PortNo = *port;
    const auto at = std::find_if(readers_.begin() + 1, readers_.end(),
                                 [&](const TVelorinSettings& each) { return each.ReaderNumber > *number; });
    const auto inserted = readers_.insert(at, added);  // may move the list: begin() after it
    picked_ = static_cast<std::size_t>(inserted - readers_.begin());
    ShowReader();
}

void TfrmDetails::RemoveReader() {
    if (picked_ == 0) return ShowRefusal("リーダー1 は削除できません。設定画面のポートを使います。");
    readers_.erase(readers_.begin() + static_cast<std::ptrdiff_t>(picked_));
    picked_ = 0;
    ShowReader();
}

// The sample as the page's values would type it now, before anything reaches a target.
void TfrmDetails::ShowSample() {
    if (!sampleBox_ || !sampleKeys_) return;  // still being laid out
    TVelorinSettings shown = readers_.empty() ? settings_ : readers_[picked_];
    for (auto& [field, editor] : editors_) {
        if (const std::optional<TStoredValue> value = editor->Peek()) SetDetailValue(*field, *value, shown);
    }
    // The rules as checked when they changed: only Prefix and Suffix are checked here.
    shown.Shaping.Rules.clear();
    shown.Shaping.RuleAfterGap = 0;
    TScanShaping shaping = CheckShaping(shown).Shaping;
    for (const std::optional<TReplaceRule>& rule : usedRules_) {
        if (rule) shaping.Rules.push_back(*rule);
    }
    const std::optional<std::string> sample = plat::Utf8ToAnsiIfFits(sampleBox_->Text());
    sampleKeys_->SetText(sample ? SampleKeys(*sample, shaping, plat::AnsiToUtf8) : "Shift-JIS で書けない文字があります");
}

bool TfrmDetails::TakeScan(std::string_view bytes, bool beginsScan, bool utf8) {
    if (!sampleBox_ || !sampleBox_->Focused()) return false;
    // Escapes touch no byte of 0x80 or above, so a UTF-8 scan's characters stay as they are.
    const std::string sample = utf8 ? SampleText(bytes) : plat::AnsiToUtf8(SampleText(bytes));
    const std::string text = (beginsScan ? std::string() : sampleBox_->Text()) + sample;
    sampleBox_->SetText(text);
    const auto end = static_cast<WPARAM>(plat::Utf8ToWide(text).size());
    ::SendMessageW(sampleBox_->Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
    return true;
}

void TfrmDetails::OkClick() {
    const auto refusedRule = std::find(usedRules_.begin(), usedRules_.end(), std::nullopt);
    if (refusedRule != usedRules_.end()) {
        const auto index = static_cast<std::size_t>(refusedRule - usedRules_.begin());
        ruleList_->SetItemIndex(static_cast<int>(index));
        ruleList_->SetFocus();
        return ShowRefusal(RefuseRule(rules_, index, plat::AnsiToUtf8, PageNotation())->Message);
    }
    if (!TakeReader()) return;
    // Reader 1's values and the shared ones; readers 2 … as the list holds them.
    TVelorinSettings taken = readers_.front();
    for (auto& [field, editor] : editors_) {
        if (ReaderKey(KeyOf(*field))) continue;
        std::string refusal;
        const std::optional<TStoredValue> value = editor->Take(refusal);
        if (!value) {
            ShowRefusal(refusal);
            return;
        }
        SetDetailValue(*field, *value, taken);
    }
    // A journal folder is made, or opened, now: one that cannot be written is refused here like
    // any other bad value, not found out later by the tray's tooltip.
    if (folderBox_ && taken.Journal.On && (taken.Journal != settings_.Journal || !settings_.Journal.On)) {
        const std::optional<std::string> folder = JournalFolderPath(iniFolder_, plat::AnsiToUtf8(taken.Journal.Folder));
        if (folder && !MakeWritableJournalFolder(plat::Utf8ToWide(*folder))) {
            PointAt(*folderBox_);
            return ShowRefusal(FolderNotWritableRefusal(folderBox_->Text(), *folder));
        }
    }
    // Each reader's rules went in with TakeReader (the picked one's) or when another was picked.
    taken.OtherReaders.assign(readers_.begin() + 1, readers_.end());
    settings_ = taken;
    SetModalResult(plat::TModalResult::mrOK);
}

// The changed settings are returned, not written; saving and applying them is left to the caller.
// None means that the page was closed without OK.
std::optional<TVelorinSettings> TfrmDetails::Run() {
    if (ShowModal() != plat::TModalResult::mrOK) return std::nullopt;
    return settings_;
}

// A zero lParam sets these commands apart from a control's own notifications, which carry its
// window handle. Enter takes the same path as the OK button, with every check; other messages go
// on to the base form.
LRESULT TfrmDetails::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Enter and Esc, as the dialog manager gives them to the page itself.
    if (message == WM_COMMAND && lParam == 0) {
        if (LOWORD(wParam) == IDOK) {
            OkClick();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            SetModalResult(plat::TModalResult::mrCancel);
            return 0;
        }
    }
    return plat::TForm::WndProc(message, wParam, lParam);
}

}  // namespace velorin
