#pragma once
// TListBox: a list of texts, each with a 32-bit number attached.

#include "platform/controls.h"

#include <cstdint>
#include <string>

namespace plat {

class TListBox : public TControl {
public:
    TListBox(TForm& owner, const TControlArgs& args, int itemHeight = 13);

    void Clear();
    void Add(const std::string& item, std::int32_t data = 0);  // UTF-8, appended at the end
    // One item in place, the others left as they are (a long list is not filled again).
    void Insert(int index, const std::string& item);  // UTF-8, before the item at `index`
    void Delete(int index);
    int Count() const;
    std::string Item(int index) const;
    std::int32_t Data(int index) const;
    int ItemIndex() const;  // the selected item, -1 for none
    void SetItemIndex(int index);  // -1: none
    TNotifyEvent OnChange;  // the user selected another item

private:
    void DpiApplied(int dpi) override;
    void Notify(WORD code) override;

    int itemHeight_;
};

}  // namespace plat
