#pragma once
// TfrmDetails: the details page (詳細設定…), a dialog of the settings window. Main thread only.
// Owns: its controls, laid out from the page's list (details_page): a group box per group, its
// fields one under the other, each a row of controls; the replacement rules as shown; the sample.
// Promises:
//   - OK takes every field; a value a field refuses is told in a short box, the field gets the
//     focus and the page stays.
//   - キャンセル, Esc and the close box take nothing.
//   - The readers' list (追加 / 削除): the page shows the picked reader's own keys (for readers
//     2 … their port and line too); shared keys stay. A port one reader has is offered to no other.

#include "platform/combo_box.h"
#include "platform/controls.h"
#include "platform/edit.h"
#include "platform/form.h"
#include "platform/list_box.h"
#include "velorin/app/window/details_page.h"
#include "velorin/app/window/velorin_settings.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velorin {

class TfrmDetails final : public plat::TForm {
public:
    // The page showing `settings` (the values in use), over `owner`; `iniPath` (ANSI) is where
    // a relative journal folder lies beside.
    // `presentPorts`: the COM numbers the settings window lists, offered to readers 2 ….
    TfrmDetails(const plat::TForm& owner, const TVelorinSettings& settings, const std::string& iniPath,
                std::vector<std::int32_t> presentPorts = {});
    ~TfrmDetails() override;

    // Shows it until it is closed: `settings` with the page's values, after OK; none otherwise.
    std::optional<TVelorinSettings> Run();

    // A block of a scan from the reader while the page is open: shown in the sample field, in the
    // journal's form, when that field has the focus (a scan's first block replaces the sample).
    // False when it is not taken. `utf8`: the bytes are a well-formed UTF-8 scan's, shown as its
    // characters (one code page 932 lacks then makes the keys field say so).
    bool TakeScan(std::string_view bytes, bool beginsScan, bool utf8 = false);

    // One field's controls: show a value, take it back or refuse it. (The rules' list and the
    // sample are no field of the table: the page keeps them itself.)
    class TFieldEditor {
    public:
        virtual ~TFieldEditor() = default;
        virtual void Show(const TStoredValue& value) = 0;
        // The value the controls hold, or none with `refusal` set and the focus given to the
        // control to mend.
        virtual std::optional<TStoredValue> Take(std::string& refusal) = 0;
        // The value the controls hold, when there is one, quietly: for the sample.
        virtual std::optional<TStoredValue> Peek() = 0;
    };

private:
    void LayOut();
    int LayOutField(plat::TControl& group, const TDetailField& field, int top);
    void LayOutRulesAndSample(plat::TControl& group, int top);
    void LayOutReaders(int left, int top);
    // The picked reader's own values from the controls into readers_; false (told) when one is
    // refused.
    bool TakeReader();
    void ShowReader();
    void PickReader(int index);
    void AddReader();
    void RemoveReader();
    void ShowRules(int selected);
    void ShowRule(std::size_t at);  // the list's item for rules_[at], in place
    void CheckRules();              // every rule again (the key notation changed)
    bool PageNotation();
    void PutRule(bool asNew);
    void MoveRule(int by);
    void ShowSample();
    template <typename Control, typename... Rest>
    Control& Make(const plat::TControlArgs& args, Rest&&... rest);
    void OkClick();
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    TVelorinSettings settings_;
    std::string iniFolder_;  // UTF-8
    // Owned here, destroyed last made first (a group's controls before the group).
    std::vector<std::unique_ptr<plat::TControl>> controls_;
    std::vector<std::pair<const TDetailField*, std::unique_ptr<TFieldEditor>>> editors_;
    // The replacement rules as the page shows them (ANSI), and their controls.
    std::vector<TReplaceRuleText> rules_;
    // Each of rules_ as the start-up check takes it (none: refused), checked when it changes, so
    // that a long list costs nothing per key typed in the sample, Prefix or Suffix.
    std::vector<std::optional<TReplaceRule>> usedRules_;
    plat::TListBox* ruleList_ = nullptr;
    plat::TEdit* findBox_ = nullptr;
    plat::TEdit* typeBox_ = nullptr;
    plat::TEdit* sampleBox_ = nullptr;
    plat::TEdit* sampleKeys_ = nullptr;
    plat::TEdit* folderBox_ = nullptr;
    TFieldEditor* notationEditor_ = nullptr;
    // The readers (ReadersOf): reader 1 first; the one picked in the list is shown.
    std::vector<TVelorinSettings> readers_;
    std::size_t picked_ = 0;
    std::vector<std::int32_t> presentPorts_;
    std::vector<std::int32_t> offeredPorts_;  // to the picked reader
    plat::TListBox* readerList_ = nullptr;
    // Readers 2 …'s port and line: their editors, and the controls, off for reader 1.
    std::vector<std::pair<const TDetailField*, std::unique_ptr<TFieldEditor>>> portEditors_;
    std::vector<plat::TControl*> portControls_;
};

}  // namespace velorin
