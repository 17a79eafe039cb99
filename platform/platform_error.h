#pragma once

#include <stdexcept>
#include <string>

namespace varnhold {

// An error raised by the platform layer inside a handler; its message is shown to the user as is.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace varnhold
