#include "platform/files/file_copy.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>

#include "catalog/transfer.h"
#include "platform/files/long_path_win.h"
#include "tests/support/cli_process.h"
#include "tests/support/fixture_game.h"
#else
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_system.h"
#include "tests/support/cache_snapshot.h"
#include "tests/support/temp_folder.h"

namespace varnhold {

static void PrintTo(CopyOutcome outcome, std::ostream* out) {
    switch (outcome) {
        case CopyOutcome::Copied:
            *out << "Copied";
            return;
        case CopyOutcome::DestinationExists:
            *out << "DestinationExists";
            return;
        case CopyOutcome::Failed:
            *out << "Failed";
            return;
        case CopyOutcome::Cancelled:
            *out << "Cancelled";
            return;
        case CopyOutcome::Refused:
            *out << "Refused";
            return;
    }
    *out << "CopyOutcome(" << static_cast<int>(outcome) << ")";
}

namespace {

namespace fs = std::filesystem;
using test::FolderSnapshot;
using test::ListFolder;
using test::MakeFolders;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

constexpr size_t kMiB = size_t{1} << 20;

// Bytes that show up any offset, truncation or text-mode mistake: every byte value, NULs
// included, in a pattern that does not repeat at a power-of-two length.
std::string Pattern(size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

// A moment as the file system keeps it.
struct Moment {
    long long seconds;
    long nanoseconds;
};

#ifdef _WIN32
// Windows keeps times in steps of 100 ns.
constexpr long kTimeStep = 100;

FILETIME FileTimeOf(Moment moment) {
    const unsigned long long ticks =
        static_cast<unsigned long long>(moment.seconds + 11644473600LL) * 10000000ULL +
        static_cast<unsigned long long>(moment.nanoseconds / kTimeStep);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void SetTimes(const std::string& path, Moment access, Moment modification) {
    const HANDLE file = ::CreateFileW(FileApiPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    const FILETIME accessed = FileTimeOf(access);
    const FILETIME modified = FileTimeOf(modification);
    EXPECT_NE(::SetFileTime(file, nullptr, &accessed, &modified), 0) << path;
    ::CloseHandle(file);
}

Moment ModificationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_NE(::GetFileAttributesExW(FileApiPath(path).c_str(), GetFileExInfoStandard, &data), 0)
        << path;
    const unsigned long long ticks =
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    return {static_cast<long long>(ticks / 10000000ULL) - 11644473600LL,
            static_cast<long>(ticks % 10000000ULL) * kTimeStep};
}
#else
constexpr long kTimeStep = 1;

struct stat LinkStat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

void SetTimes(const std::string& path, Moment access, Moment modification) {
    const timespec times[2] = {
        {static_cast<time_t>(access.seconds), access.nanoseconds},
        {static_cast<time_t>(modification.seconds), modification.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

Moment ModificationTime(const std::string& path) {
    const struct stat st = LinkStat(path);
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}
#endif

std::ifstream OpenForReading(const std::string& path) {
    return std::ifstream(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary);
}

// True when the two files hold the same bytes; read in pieces, as the files may be large.
bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream fileA = OpenForReading(a);
    std::ifstream fileB = OpenForReading(b);
    bool same = fileA.is_open() && fileB.is_open();
    std::vector<char> bufferA(kMiB), bufferB(kMiB);
    while (same) {
        fileA.read(bufferA.data(), static_cast<std::streamsize>(kMiB));
        fileB.read(bufferB.data(), static_cast<std::streamsize>(kMiB));
        const std::streamsize gotA = fileA.gcount();
        same = gotA == fileB.gcount() &&
               std::memcmp(bufferA.data(), bufferB.data(), static_cast<size_t>(gotA)) == 0;
        if (gotA == 0)
            break;
    }
    return same;
}

// Writes bytes into an existing file at an offset.
void WriteAt(const std::string& path, long long offset, const std::string& bytes) {
    std::fstream file(fs::path(std::u8string(path.begin(), path.end())),
                      std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

std::vector<std::string> TemporaryFilesUnder(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().starts_with(kTemporaryFilePrefix))
            found.push_back(entry.path().string());
    }
    return found;
}

void ExpectCopied(const CopyResult& result) {
    EXPECT_EQ(result.outcome, CopyOutcome::Copied);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.reason, "");
}

void ExpectDestinationExists(const CopyResult& result) {
    EXPECT_EQ(result.outcome, CopyOutcome::DestinationExists);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.reason, "");
}

void ExpectFailed(const CopyResult& result, int error, const std::string& reason) {
    EXPECT_EQ(result.outcome, CopyOutcome::Failed);
#ifdef _WIN32
    // Windows' errors map onto errno only roughly: there it tells a failure, not its kind.
    (void)error;
    EXPECT_NE(result.error, 0);
#else
    EXPECT_EQ(result.error, error) << "errno " << result.error << ", expected " << error;
#endif
    EXPECT_EQ(result.reason, reason);
}

// Every test works in one temporary folder: sources in cache/, destinations in game/, the
// targets of symbolic links in elsewhere/.
struct Folders {
    TempFolder root;
    std::string cache = root / "cache/";
    std::string game = root / "game/";
    std::string elsewhere = root / "elsewhere/";
    Folders() {
        MakeFolders(cache);
        MakeFolders(game);
        MakeFolders(elsewhere);
    }
};

// Copies and checks what must hold after every copy, whatever its outcome: the cache is
// untouched and no temporary file is left anywhere.
CopyResult Copy(const Folders& folders, const std::string& source, const std::string& destination,
                bool replace, const CopyProgress& progress = {}, const CopyCheck& check = {}) {
    const FolderSnapshot cacheBefore(folders.cache);
    const CopyResult result = CopyFileSafely(source, destination, replace, progress, check);
    test::ExpectUnchanged(cacheBefore, folders.cache);
    EXPECT_EQ(TemporaryFilesUnder(folders.root.Path()), std::vector<std::string>{});
    return result;
}

void ExpectSameModificationTime(const std::string& copy, const std::string& original) {
    const Moment a = ModificationTime(copy);
    const Moment b = ModificationTime(original);
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.nanoseconds, b.nanoseconds);
}

#ifndef _WIN32  // limits, privileges and system-call filters of a forked child: Linux's
// --- Running a copy in a child process ---------------------------------------------------------
//
// Limits, privileges and system-call filters are set for a whole process and cannot be undone,
// so tests that need them copy in a forked child and read the result back through a pipe.

struct ChildSkip {
    std::string why;
};

struct ChildReport {
    std::string skipped;  // why the child could not arrange the situation, "" when it ran
    CopyResult result;
};

ChildReport RunInChild(const std::function<CopyResult()>& body) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(channel[0]);
        std::string message;
        try {
            const CopyResult result = body();
            message = "R" + std::to_string(static_cast<int>(result.outcome)) + " " +
                      std::to_string(result.error) + " " + result.reason;
        } catch (const ChildSkip& skip) {
            message = "S" + skip.why;
        } catch (const std::exception& error) {
            message = std::string("S") + "setup failed: " + error.what();
        }
        const bool sent = ::write(channel[1], message.data(), message.size()) ==
                          static_cast<ssize_t>(message.size());
        // _exit: the child must not run the test runner's exit handlers.
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        message.append(buffer, static_cast<size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ChildReport report;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) {
        ADD_FAILURE() << "the child process died, wait status " << status;
        report.skipped = "the child process died";
        return report;
    }
    if (message[0] == 'S') {
        report.skipped = message.substr(1);
        return report;
    }
    int outcome = 0;
    int consumed = 0;
    std::sscanf(message.c_str() + 1, "%d %d %n", &outcome, &report.result.error, &consumed);
    report.result.outcome = static_cast<CopyOutcome>(outcome);
    report.result.reason = message.substr(1 + static_cast<size_t>(consumed));
    return report;
}

// A system-call filter for the child: each listed call is answered as `action` says
// (SECCOMP_RET_ERRNO | e makes it fail with e without running; SECCOMP_RET_USER_NOTIF hands it
// to a listener first). A rule with `flags` set applies only when the call's argument number
// `argument` has one of those bits. Returns the listener's descriptor when one was asked for,
// else -1.
struct SyscallRule {
    long number;
    std::uint32_t action;
    int argument = 0;
    std::uint32_t flags = 0;
};

int InstallSyscallFilter(const std::vector<SyscallRule>& rules, bool withListener) {
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const SyscallRule& rule : rules) {
        const auto number = static_cast<std::uint32_t>(rule.number);
        if (rule.flags == 0) {
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1));
            program.push_back(BPF_STMT(BPF_RET | BPF_K, rule.action));
            continue;
        }
        // The argument's low 32 bits (both processors are little-endian); the call number is
        // loaded again for the next rule when the bits are not set.
        const auto low = static_cast<std::uint32_t>(offsetof(seccomp_data, args) +
                                                    sizeof(std::uint64_t) * rule.argument);
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 4));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, rule.flags, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, rule.action));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        throw ChildSkip{"no_new_privs refused"};
    const long result = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                  withListener ? SECCOMP_FILTER_FLAG_NEW_LISTENER : 0u, &filter);
    if (result < 0)
        throw ChildSkip{"system-call filters unavailable"};
    return withListener ? static_cast<int>(result) : -1;
