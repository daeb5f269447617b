#pragma once
// TComboBox: a drop-down list; the user can only pick one of its items (no typing, no input
// method). A selection the program makes raises no event. When the user picks an item, by
// mouse or keyboard, OnClick runs first and OnChange after it.

#include "platform/controls.h"

#include <string>

namespace plat {

class TComboBox : public TControl {
public:
    static constexpr int kDropDownCount = 8;  // items the open list shows without scrolling

    TComboBox(TForm& owner, const TControlArgs& args, int itemHeight = 13);

    void Clear();
    void Add(const std::string& item);  // UTF-8, appended at the end
    int Count() const;
    std::string Item(int index) const;
    int ItemIndex() const;  // -1: nothing selected
    void SetItemIndex(int index);
    std::string Text() const;  // of the selected item; empty when none

    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

private:
    void Notify(WORD code) override;
    void DpiApplied(int dpi) override;

    int height_;
    int itemHeight_;
};

}  // namespace plat
