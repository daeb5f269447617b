#pragma once
// TCheckBox: a check box with its caption on the left of the box (as the settings window has
// them) or on its right; a click toggles it. It widens to its whole caption unless told to keep
// its size (TControlArgs::autoSize).

#include "platform/controls.h"

namespace plat {

enum class TCaptionSide { csLeft, csRight };

class TCheckBox : public TControl {
public:
    TCheckBox(TForm& owner, const TControlArgs& args, TCaptionSide side = TCaptionSide::csLeft);

    bool Checked() const;
    void SetChecked(bool checked);  // raises no event
    TNotifyEvent OnClick;           // the user toggled it

protected:
    // For the buttons that size and answer as a check box does (radio buttons).
    TCheckBox(TForm& owner, const TControlArgs& args, DWORD buttonStyle);

private:
    void Notify(WORD code) override;
    void DpiApplied(int dpi) override;
};

}  // namespace plat
