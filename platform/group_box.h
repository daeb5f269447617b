#pragma once
// TGroupBox: a container framed with an etched line, its caption (a label of its own, so it
// sizes itself to the caption as every label does) set into the frame's top at the left. Give it
// as the parent of the controls it groups, below CaptionHeight(); Tab moves into it and through
// them in their tab order, and what they tell their parent reaches the form.

#include "platform/controls.h"

#include <memory>

namespace plat {

class TGroupBox : public TControl {
public:
    TGroupBox(TForm& owner, const TControlArgs& args);
    ~TGroupBox() override;

    // Where the room inside begins, at 96 DPI: below the caption.
    static constexpr int kCaptionHeight = 16;

private:
    std::unique_ptr<TLabel> caption_;
};

}  // namespace plat
