#pragma once

#include <string>

namespace varnhold {

// What a list item carries: where its stored file is.
struct UTDataRec {
    std::string CachePath;  // the cache folder + stored name + ".uxx", as found on disk
};

}  // namespace varnhold
