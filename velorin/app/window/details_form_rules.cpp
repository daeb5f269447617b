// TfrmDetails's replacement rules: the list as the page shows it, a rule put, changed or moved,
// each checked as the start-up check takes it.
#include "velorin/app/window/details_form.h"

#include "platform/edit.h"
#include "platform/list_box.h"
#include "platform/text.h"
#include "velorin/app/window/details_editors.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace velorin {

void TfrmDetails::ShowRules(int selected) {
    ruleList_->Clear();
    for (const TReplaceRuleText& rule : rules_) ruleList_->Add(RuleLine({plat::AnsiToUtf8(rule.Find), plat::AnsiToUtf8(rule.Type)}));
    ruleList_->SetItemIndex(selected);
    ShowSample();
}

void TfrmDetails::ShowRule(std::size_t at) {
    const int index = static_cast<int>(at);
    if (index < ruleList_->Count()) ruleList_->Delete(index);
    ruleList_->Insert(index, RuleLine({plat::AnsiToUtf8(rules_[at].Find), plat::AnsiToUtf8(rules_[at].Type)}));
}

bool TfrmDetails::PageNotation() {
    const std::optional<TStoredValue> notation = notationEditor_ ? notationEditor_->Peek() : std::nullopt;
    return !notation || notation->Number != 0;
}

void TfrmDetails::CheckRules() {
    const bool notation = PageNotation();
    usedRules_.clear();
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        usedRules_.push_back(CheckRule(rules_[i], static_cast<int>(i) + 1, notation).Used);
    }
}

// A rule from the two boxes, added at the end or in place of the one picked; one the start-up
// check would not use is refused with its line and never enters the list. Only that rule is
// checked and only its item is shown anew: a list of a thousand costs what a list of one does.
void TfrmDetails::PutRule(bool asNew) {
    const int picked = ruleList_->ItemIndex();
    if (!asNew && (picked < 0 || picked >= static_cast<int>(rules_.size()))) {
        return ShowRefusal("変更する規則をリストで選んでください。");
    }
    const std::optional<std::string> find = plat::Utf8ToAnsiIfFits(findBox_->Text());
    const std::optional<std::string> type = plat::Utf8ToAnsiIfFits(typeBox_->Text());
    if (!find || !type) {
        PointAt(find ? *typeBox_ : *findBox_);
        return ShowRefusal("置き換えに Shift-JIS で書けない文字があります。");
    }
    const std::size_t at = asNew ? rules_.size() : static_cast<std::size_t>(picked);
    const TReplaceRuleText rule{*find, *type};
    const TRuleCheck check = CheckRule(rule, static_cast<int>(at) + 1, PageNotation(), plat::AnsiToUtf8);
    if (!check.Refused.empty()) {
        // The list's own rules were taken before; a refusal of one of them is shown at OK.
        PointAt(check.Refused.front().find("] Find") != std::string::npos ? *findBox_ : *typeBox_);
        return ShowRefusal(check.Refused.front());
    }
    if (asNew) {
        rules_.push_back(rule);
        usedRules_.push_back(check.Used);
    } else {
        rules_[at] = rule;
        usedRules_[at] = check.Used;
    }
    ShowRule(at);
    ruleList_->SetItemIndex(static_cast<int>(at));
    ShowSample();
}

void TfrmDetails::MoveRule(int by) {
    const int picked = ruleList_->ItemIndex();
    const int to = picked + by;
    if (picked < 0 || to < 0 || to >= static_cast<int>(rules_.size())) return;
    std::swap(rules_[static_cast<std::size_t>(picked)], rules_[static_cast<std::size_t>(to)]);
    std::swap(usedRules_[static_cast<std::size_t>(picked)], usedRules_[static_cast<std::size_t>(to)]);
    ShowRule(static_cast<std::size_t>(picked));
    ShowRule(static_cast<std::size_t>(to));
    ruleList_->SetItemIndex(to);
    ShowSample();
}

}  // namespace velorin
