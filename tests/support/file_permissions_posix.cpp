/*
 * Drops the capabilities that let root pass file permission checks, either from the calling
 * thread's effective set for the life of a ScopedFilePermissions or from the bounding set before
 * an exec. The constructor saves the two effective words read by capget, clears the listed
 * capabilities, writes the words back with capset, and then tests a read-only scratch folder. The
 * destructor puts the saved words back only when capset succeeded. Unenforced() reports why a test
 * cannot rely on the result.
 */
#include "tests/support/file_permissions.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace varnhold::test {

namespace {

constexpr int kPassingCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

bool GetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Some sandboxes grant file access by other means: a folder without write permission tells.
bool PermissionsHold() {
    TempFolder scratch;
    const std::string locked = scratch / "locked/";
    MakeFolders(locked);
    ::chmod(locked.c_str(), 0555);
    // O_EXCL makes the open fail if the file exists, so a success means this thread created a file
    // in a 0555 folder, which means permissions do not hold.
    const int probe = ::open((locked + "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (probe < 0)
        return true;
    ::close(probe);
    return false;
}

}  // namespace

ScopedFilePermissions::ScopedFilePermissions() {
    __user_cap_data_struct data[2]{};
    if (!GetCapabilities(data)) {
        unenforced_ = "capget failed";
        return;
    }
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    for (const int capability : kPassingCapabilities)
        data[capability / 32].effective &= ~(1u << (capability % 32));
    if (!SetCapabilities(data)) {
        unenforced_ = "capset failed";
        return;
    }
    changed_ = true;
    if (!PermissionsHold())
        unenforced_ = "file permissions are not enforced here";
}

ScopedFilePermissions::~ScopedFilePermissions() {
    if (!changed_)
        return;
    __user_cap_data_struct data[2]{};
    if (GetCapabilities(data)) {
        data[0].effective = effective_[0];
        data[1].effective = effective_[1];
        SetCapabilities(data);
    }
}

bool ObeyFilePermissionsAfterExec() {
    if (::geteuid() != 0)
        return true;
    for (const int capability : kPassingCapabilities) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            return false;
    }
    return true;
}

}  // namespace varnhold::test