#else
    (void)rules;
    (void)withListener;
    throw ChildSkip{"no system-call filter for this processor"};
#endif
}

std::uint32_t FailWith(int error) {
    return SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
}

// Installs `rules`, whose notified calls wait for an answer, and runs `meanwhile` when the first
// call reaches the filter's listener, then lets that call and every later one go ahead. The
// answering thread starts before the filter, which therefore does not cover it: nothing it does
// can wait on itself, the sanitizers' runtime included (it probes memory with write()). It
// takes the listener through an atomic, as nothing between the filter and the answer may make
// a call the filter hands over. The child's _exit ends it.
void FilterAndActBeforeCall(const std::vector<SyscallRule>& rules,
                            std::function<void()> meanwhile) {
    constexpr int kNone = -2;
    constexpr int kFailed = -1;
    auto listener = std::make_shared<std::atomic<int>>(kNone);
    std::thread([listener, meanwhile = std::move(meanwhile)] {
        listener->wait(kNone);
        const int fd = listener->load();
        if (fd == kFailed)
            return;
        for (bool first = true;; first = false) {
            seccomp_notif request{};
            if (::ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
                // ENOENT: the call was interrupted before it reached us; wait for the next.
                if (errno == EINTR || errno == ENOENT)
                    continue;
                return;
            }
            if (first)
                meanwhile();
            seccomp_notif_resp response{};
            response.id = request.id;
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, &response);
        }
    }).detach();
    try {
        listener->store(InstallSyscallFilter(rules, true));
    } catch (...) {
        listener->store(kFailed);
        listener->notify_one();
        throw;
    }
    listener->notify_one();
}

// The two ways a copy is made: into a file of no name (O_TMPFILE) where the filesystem has
// them, as the test folder's does; and into a hidden named file where it has not, as a filter
// that refuses O_TMPFILE shows.
struct CopyWay {
    const char* name;
    std::vector<SyscallRule> rules;
};

// The kernel's own O_TMPFILE bit; glibc's O_TMPFILE adds O_DIRECTORY to it.
constexpr std::uint32_t kTmpFileBit = 020000000;

std::vector<CopyWay> CopyWays() {
    return {{"unnamed file", {}},
            {"named temporary file", {{SYS_openat, FailWith(EOPNOTSUPP), 2, kTmpFileBit}}}};
}

std::vector<SyscallRule> Plus(std::vector<SyscallRule> rules,
                              const std::vector<SyscallRule>& more) {
    rules.insert(rules.end(), more.begin(), more.end());
    return rules;
}

