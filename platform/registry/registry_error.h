#pragma once

#include <stdexcept>
#include <string>

namespace varnhold {

// An error the registry raised while a value was read, such as "Invalid data type for
// 'Folder'". Raised inside a handler, its message is shown to the user as it is.
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace varnhold
