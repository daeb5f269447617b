#pragma once
// TBitBtn: a push button that shows a small picture and no text, with a tooltip on hover.

#include "platform/controls.h"
#include "platform/unique_handle.h"

#include <string>

namespace plat {

class TBitBtn : public TControl {
public:
    TBitBtn(TForm& owner, const TControlArgs& args);
    ~TBitBtn() override;

    void SetPicture(UniqueIcon picture);  // see picture.h; the button keeps it
    void SetHint(const std::string& hint);  // UTF-8; shown on hover
    std::string Hint() const;
    HWND ToolTip() const { return toolTip_.get(); }

    TNotifyEvent OnClick;

private:
    void Notify(WORD code) override;

    UniqueIcon picture_;
    UniqueWindow toolTip_;
    std::wstring hint_;  // the tooltip reads it while the tool exists
};

}  // namespace plat