// True when the filesystem of `folder` makes files of no name.
bool HasUnnamedFiles(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Takes away the capabilities that let root ignore file permissions, so permission tests mean
// something when the tests run as root (as they do in containers).
void DropPrivileges(const std::string& scratch) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        throw ChildSkip{"capget failed"};
    data[0].effective = data[1].effective = 0;
    if (::syscall(SYS_capset, &header, data) != 0)
        throw ChildSkip{"capset failed"};
    // Some sandboxes grant file access by other means; find out.
    const std::string locked = scratch + "locked/";
    MakeFolders(locked);
    ::chmod(locked.c_str(), 0555);
    const int probe = ::open((locked + "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (probe >= 0) {
        ::close(probe);
        throw ChildSkip{"file permissions are not enforced here"};
    }
}

#endif

// --- Copying -------------------------------------------------------------------------------------

TEST(CopyFileSafely, CopiesANewFileByteForByteKeepingItsTimes) {
    Folders f;
    const std::string source = f.cache + "Textures.utx";
    // Not a multiple of any buffer size, so a last partial piece must be copied too.
    const std::string bytes = Pattern(3 * kMiB + 12345);
    WriteFile(source, bytes);
    SetTimes(source, {1000000000, 5}, {1234567890, 987654321});

    ExpectCopied(Copy(f, source, f.game + "Textures.utx", false));

    EXPECT_TRUE(SameBytes(f.game + "Textures.utx", source));
    EXPECT_EQ(ListFolder(f.game), "Textures.utx");
    EXPECT_TRUE(FileExists(f.game + "Textures.utx"));
    const Moment copy = ModificationTime(f.game + "Textures.utx");
    EXPECT_EQ(copy.seconds, 1234567890);
    EXPECT_EQ(copy.nanoseconds, 987654321 / kTimeStep * kTimeStep);
}

TEST(CopyFileSafely, CopiesAnEmptyFile) {
    Folders f;
    WriteFile(f.cache + "Empty.u", "");
    test::SetModificationTime(f.cache + "Empty.u", 1100000000);

    ExpectCopied(Copy(f, f.cache + "Empty.u", f.game + "Empty.u", false));

    EXPECT_EQ(ReadFile(f.game + "Empty.u"), "");
    ExpectSameModificationTime(f.game + "Empty.u", f.cache + "Empty.u");
}

TEST(CopyFileSafely, CopiesALargeSparseFile) {
    Folders f;
    const std::string source = f.cache + "Big.umx";
    const long long size = 64 * static_cast<long long>(kMiB) + 3;
    WriteFile(source, "");
    test::SetFileSize(source, size);
    // Data scattered among the holes: at the start, across a chunk boundary, and at the end.
    const std::string marks = Pattern(4096, 7);
    for (const long long offset : {0LL, static_cast<long long>(kMiB) - 100, size / 2, size - 4096})
        WriteAt(source, offset, marks);
    test::SetModificationTime(source, 1200000000);

    ExpectCopied(Copy(f, source, f.game + "Big.umx", false));

    EXPECT_EQ(fs::file_size(fs::path(std::u8string(f.game.begin(), f.game.end())) / "Big.umx"),
              static_cast<uintmax_t>(size));
    EXPECT_TRUE(SameBytes(f.game + "Big.umx", source));
    ExpectSameModificationTime(f.game + "Big.umx", source);
}

#ifndef _WIN32  // permission bits, the umask, /dev/shm and the kernel's copy: Linux's
TEST(CopyFileSafely, ACopyTakesTheStoredFilesPermissionsLessTheUmask) {
    // As cp gives them: a private stored file stays private, also when it replaces a file that
    // was readable by all.
    struct Row {
        mode_t stored;
        mode_t umask;
        bool replacing;
        mode_t expected;
    };
    const Row rows[] = {
        {0600, 022, false, 0600}, {0644, 022, false, 0644}, {0755, 022, false, 0755},
        {0666, 002, false, 0664}, {0644, 077, false, 0600}, {0444, 022, false, 0444},
        {0600, 022, true, 0600},  {0755, 027, true, 0750},
    };
    for (const CopyWay& way : CopyWays()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(way.name) + ", stored " + std::to_string(row.stored) +
                         ", umask " + std::to_string(row.umask) +
                         (row.replacing ? ", replacing" : ""));
            Folders f;
            WriteFile(f.cache + "Map.unr", "map");
            ASSERT_EQ(::chmod((f.cache + "Map.unr").c_str(), row.stored), 0);
            if (row.replacing) {
                WriteFile(f.game + "Map.unr", "old map");
                ASSERT_EQ(::chmod((f.game + "Map.unr").c_str(), 0644), 0);
            }
            const FolderSnapshot cacheBefore(f.cache);

            // The umask is the child's alone.
            const ChildReport report = RunInChild([&] {
                if (!way.rules.empty())
                    InstallSyscallFilter(way.rules, false);
                ::umask(row.umask);
                return CopyFileSafely(f.cache + "Map.unr", f.game + "Map.unr", row.replacing);
            });
            if (!report.skipped.empty())
                GTEST_SKIP() << report.skipped;

            ExpectCopied(report.result);
            EXPECT_EQ(ReadFile(f.game + "Map.unr"), "map");
            EXPECT_EQ(LinkStat(f.game + "Map.unr").st_mode & 07777, row.expected);
            EXPECT_EQ(ListFolder(f.game), "Map.unr");
            test::ExpectUnchanged(cacheBefore, f.cache);
        }
    }
}

TEST(CopyFileSafely, CopiesFromAnotherFilesystem) {
    // /dev/shm is memory-backed; copying from it to the test folder crosses filesystems, where
    // the kernel's block-sharing copy refuses and the plain loop must take over.
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", "/dev/shm", 1);
    std::optional<TempFolder> memory;
    try {
        memory.emplace();
    } catch (const std::exception&) {
    }
    saved ? ::setenv("TMPDIR", savedValue.c_str(), 1) : ::unsetenv("TMPDIR");
    if (!memory)
        GTEST_SKIP() << "no /dev/shm";
    Folders f;
    if (LinkStat(memory->Path()).st_dev == LinkStat(f.game).st_dev)
        GTEST_SKIP() << "/dev/shm is on the same filesystem as the test folder";
    const std::string source = *memory / "Sounds.uax";
    WriteFile(source, Pattern(2 * kMiB + 1));
    test::SetModificationTime(source, 1300000000);

    ExpectCopied(CopyFileSafely(source, f.game + "Sounds.uax", false));

    EXPECT_TRUE(SameBytes(f.game + "Sounds.uax", source));
    ExpectSameModificationTime(f.game + "Sounds.uax", source);
    EXPECT_EQ(ListFolder(f.game), "Sounds.uax");
    EXPECT_EQ(ListFolder(memory->Path()), "Sounds.uax");
}

TEST(CopyFileSafely, FallsBackToReadingAndWritingWhenTheKernelCopyIsUnavailable) {
    // How copy_file_range is seen to fail across filesystems, on filesystems without it, and
    // under sandboxes that filter it; 0 is a filesystem claiming to have copied nothing.
    for (const int error : {EXDEV, EINVAL, ENOSYS, EOPNOTSUPP, EPERM, 0}) {
        SCOPED_TRACE(error);
        Folders f;
        const std::string source = f.cache + "Music.umx";
        WriteFile(source, Pattern(3 * kMiB + 5));
        SetTimes(source, {1000000000, 0}, {1400000000, 123456789});
        const FolderSnapshot cacheBefore(f.cache);

        const ChildReport report = RunInChild([&] {
            InstallSyscallFilter({{SYS_copy_file_range, FailWith(error)}}, false);
            return CopyFileSafely(source, f.game + "Music.umx", false);
        });
        if (!report.skipped.empty())
            GTEST_SKIP() << report.skipped;

        ExpectCopied(report.result);
        EXPECT_TRUE(SameBytes(f.game + "Music.umx", source));
        ExpectSameModificationTime(f.game + "Music.umx", source);
        EXPECT_EQ(ListFolder(f.game), "Music.umx");
        test::ExpectUnchanged(cacheBefore, f.cache);
    }
}

