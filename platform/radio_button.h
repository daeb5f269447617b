#pragma once
// TRadioButton: one of a set of choices, its caption on the right of its circle. The buttons of
// one set follow each other in creation order on one parent, the first made with `startsSet`;
// a click checks it and clears the others. Sized as a check box is.

#include "platform/check_box.h"

namespace plat {

class TRadioButton : public TCheckBox {
public:
    TRadioButton(TForm& owner, const TControlArgs& args, bool startsSet);
};

}  // namespace plat
