// Linked as the Linux program is (glibc 2.17 stand-ins and the bridges), and
// run: the bridges must do what the functions they stand in for do. Each
// failure prints one line; the exit status is the number of failures.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <errno.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

int failures = 0;
void expect(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAIL %s\n", what);
        ++failures;
    } else {
        std::printf("PASS %s\n", what);
    }
}

// Counted by a constructor of the init array: crt1.o of 2.34+ leaves those
// to libc, which 2.17 does not run; the start-up bridge runs them, and a
// newer libc, given them, must not run them a second time.
int constructed = 0;
struct Constructed {
    Constructed() { ++constructed; }
} constructed_at_start;

__attribute__((noinline)) void throw_through(int depth) {
    if (depth == 0) throw std::runtime_error("unwound");
    throw_through(depth - 1);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_mode == b.st_mode && a.st_size == b.st_size;
}

// getrandom with the system call refused (a seccomp filter answering
// `error`, as a sandbox does, or ENOSYS as a kernel before 3.17 does), in a
// child given five seconds. With `urandom_fifo` (root only: a mount
// namespace of the child's own), /dev/urandom is a FIFO nobody writes to.
// The child's answer: 0 sixteen bytes came, 1 the call failed, 2 the
// setting could not be made, 3 they came from the FIFO; -1 it hung.
int getrandom_refused(int error, const char* urandom_fifo) {
    const pid_t child = fork();
    if (child == 0) {
        if (urandom_fifo != nullptr &&
            (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(urandom_fifo, "/dev/urandom", nullptr, MS_BIND, nullptr) != 0))
            _exit(2);
#if defined(__x86_64__)
        constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#else
        constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#endif
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
            _exit(2);
        alarm(5);
        unsigned char bytes[16] = {};
        const ssize_t got = getrandom(bytes, sizeof bytes, 0);
        bool any = false;
        for (unsigned char b : bytes) any = any || b != 0;
        _exit(got == 16 && any ? (urandom_fifo != nullptr ? 3 : 0) : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return 2;
    if (WIFSIGNALED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    expect(constructed == 1, "the program's constructors ran once before main");
    expect(argc >= 1 && argv[0] != nullptr, "main gets its arguments");

    // The unwinder finds the frames' tables through _dl_find_object.
    bool caught = false;
    try {
        throw_through(5);
    } catch (const std::runtime_error& error) {
        caught = std::strcmp(error.what(), "unwound") == 0;
    }
    expect(caught, "an exception is caught five frames up");

    // stat and friends through __xstat, against the system call.
    struct stat by_path {
    }, by_fd{}, by_link{}, at{}, raw{};
    const int fd = open(argv[0], O_RDONLY | O_CLOEXEC);
    expect(stat(argv[0], &by_path) == 0 && fstat(fd, &by_fd) == 0 && lstat(argv[0], &by_link) == 0 &&
               fstatat(AT_FDCWD, argv[0], &at, 0) == 0,
           "stat, fstat, lstat and fstatat succeed");
    expect(syscall(SYS_fstat, fd, &raw) == 0 && same_file(by_path, raw) && same_file(by_fd, raw) &&
               same_file(by_link, raw) && same_file(at, raw),
           "and report what the system call reports");
    close(fd);
    struct stat missing {};
    errno = 0;
    expect(stat("/nonexistent/launcher", &missing) == -1 && errno == ENOENT,
           "stat of a missing file: ENOENT");

    // getrandom: sixteen bytes, not all zero.
    unsigned char bytes[16] = {};
    const ssize_t got = getrandom(bytes, sizeof bytes, 0);
    bool any = false;
    for (unsigned char b : bytes) any = any || b != 0;
    expect(got == 16 && any, "getrandom fills its buffer");
    // Refused by the kernel or a filter: /dev/urandom instead.
    expect(getrandom_refused(ENOSYS, nullptr) == 0,
           "getrandom missing (ENOSYS): /dev/urandom fills the buffer");
    expect(getrandom_refused(EPERM, nullptr) == 0,
           "getrandom refused (EPERM): /dev/urandom fills the buffer");
    // Only a character device: a FIFO at /dev/urandom neither holds the call
    // nor counts as random bytes.
    char fifo[] = "/tmp/glibc-floor-fifo-XXXXXX";
    if (geteuid() == 0 && mkdtemp(fifo) != nullptr) {
        const std::string path = std::string(fifo) + "/urandom";
        if (mkfifo(path.c_str(), 0600) == 0) {
            const int answer = getrandom_refused(ENOSYS, path.c_str());
            expect(answer == 1, answer == -1
                                    ? "getrandom missing, /dev/urandom a FIFO: the call hung"
                                    : "getrandom missing, /dev/urandom a FIFO: the call fails at once");
            unlink(path.c_str());
        }
        rmdir(fifo);
    } else {
        std::printf("SKIP /dev/urandom a FIFO (needs root for a mount namespace)\n");
    }

    // Threads and shared ownership (libpthread, __libc_single_threaded).
    auto shared = std::make_shared<int>(0);
    std::thread worker([shared] { *shared = 7; });
    worker.join();
    expect(*shared == 7 && shared.use_count() == 1, "a thread runs and shared ownership counts right");

    // libc's data seen through the program's copies (copy relocations): the
    // environment a child gets, and the program's name.
    bool environment_shared = environ != nullptr && setenv("GLIBC_FLOOR_PROBE", "yes", 1) == 0;
    bool probe_seen = false;
    for (char** entry = environ; environment_shared && *entry != nullptr; ++entry)
        probe_seen = probe_seen || std::strcmp(*entry, "GLIBC_FLOOR_PROBE=yes") == 0;
    expect(environment_shared && probe_seen && std::getenv("GLIBC_FLOOR_PROBE") != nullptr,
           "environ is libc's environment, setenv included");
    expect(program_invocation_short_name != nullptr &&
               std::strcmp(program_invocation_short_name, "glibc_floor_bridges_test") == 0,
           "program_invocation_short_name is the program's name");
    setenv("TZ", "XYZ-3", 1);
    tzset();
    expect(tzname[0] != nullptr && std::strcmp(tzname[0], "XYZ") == 0, "tzname is what tzset set");

    // A string long enough to leave the small-string buffer: the allocator.
    std::string text(1000, 'x');
    expect(text.size() == 1000, "the C++ runtime allocates");
    // The math that stands in for libm's (SDL's): volatile operands, so that
    // the compiler cannot work the answers out itself.
    volatile double two_and_a_half = 2.5, minus_half = -0.5, gamma = 0.45455, base = 0.5;
    volatile float minus_two_and_a_half = -2.5f, just_below_half = 0.49999997f, large = 1.0e9f;
    expect(std::floor(two_and_a_half) == 2.0 && std::floor(minus_half) == -1.0, "floor rounds down");
    const double powered = std::pow(base, gamma);
    expect(std::fabs(powered - 0.72974) < 1e-4 && std::pow(two_and_a_half, 2.0) == 6.25,
           "pow of a gamma and of a square");
    expect(std::lround(static_cast<float>(two_and_a_half)) == 3 && lroundf(minus_two_and_a_half) == -3 &&
               lroundf(just_below_half) == 0 && lroundf(large) == 1000000000L,
           "lroundf rounds halves away from zero");
    return failures;
}
