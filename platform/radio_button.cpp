#include "platform/radio_button.h"

namespace plat {

// Only the first of a set is a tab stop: the arrow keys move within the set, as in a dialog.
TRadioButton::TRadioButton(TForm& owner, const TControlArgs& args, bool startsSet)
    : TCheckBox(owner, args, BS_AUTORADIOBUTTON | (startsSet ? WS_GROUP | WS_TABSTOP : 0)) {}

}  // namespace plat
