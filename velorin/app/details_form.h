#pragma once
// TfrmDetails: the details page, a dialog of the settings window (詳細設定…) with every setting
// beyond the window's own, laid out from the page's list (details_page): a group box per group,
// its fields one under the other, each a row of controls. OK takes every field (a value a field
// refuses is told in a short box, the field gets the focus and the page stays); キャンセル, Esc
// and the close box take nothing. Main thread only.

#include "platform/controls.h"
#include "platform/form.h"
#include "velorin/app/details_page.h"
#include "velorin/app/velorin_settings.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velorin {

class TfrmDetails final : public plat::TForm {
public:
    // The page showing `settings` (the values in use), over `owner`; `iniPath` (ANSI) is where
    // a relative journal folder lies beside.
    TfrmDetails(const plat::TForm& owner, const TVelorinSettings& settings, const std::string& iniPath);
    ~TfrmDetails() override;

    // Shows it until it is closed: `settings` with the page's values, after OK; none otherwise.
    std::optional<TVelorinSettings> Run();

    // One field's controls: show a value, take it back or refuse it. Kinds of fields to come
    // (a list of rules, a sample) are editors of their own.
    class TFieldEditor {
    public:
        virtual ~TFieldEditor() = default;
        virtual void Show(const TStoredValue& value) = 0;
        // The value the controls hold, or none with `refusal` set and the focus given to the
        // control to mend.
        virtual std::optional<TStoredValue> Take(std::string& refusal) = 0;
    };

private:
    void LayOut();
    int LayOutField(plat::TControl& group, const TDetailField& field, int top);
    template <typename Control, typename... Rest>
    Control& Make(const plat::TControlArgs& args, Rest&&... rest);
    void OkClick();
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    TVelorinSettings settings_;
    std::string iniFolder_;  // UTF-8
    // Owned here, destroyed last made first (a group's controls before the group).
    std::vector<std::unique_ptr<plat::TControl>> controls_;
    std::vector<std::pair<const TDetailField*, std::unique_ptr<TFieldEditor>>> editors_;
};

}  // namespace velorin
