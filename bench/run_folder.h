#pragma once

#include <string>

namespace varnhold::bench {

// The folder this run keeps its generated caches in, without a trailing "/". When
// $VARNHOLD_BENCH_CACHES names one, that folder is used and left in place, so that the
// benchmark programs of one `make bench` share caches made once; otherwise a fresh folder under
// $TMPDIR (or /tmp), removed when the program exits.
const std::string& RunFolder();

}  // namespace varnhold::bench
