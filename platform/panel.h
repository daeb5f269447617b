#pragma once
// TPanel: a container for other controls (give it as their parent), framed with a lowered outer
// and a raised inner bevel. Tab moves into it and through its controls in their tab order.

#include "platform/controls.h"

namespace plat {

class TPanel : public TControl {
public:
    TPanel(TForm& owner, const TControlArgs& args);
};

}  // namespace plat
