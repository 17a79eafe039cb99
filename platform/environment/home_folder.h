#pragma once

#include <string>

namespace varnhold {

// The user's home folder: $HOME when set and not empty, else the account's home; "" when
// neither is known. As given: no trailing "/" is added or taken away, links are not resolved.
std::string HomeFolder();

}  // namespace varnhold
