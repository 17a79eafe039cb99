#pragma once

#include <cstdint>
#include <string>

namespace varnhold::test {

// While it lives, the calling thread is held to file permissions as any user is, also when the
// tests run as root (as they do in containers): the capabilities that let root pass them leave
// its effective set, and come back at the end. Threads it starts meanwhile inherit that.
class ScopedFilePermissions {
public:
    ScopedFilePermissions();
    ~ScopedFilePermissions();
    ScopedFilePermissions(const ScopedFilePermissions&) = delete;
    ScopedFilePermissions& operator=(const ScopedFilePermissions&) = delete;

    // "" when a folder without write permission refuses this thread a new file; else why the
    // test cannot mean anything here (for GTEST_SKIP or QSKIP).
    const std::string& Unenforced() const { return unenforced_; }

private:
    bool changed_ = false;
    uint32_t effective_[2] = {};
    std::string unenforced_;
};

// Makes a program about to be started (between fork and exec) obey file permissions: the
// capabilities that pass them leave its bounding set, so even root's next program lacks them.
// False when that cannot be done.
bool ObeyFilePermissionsAfterExec();

}  // namespace varnhold::test
