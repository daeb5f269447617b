#pragma once
// The error types of the platform layer. Messages are UTF-8; the default error display turns
// them into UTF-16 for the message box. Portable: no Windows header here.

#include <stdexcept>
#include <string>

namespace plat {

// Base of every error the programs raise on purpose; what() is the text the user sees.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A text that should have been a number and is not.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace plat
