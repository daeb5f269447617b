#pragma once
// TImage: a small picture drawn centred in its box, with its transparency. Takes no focus.

#include "platform/controls.h"
#include "platform/unique_handle.h"

namespace plat {

class TImage : public TControl {
public:
    TImage(TForm& owner, const TControlArgs& args);

    // The picture (see picture.h); the image keeps it.
    void SetPicture(UniqueIcon picture);
    HICON Picture() const { return picture_.get(); }

private:
    UniqueIcon picture_;
};

}  // namespace plat
