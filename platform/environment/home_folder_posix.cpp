/*
 * Gives the home folder from $HOME, else from the password database entry.
 */
#include "platform/environment/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace varnhold {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return home;
    // getuid is the real user id, not the effective one.
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace varnhold
