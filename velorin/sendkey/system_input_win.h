#pragma once
// The system's keyboard input (SendInput) behind SystemInputPort. Windows only.

#include "velorin/sendkey/system_input_injector.h"

namespace velorin {

class Win32SystemInputPort final : public SystemInputPort {
public:
    std::size_t SendInput(const TInputEvents& events) override;
    std::u16string AnsiToUtf16(std::string_view bytes) override;
    TTypingTarget Target() override;
};

}  // namespace velorin