TEST(CopyFileSafely, AReadErrorIsAFailureNotAReasonToFallBack) {
    Folders f;
    WriteFile(f.cache + "Music.umx", Pattern(kMiB));
    WriteFile(f.game + "Music.umx", "the old file");
    const FolderSnapshot gameBefore(f.game);

    const ChildReport report = RunInChild([&] {
        InstallSyscallFilter({{SYS_copy_file_range, FailWith(EIO)}}, false);
        return CopyFileSafely(f.cache + "Music.umx", f.game + "Music.umx", true);
    });
    if (!report.skipped.empty())
        GTEST_SKIP() << report.skipped;

    ExpectFailed(report.result, EIO, "input/output error");
    test::ExpectUnchanged(gameBefore, f.game);
}

#endif

// --- An existing destination -----------------------------------------------------------------

// What may already stand at the destination, and a way to put it there.
struct ExistingEntry {
    const char* kind;
    std::function<void(const Folders&, const std::string&)> make;
};

std::vector<ExistingEntry> ExistingEntries() {
    return {
        {"file", [](const Folders&, const std::string& at) { WriteFile(at, "old bytes"); }},
        {"folder", [](const Folders&, const std::string& at) { WriteFile(at + "/Inside.u", "x"); }},
#ifndef _WIN32  // symbolic links, which Wine does not make
        {"link to a file",
         [](const Folders& f, const std::string& at) {
             WriteFile(f.elsewhere + "Target.u", "the link's target");
             fs::create_symlink(f.elsewhere + "Target.u", at);
         }},
        {"link to nothing",
         [](const Folders& f, const std::string& at) {
             fs::create_symlink(f.elsewhere + "Nothing.u", at);
         }},
        {"link to a folder",
         [](const Folders& f, const std::string& at) {
             WriteFile(f.elsewhere + "Sub/Inside.u", "inside");
             fs::create_symlink(f.elsewhere + "Sub", at);
         }},
#endif
    };
}

TEST(CopyFileSafely, WithoutReplaceLeavesAnyExistingEntryAlone) {
    for (const ExistingEntry& existing : ExistingEntries()) {
        SCOPED_TRACE(existing.kind);
        Folders f;
        WriteFile(f.cache + "Botpack.u", Pattern(1000));
        existing.make(f, f.game + "Botpack.u");
        const FolderSnapshot gameBefore(f.game);
        const FolderSnapshot elsewhereBefore(f.elsewhere);

        ExpectDestinationExists(Copy(f, f.cache + "Botpack.u", f.game + "Botpack.u", false));

        test::ExpectUnchanged(gameBefore, f.game);
        test::ExpectUnchanged(elsewhereBefore, f.elsewhere);
    }
}

// The progress hears the start, steps small enough to move a bar on a slow disk, and the end;
// stopping it, at the start or mid-file, leaves the destination as it was and no temporary.
TEST(CopyFileSafely, ProgressHearsTheBytesAndStopsTheCopyMidFile) {
    constexpr std::uint64_t kSize = 3 * kMiB + 5;
    struct Row {
        const char* what;
        bool existing;                 // an older file stands at the destination (replaced)
        std::optional<size_t> stopAt;  // the report that answers false, if any
    };
    const Row rows[] = {{"whole, new", false, std::nullopt},
                        {"whole, replacing", true, std::nullopt},
                        {"stopped at the start", false, 0},
                        {"stopped mid-file, new", false, 1},
                        {"stopped mid-file, replacing", true, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folders f;
        const std::string source = f.cache + "Music.umx";
        WriteFile(source, Pattern(kSize));
        if (row.existing)
            WriteFile(f.game + "Music.umx", "older");
        std::vector<std::pair<std::uint64_t, std::uint64_t>> heard;
        const CopyProgress progress = [&](std::uint64_t copied, std::uint64_t total) {
            heard.emplace_back(copied, total);
            return !row.stopAt || heard.size() <= *row.stopAt;
        };

        const CopyResult result = Copy(f, source, f.game + "Music.umx", row.existing, progress);

        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), std::make_pair(std::uint64_t{0}, kSize));
        for (size_t i = 1; i < heard.size(); ++i) {
            EXPECT_GE(heard[i].first, heard[i - 1].first);
            EXPECT_LE(heard[i].first - heard[i - 1].first, kMiB / 2);
            EXPECT_EQ(heard[i].second, kSize);
        }
        if (row.stopAt) {
            EXPECT_EQ(result.outcome, CopyOutcome::Cancelled);
            EXPECT_EQ(heard.size(), *row.stopAt + 1);
            if (row.existing)
                EXPECT_EQ(ReadFile(f.game + "Music.umx"), "older");
            else
                EXPECT_EQ(ListFolder(f.game), "");
        } else {
            ExpectCopied(result);
            EXPECT_EQ(heard.back(), std::make_pair(kSize, kSize));
            EXPECT_GE(heard.size(), 4u);
            EXPECT_TRUE(SameBytes(f.game + "Music.umx", source));
        }
    }
}

TEST(CopyFileSafely, ReplaceSwapsInTheNewFileWithoutWritingThroughTheOldOne) {
    Folders f;
    const std::string source = f.cache + "Botpack.u";
    WriteFile(source, Pattern(50000, 3));
    test::SetModificationTime(source, 1500000000);
    // Longer than the source: writing into the old file would leave its tail behind.
    WriteFile(f.game + "Botpack.u", Pattern(90000, 4));
    // A second name for the old file shows whether the old file itself was overwritten.
    fs::create_hard_link(
        fs::path(std::u8string(f.game.begin(), f.game.end())) / "Botpack.u",
        fs::path(std::u8string(f.elsewhere.begin(), f.elsewhere.end())) / "OldBotpack.u");

    ExpectCopied(Copy(f, source, f.game + "Botpack.u", true));

    EXPECT_TRUE(SameBytes(f.game + "Botpack.u", source));
    ExpectSameModificationTime(f.game + "Botpack.u", source);
    EXPECT_TRUE(ReadFile(f.elsewhere + "OldBotpack.u") == Pattern(90000, 4));
    EXPECT_EQ(ListFolder(f.game), "Botpack.u");
}

#ifndef _WIN32  // symbolic links, which Wine does not make
TEST(CopyFileSafely, ReplaceReplacesALinkAndNeverItsTarget) {
    for (const ExistingEntry& existing : ExistingEntries()) {
        if (std::string(existing.kind).find("link") == std::string::npos)
            continue;
        SCOPED_TRACE(existing.kind);
        Folders f;
        WriteFile(f.cache + "Botpack.u", Pattern(1000, 5));
        existing.make(f, f.game + "Botpack.u");
        const FolderSnapshot elsewhereBefore(f.elsewhere);

        ExpectCopied(Copy(f, f.cache + "Botpack.u", f.game + "Botpack.u", true));

        EXPECT_TRUE(S_ISREG(LinkStat(f.game + "Botpack.u").st_mode));
        EXPECT_TRUE(SameBytes(f.game + "Botpack.u", f.cache + "Botpack.u"));
        test::ExpectUnchanged(elsewhereBefore, f.elsewhere);
    }
}
#endif

