#pragma once
// TMemo: a multi-line text box with a horizontal scroll bar and no word wrap, black text on
// white, its input method closed. Lines are separated by CR LF. Tab moves to the next control.

#include "platform/controls.h"

#include <string>

namespace plat {

class TMemo : public TControl {
public:
    TMemo(TForm& owner, const TControlArgs& args);
    ~TMemo() override;

    std::string Text() const;  // UTF-8
    void SetText(const std::string& text);
    void SetSelStart(int position);  // puts the caret before character `position` (UTF-16 units)
    int SelStart() const;
    void Refresh() { Repaint(); }
};

}  // namespace plat
