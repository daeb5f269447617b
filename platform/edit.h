#pragma once
// TEdit: a one-line text box, black on white, sunken; Tab and Enter work as in a dialog. A
// numbers box takes only digits as typed and shows them to the right (what is pasted is the
// program's to check, as is every text); a read-only box shows a text whole, to be scrolled
// through and copied.

#include "platform/controls.h"

#include <string>

namespace plat {

enum class TEditKind { ekText, ekNumbers, ekReadOnly };

class TEdit : public TControl {
public:
    TEdit(TForm& owner, const TControlArgs& args, TEditKind kind = TEditKind::ekText, int maxLength = 0);

    std::string Text() const { return Caption(); }  // UTF-8
    void SetText(const std::string& text);
    void SelectAll();
    TNotifyEvent OnChange;  // the user changed the text

private:
    void Notify(WORD code) override;
};

}  // namespace plat