TEST(CopyFileSafely, ReplaceNeverReplacesAFolder) {
    Folders f;
    WriteFile(f.cache + "Botpack.u", "new");
    WriteFile(f.game + "Botpack.u/Inside.u", "inside");
    const FolderSnapshot gameBefore(f.game);

    ExpectFailed(Copy(f, f.cache + "Botpack.u", f.game + "Botpack.u", true), EISDIR,
                 "the destination is a folder");

    test::ExpectUnchanged(gameBefore, f.game);
}

TEST(CopyFileSafely, ReplaceRefusesToCopyAFileOntoItself) {
    Folders f;
    WriteFile(f.cache + "Botpack.u", "the only copy");
    // Copy() shows the file is untouched: same bytes, time and kind.
    ExpectFailed(Copy(f, f.cache + "Botpack.u", f.cache + "Botpack.u", true), EINVAL,
                 "the destination is the stored file itself");
}

// --- The caller's check ------------------------------------------------------------------------

// The check reads the open stored file where it likes before anything is made; the copy then
// still holds the file whole from its start, and a refusal, which comes before any look at the
// destination, leaves everything as it was.
TEST(CopyFileSafely, TheCheckReadsTheOpenStoredFileAndItsRefusalLeavesEverythingAsItWas) {
    const std::string bytes = Pattern(300000, 12);
    struct Row {
        const char* what;
        bool accept;
        bool existing;  // a file stands at the destination
        bool replace;
        CopyOutcome outcome;
    };
    const Row rows[] = {
        {"accepted, new", true, false, false, CopyOutcome::Copied},
        {"accepted, replacing", true, true, true, CopyOutcome::Copied},
        {"accepted, a file in the way", true, true, false, CopyOutcome::DestinationExists},
        {"refused, new", false, false, false, CopyOutcome::Refused},
        {"refused, replacing", false, true, true, CopyOutcome::Refused},
        {"refused, a file in the way", false, true, false, CopyOutcome::Refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folders f;
        WriteFile(f.cache + "Botpack.u", bytes);
        if (row.existing)
            WriteFile(f.game + "Botpack.u", "old bytes");
        const FolderSnapshot gameBefore(f.game);
        int shown = 0;
        const CopyCheck check = [&](const CopySource& source) {
            ++shown;
            EXPECT_EQ(source.Size(), bytes.size());
            // Middle, then the end (fewer bytes than asked), then the start.
            std::string part(100, '\0');
            EXPECT_EQ(source.ReadAt(150000, part.data(), part.size()), 100);
            EXPECT_EQ(part, bytes.substr(150000, 100));
            EXPECT_EQ(source.ReadAt(bytes.size() - 30, part.data(), part.size()), 30);
            EXPECT_EQ(part.substr(0, 30), bytes.substr(bytes.size() - 30));
            EXPECT_EQ(source.ReadAt(0, part.data(), 4), 4);
            EXPECT_EQ(part.substr(0, 4), bytes.substr(0, 4));
            return row.accept;
        };

        const CopyResult result =
            Copy(f, f.cache + "Botpack.u", f.game + "Botpack.u", row.replace, {}, check);

        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.reason, "");
        EXPECT_EQ(shown, 1);
        if (row.outcome == CopyOutcome::Copied) {
            EXPECT_EQ(ReadFile(f.game + "Botpack.u"), bytes);
            EXPECT_EQ(ListFolder(f.game), "Botpack.u");
        } else {
            test::ExpectUnchanged(gameBefore, f.game);
        }
    }
}

// --- One copier for many copies ---------------------------------------------------------------

// A copier keeps a folder open from one copy to the next: each copy still lands in the folder
// its destination names, as the run goes from folder to folder and back, and after the folder
// is removed and made again.
TEST(FileCopier, EachCopyLandsInTheFolderItsDestinationNames) {
    Folders f;
    const std::string maps = f.game + "Maps/";
    const std::string sounds = f.game + "Sounds/";
    MakeFolders(maps);
    MakeFolders(sounds);
    for (const char* name : {"A.unr", "B.uax", "C.unr", "D.unr", "E.uax"})
        WriteFile(f.cache + name, std::string("bytes of ") + name);
    const auto remake = [&] {
        fs::remove_all(fs::path(std::u8string(maps.begin(), maps.end())));
        MakeFolders(maps);
    };
    FileCopier copier;
    const auto copy = [&](const char* name, const std::string& folder) {
        SCOPED_TRACE(name);
        const FolderSnapshot cacheBefore(f.cache);
        ExpectCopied(copier.Copy(f.cache + name, folder + name, false));
        test::ExpectUnchanged(cacheBefore, f.cache);
    };

    copy("A.unr", maps);
    copy("B.uax", sounds);
    copy("C.unr", maps);
    remake();
    copy("D.unr", maps);
    copy("E.uax", sounds);

    EXPECT_EQ(ListFolder(maps), "D.unr");
    EXPECT_EQ(ListFolder(sounds), "B.uax E.uax");
    EXPECT_EQ(ReadFile(maps + "D.unr"), "bytes of D.unr");
    EXPECT_EQ(ReadFile(sounds + "E.uax"), "bytes of E.uax");
    // A folder that is gone answers as it does for a copy on its own.
    fs::remove_all(fs::path(std::u8string(maps.begin(), maps.end())));
    ExpectFailed(copier.Copy(f.cache + "A.unr", maps + "A.unr", false), ENOENT,
                 "the folder does not exist");
    EXPECT_EQ(TemporaryFilesUnder(f.root.Path()), std::vector<std::string>{});
}

#ifndef _WIN32  // system-call filters in a forked child; windows/windows_file_test.cpp has Windows'
// --- Without replace, the final step alone decides --------------------------------------------

