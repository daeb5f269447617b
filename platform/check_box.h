#pragma once
// TCheckBox: a check box with its caption on the left of the box; a click toggles it. It widens
// to its whole caption unless told to keep its size (TControlArgs::autoSize).

#include "platform/controls.h"

namespace plat {

class TCheckBox : public TControl {
public:
    TCheckBox(TForm& owner, const TControlArgs& args);

    bool Checked() const;
    void SetChecked(bool checked);  // raises no event
    TNotifyEvent OnClick;           // the user toggled it

private:
    void Notify(WORD code) override;
    void DpiApplied(int dpi) override;
};

}  // namespace plat
