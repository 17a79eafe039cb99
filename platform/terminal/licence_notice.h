#pragma once

namespace varnhold {

// What both programs print after their name and version (--version): Varnhold's licence, in the
// words GNU programs use, so a script that reads the first line still finds the version there.
inline constexpr const char* kLicenceNotice =
    "Copyright (C) 2026 The Varnhold developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

}  // namespace varnhold