TEST(CopyFileSafely, ADestinationAppearingDuringTheCopyIsNotReplaced) {
    // The destination is made just before the file takes its name, after every early look; the
    // step that names it must still refuse: linking the unnamed file, the no-replace rename of
    // a named one, and the hard link used where that rename is missing.
    const std::vector<SyscallRule> named = CopyWays()[1].rules;
    struct Row {
        const char* way;
        std::vector<SyscallRule> rules;
    };
    const std::vector<Row> rows = {
        {"unnamed file", {{SYS_linkat, SECCOMP_RET_USER_NOTIF}}},
        {"rename", Plus(named, {{SYS_renameat2, SECCOMP_RET_USER_NOTIF}})},
        {"hard link",
         Plus(named, {{SYS_renameat2, FailWith(EINVAL)}, {SYS_linkat, SECCOMP_RET_USER_NOTIF}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        Folders f;
        WriteFile(f.cache + "Botpack.u", Pattern(kMiB));
        const FolderSnapshot cacheBefore(f.cache);

        const ChildReport report = RunInChild([&] {
            FilterAndActBeforeCall(row.rules,
                                   [&] { WriteFile(f.game + "Botpack.u", "someone else's"); });
            return CopyFileSafely(f.cache + "Botpack.u", f.game + "Botpack.u", false);
        });
        if (!report.skipped.empty())
            GTEST_SKIP() << report.skipped;

        ExpectDestinationExists(report.result);
        EXPECT_EQ(ReadFile(f.game + "Botpack.u"), "someone else's");
        EXPECT_EQ(ListFolder(f.game), "Botpack.u");
        test::ExpectUnchanged(cacheBefore, f.cache);
    }
}

TEST(CopyFileSafely, ANewFileIsNotSeenInItsFolderUntilItIsWhole) {
    // Just before the copy takes its name, the folder shows nothing of it: no temporary file a
    // killed run could leave behind.
    Folders f;
    if (!HasUnnamedFiles(f.game))
        GTEST_SKIP() << "the test folder's filesystem has no unnamed files";
    WriteFile(f.cache + "Botpack.u", Pattern(kMiB));
    const std::string seen = f.root / "seen";

    const ChildReport report = RunInChild([&] {
        FilterAndActBeforeCall(
            {{SYS_linkat, SECCOMP_RET_USER_NOTIF}, {SYS_renameat2, SECCOMP_RET_USER_NOTIF}},
            [&] { WriteFile(seen, "[" + ListFolder(f.game) + "]"); });
        return CopyFileSafely(f.cache + "Botpack.u", f.game + "Botpack.u", false);
    });
    if (!report.skipped.empty())
        GTEST_SKIP() << report.skipped;

    ExpectCopied(report.result);
    EXPECT_EQ(ReadFile(seen), "[]");
    EXPECT_TRUE(SameBytes(f.game + "Botpack.u", f.cache + "Botpack.u"));
    EXPECT_EQ(ListFolder(f.game), "Botpack.u");
}

TEST(CopyFileSafely, UsesAHardLinkWhereTheFilesystemLacksTheNoReplaceRename) {
    for (const int error : {EINVAL, ENOSYS}) {
        SCOPED_TRACE(error);
        Folders f;
        WriteFile(f.cache + "Botpack.u", Pattern(100000));
        test::SetModificationTime(f.cache + "Botpack.u", 1600000000);

        const ChildReport report = RunInChild([&] {
            InstallSyscallFilter(Plus(CopyWays()[1].rules, {{SYS_renameat2, FailWith(error)}}),
                                 false);
            return CopyFileSafely(f.cache + "Botpack.u", f.game + "Botpack.u", false);
        });
        if (!report.skipped.empty())
            GTEST_SKIP() << report.skipped;

        ExpectCopied(report.result);
        EXPECT_TRUE(SameBytes(f.game + "Botpack.u", f.cache + "Botpack.u"));
        ExpectSameModificationTime(f.game + "Botpack.u", f.cache + "Botpack.u");
        // The temporary name is gone, so the copy has one link, not two.
        EXPECT_EQ(ListFolder(f.game), "Botpack.u");
        EXPECT_EQ(LinkStat(f.game + "Botpack.u").st_nlink, 1u);
    }
}

TEST(CopyFileSafely, FailsWhenTheFilesystemHasNeitherNoReplaceRenameNorHardLinks) {
    Folders f;
    WriteFile(f.cache + "Botpack.u", "bytes");

    const ChildReport report = RunInChild([&] {
        InstallSyscallFilter(Plus(CopyWays()[1].rules, {{SYS_renameat2, FailWith(EINVAL)},
                                                        {SYS_linkat, FailWith(EPERM)}}),
                             false);
        return CopyFileSafely(f.cache + "Botpack.u", f.game + "Botpack.u", false);
    });
    if (!report.skipped.empty())
        GTEST_SKIP() << report.skipped;

    ExpectFailed(report.result, EPERM,
                 "the destination's filesystem cannot add a file without risk of replacing "
                 "another");
    EXPECT_EQ(ListFolder(f.game), "");
}

#endif

// --- Failures --------------------------------------------------------------------------------

TEST(CopyFileSafely, ReportsAnUnusableSource) {
    struct Row {
        const char* what;
        const char* source;  // in cache/
        int error;
        const char* reason;
    };
    const Row rows[] = {
        {"missing", "Missing.u", ENOENT, "the stored file is missing"},
        {"below a file", "Plain.u/Missing.u", ENOTDIR, "the stored file is missing"},
        {"a folder", "Folder", EISDIR, "the stored file is a folder"},
#ifndef _WIN32  // a named pipe in a folder: Linux's
        // A named pipe must be refused at once, not waited on for a writer.
        {"a named pipe", "Pipe", EINVAL, "the stored file is not a regular file"},
#endif
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folders f;
        WriteFile(f.cache + "Plain.u", "plain");
        MakeFolders(f.cache + "Folder");
#ifndef _WIN32
        ASSERT_EQ(::mkfifo((f.cache + "Pipe").c_str(), 0644), 0);
#endif
        for (const bool replace : {false, true}) {
            // What cannot be opened as a regular file is never shown to a check.
            bool shown = false;
            const CopyCheck check = [&](const CopySource&) { return shown = true; };
            ExpectFailed(Copy(f, f.cache + row.source, f.game + "Copy.u", replace, {}, check),
                         row.error, row.reason);
            EXPECT_FALSE(shown);
            EXPECT_EQ(ListFolder(f.game), "");
        }
    }
}

TEST(CopyFileSafely, ReportsAnUnusableDestination) {
    struct Row {
        const char* what;
        const char* destination;  // in game/
        int error;
        const char* reason;
    };
    const Row rows[] = {
        {"folder missing", "Missing/Copy.u", ENOENT, "the folder does not exist"},
        {"folder is a file", "Plain.u/Copy.u", ENOTDIR, "the folder does not exist"},
        {"names a folder", "Sub/", EISDIR, "the destination is a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folders f;
        WriteFile(f.cache + "Botpack.u", "bytes");
        WriteFile(f.game + "Plain.u", "plain");
        MakeFolders(f.game + "Sub");
        const FolderSnapshot gameBefore(f.game);
        for (const bool replace : {false, true}) {
            ExpectFailed(Copy(f, f.cache + "Botpack.u", f.game + row.destination, replace),
                         row.error, row.reason);
            test::ExpectUnchanged(gameBefore, f.game);
        }
    }
}

#ifndef _WIN32  // permission bits, limits and filters of a forked child: Linux's
// "Permission denied" says whose: the stored file's, or the destination folder's, named.
TEST(CopyFileSafely, ReportsPermissionDenied) {
    struct Row {
        const char* what;
        bool replace;
        bool sourceUnreadable;
        bool destinationExists;
        const char* reason;
    };
    const Row rows[] = {
        {"new file in a read-only folder", false, false, false,
         "cannot write into game: permission denied"},
        {"replacing in a read-only folder", true, false, true,
         "cannot write into game: permission denied"},
        {"unreadable stored file", false, true, false,
         "cannot read the stored file: permission denied"},
    };
    for (const CopyWay& way : CopyWays()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(way.name) + ", " + row.what);
            Folders f;
            WriteFile(f.cache + "Botpack.u", "bytes");
            if (row.sourceUnreadable)
                ::chmod((f.cache + "Botpack.u").c_str(), 0);
            if (row.destinationExists)
                WriteFile(f.game + "Botpack.u", "old bytes");
            if (!row.sourceUnreadable)
                ::chmod(f.game.c_str(), 0555);
            const FolderSnapshot gameBefore(f.game);

            const ChildReport report = RunInChild([&] {
                DropPrivileges(f.root / "scratch/");
                if (!way.rules.empty())
                    InstallSyscallFilter(way.rules, false);
                return CopyFileSafely(f.cache + "Botpack.u", f.game + "Botpack.u", row.replace);
            });
            if (!report.skipped.empty())
                GTEST_SKIP() << report.skipped;

            ExpectFailed(report.result, EACCES, row.reason);
            test::ExpectUnchanged(gameBefore, f.game);
        }
    }
}

TEST(CopyFileSafely, AFileSizeLimitFailsThatFileAloneAndLeavesTheDestinationAsItWas) {
    // A file-size limit (ulimit -f) below the source's size stops the copy after part of it is
    // written, in either way of copying bytes and either kind of temporary file. The kernel
    // then also sends SIGXFSZ, whose default is to end the program: the copy must fail alone,
    // and the next one go ahead.
    struct Row {
        const char* what;
        bool replace;
        bool destinationExists;
        bool kernelCopy;
        bool copier;  // both copies through one FileCopier
    };
    const Row rows[] = {
        {"replacing, kernel copy", true, true, true, false},
        {"new name, kernel copy", false, false, true, false},
        {"replacing, plain copy", true, true, false, false},
        {"new name, plain copy", false, false, false, false},
        {"new name, kernel copy, one copier", false, false, true, true},
        {"replacing, plain copy, one copier", true, true, false, true},
    };
    for (const CopyWay& way : CopyWays()) {
        for (const auto disposition : {SIG_DFL, SIG_IGN}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(way.name) + ", " + row.what +
                             (disposition == SIG_IGN ? ", SIGXFSZ ignored" : ", SIGXFSZ default"));
                Folders f;
                WriteFile(f.cache + "Botpack.u", Pattern(kMiB, 8));
                WriteFile(f.cache + "Small.u", "small");
                if (row.destinationExists)
                    WriteFile(f.game + "Botpack.u", Pattern(5000, 9));
                const FolderSnapshot cacheBefore(f.cache);
                const FolderSnapshot gameBefore(f.game);
                const std::string next = f.root / "next/";
                MakeFolders(next);

                const ChildReport report = RunInChild([&] {
                    std::vector<SyscallRule> rules = way.rules;
                    if (!row.kernelCopy)
                        rules.push_back({SYS_copy_file_range, FailWith(ENOSYS)});
                    if (!rules.empty())
                        InstallSyscallFilter(rules, false);
                    const rlimit limit{64 * 1024, 64 * 1024};
                    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                        throw ChildSkip{"setrlimit failed"};
                    ::signal(SIGXFSZ, disposition);
                    if (row.copier) {
                        // The copier holds the signal from its first copy to its end.
                        FileCopier copier;
                        const CopyResult result =
                            copier.Copy(f.cache + "Botpack.u", f.game + "Botpack.u", row.replace);
                        copier.Copy(f.cache + "Small.u", next + "Small.u", false);
                        return result;
                    }
                    const CopyResult result =
                        CopyFileSafely(f.cache + "Botpack.u", f.game + "Botpack.u", row.replace);
                    CopyFileSafely(f.cache + "Small.u", next + "Small.u", false);
                    return result;
                });
                if (!report.skipped.empty())
                    GTEST_SKIP() << report.skipped;

                ExpectFailed(report.result, EFBIG, "the file is too large for the destination");
                test::ExpectUnchanged(gameBefore, f.game);
                test::ExpectUnchanged(cacheBefore, f.cache);
                EXPECT_EQ(ListFolder(next), "Small.u");
                EXPECT_EQ(ReadFile(next + "Small.u"), "small");
            }
        }
    }
}

