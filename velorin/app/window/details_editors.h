#pragma once
// The details page's field editors, one a kind of field (details_page's TDetailKind): each shows
// a stored value in its controls, takes it back or refuses it. Main thread only.
// Promises:
//   - A text is taken only when every character has a place in the settings file's code page;
//     a refused value is told with the box to mend focused, its text selected.

#include "platform/check_box.h"
#include "platform/combo_box.h"
#include "platform/edit.h"
#include "platform/radio_button.h"
#include "velorin/app/window/details_form.h"
#include "velorin/app/window/details_page.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velorin {

// A check box: on or off.
// A row of radio buttons: the stored value is the button's index.
// A number typed in a box (full-width digits too), within the field's bounds.
// A drop-down list of texts or numbers.
// A COM port among those `offered`.
// A text as the settings file holds it, in its code page: keys, a folder or plain text.
// What Velorin keeps by itself: shown to be read and copied, not edited.
std::unique_ptr<TfrmDetails::TFieldEditor> CheckEditor(plat::TCheckBox& box);
std::unique_ptr<TfrmDetails::TFieldEditor> ChoiceEditor(std::vector<plat::TRadioButton*> buttons);
std::unique_ptr<TfrmDetails::TFieldEditor> NumberEditor(const TDetailField& field, plat::TEdit& box);
std::unique_ptr<TfrmDetails::TFieldEditor> ListEditor(plat::TComboBox& list, bool numbers);
std::unique_ptr<TfrmDetails::TFieldEditor> PortEditor(plat::TComboBox& list, const std::vector<std::int32_t>& offered);
std::unique_ptr<TfrmDetails::TFieldEditor> TextEditor(const TDetailField& field, plat::TEdit& box,
                                                      const std::string& iniFolder);
std::unique_ptr<TfrmDetails::TFieldEditor> ShownEditor(plat::TEdit& box);

// The page's refusals: told in a short warning box, the box to mend given the focus with its
// text selected, for the person to type it again.
void ShowRefusal(const std::string& message);
void PointAt(plat::TEdit& box);

}  // namespace velorin
