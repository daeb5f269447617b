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
    int Count() const;
    std::string Item(int index) const;
    std::int32_t Data(int index) const;

private:
    void DpiApplied(int dpi) override;

    int itemHeight_;
};

}  // namespace plat