// Rewrites a file in place while it stays open elsewhere: new bytes, optionally of another
// size, and a modification time of its own. Only pwrite, ftruncate and futimens, which the
// filters below never hand over.
void Rewrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)!::ftruncate(fd, static_cast<off_t>(bytes.size()));
    (void)!::pwrite(fd, bytes.data(), bytes.size(), 0);
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ::futimens(fd, times);
    ::close(fd);
}

TEST(CopyFileSafely, AStoredFileChangingDuringTheCopyFailsItAndChangesNothing) {
    // The stored file is rewritten while it is copied: by the kernel's copy just as it starts,
    // or by the plain copy after its first piece is read, so that the copy would hold the start
    // of one version and the rest of the other.
    struct Row {
        const char* what;
        bool kernelCopy;
        size_t newSize;
    };
    const Row rows[] = {
        {"kernel copy, another size", true, kMiB / 2},
        {"plain copy, another size", false, kMiB + 4096},
        {"plain copy, same size, new time", false, kMiB},
    };
    for (const CopyWay& way : CopyWays()) {
        for (const Row& row : rows) {
            for (const bool replace : {false, true}) {
                SCOPED_TRACE(std::string(way.name) + ", " + row.what +
                             (replace ? ", replacing" : ", new file"));
                Folders f;
                WriteFile(f.cache + "Botpack.u", Pattern(kMiB, 10));
                if (replace)
                    WriteFile(f.game + "Botpack.u", "the old file");
                const FolderSnapshot gameBefore(f.game);

                const ChildReport report = RunInChild([&] {
                    std::vector<SyscallRule> rules = way.rules;
                    if (row.kernelCopy) {
                        rules.push_back({SYS_copy_file_range, SECCOMP_RET_USER_NOTIF});
                    } else {
                        rules.push_back({SYS_copy_file_range, FailWith(ENOSYS)});
                        rules.push_back({SYS_write, SECCOMP_RET_USER_NOTIF});
                    }
                    FilterAndActBeforeCall(
                        rules, [&] { Rewrite(f.cache + "Botpack.u", Pattern(row.newSize, 11)); });
                    return CopyFileSafely(f.cache + "Botpack.u", f.game + "Botpack.u", replace);
                });
                if (!report.skipped.empty())
                    GTEST_SKIP() << report.skipped;

                ExpectFailed(report.result, EAGAIN, "the stored file changed while it was copied");
                test::ExpectUnchanged(gameBefore, f.game);
            }
        }
    }
}
#endif

#ifdef _WIN32  // Windows' own: attributes, read-only files, files other programs hold
TEST(CopyFileSafely, WindowsWithoutReplacingAnExistingFileStaysAndNoTemporaryIsLeft) {
    TempFolder root;
    WriteFile(root / "source", "new bytes");
    WriteFile(root / "out\\target", "old");
    const CopyResult copy = CopyFileSafely(root / "source", root / "out\\target", false);
    EXPECT_EQ(copy.outcome, CopyOutcome::DestinationExists);
    EXPECT_EQ(ReadFile(root / "out\\target"), "old");
    EXPECT_EQ(ListFolder(root / "out"), "target");
}

TEST(CopyFileSafely, WindowsReplacingKeepsTheModificationTimeAndShowsTheFile) {
    TempFolder root;
    WriteFile(root / "source", std::string(3 << 20, 'u'));  // larger than one buffer
    test::SetModificationTime(root / "source", 946684800);  // 2000-01-01
    WriteFile(root / "out\\target", "old");
    const CopyResult copy = CopyFileSafely(root / "source", root / "out\\target", true);
    ASSERT_EQ(copy.outcome, CopyOutcome::Copied) << copy.reason;
    EXPECT_EQ(ReadFile(root / "out\\target"), std::string(3 << 20, 'u'));
    EXPECT_EQ(ModificationTime(root / "out\\target").seconds, 946684800);
    const DWORD attributes = ::GetFileAttributesA((root / "out\\target").c_str());
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(ListFolder(root / "out"), "target");
}

TEST(CopyFileSafely, WindowsAReadOnlyFileInTheWayIsNotReplaced) {
    TempFolder root;
    WriteFile(root / "source", "new");
    WriteFile(root / "out\\target", "old");
    ASSERT_NE(::SetFileAttributesA((root / "out\\target").c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const CopyResult copy = CopyFileSafely(root / "source", root / "out\\target", true);
    EXPECT_EQ(copy.outcome, CopyOutcome::Failed);
    EXPECT_EQ(copy.reason, "the file in the way is read-only");
    EXPECT_EQ(ReadFile(root / "out\\target"), "old");
    EXPECT_EQ(ListFolder(root / "out"), "target");
}

// Another program holding the file a copy would replace, as the game holds a map while it
// runs: sharing nothing, or letting others read it but not delete or replace it. The reason
// says so, the file keeps its bytes and no temporary file is left, for a copy on its own and
// for an install of a cached file.
TEST(CopyFileSafely, WindowsAFileAnotherProgramHoldsIsLeftAndTheReasonSaysSo) {
    const std::string inUse = "the file is in use by another program (is the game running?)";
    for (const char* mode : {"alone", "reading"}) {
        SCOPED_TRACE(mode);
        TempFolder root;
        WriteFile(root / "Cache\\K.uxx", "new");
        WriteFile(root / "Maps\\DM-Deck.unr", "old");
        {
            test::StartedProgram holder("varnhold_hold_file.exe",
                                        {mode, root / "Maps\\DM-Deck.unr"});
            ASSERT_EQ(holder.ReadLine(), "held");
            const CopyResult copy =
                CopyFileSafely(root / "Cache\\K.uxx", root / "Maps\\DM-Deck.unr", true);
            EXPECT_EQ(copy.outcome, CopyOutcome::Failed);
            EXPECT_EQ(copy.reason, inUse);
            const TransferResult install =
                TransferRun(test::UnrealTournamentRouting())
                    .TransferCachedFile(
                        "DM-Deck.unr", root / "Cache\\K.uxx", root.Path(), false,
                        [](const ReplaceQuestionFacts&) { return ReplaceChoice::Replace; });
            EXPECT_EQ(install.status, TransferStatus::Failed);
            EXPECT_EQ(install.reason, inUse);
            EXPECT_EQ(ListFolder(root / "Maps"), "DM-Deck.unr");
        }
        EXPECT_EQ(ReadFile(root / "Maps\\DM-Deck.unr"), "old");
        EXPECT_EQ(ListFolder(root / "Maps"), "DM-Deck.unr");
    }
}

struct CopyFault {
    const char* what;
    const char* source;       // relative to the test folder
    const char* destination;  // relative to the test folder
    bool replace;
    const char* reason;
};

class WindowsCopyFaults : public testing::TestWithParam<CopyFault> {};

TEST_P(WindowsCopyFaults, FailWithAReasonAndChangeNothing) {
    TempFolder root;
    WriteFile(root / "source", "bytes");
    WriteFile(root / "out\\kept", "old");
    test::MakeFolders(root / "out\\folder");
    const std::string before = ListFolder(root / "out");
    const CopyResult copy =
        CopyFileSafely(root / GetParam().source, root / GetParam().destination, GetParam().replace);
    EXPECT_EQ(copy.outcome, CopyOutcome::Failed) << GetParam().what;
    EXPECT_EQ(copy.reason, GetParam().reason) << GetParam().what;
    EXPECT_NE(copy.error, 0) << GetParam().what;
    EXPECT_EQ(ListFolder(root / "out"), before) << GetParam().what;
    EXPECT_EQ(ReadFile(root / "out\\kept"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsCopyFaults,
    testing::Values(
        CopyFault{"missing source", "gone", "out\\new", false, "the stored file is missing"},
        CopyFault{"source is a folder", "out", "out\\new", false, "the stored file is a folder"},
        CopyFault{"destination is a folder", "source", "out\\folder", true,
                  "the destination is a folder"},
        CopyFault{"folder missing", "source", "out\\none\\new", false, "the folder does not exist"},
        CopyFault{"name ends in a separator", "source", "out\\", true,
                  "the destination is a folder"}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });
#endif

}  // namespace
}  // namespace varnhold
