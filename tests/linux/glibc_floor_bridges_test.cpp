// Linked as the Linux program is (glibc 2.17 stand-ins and the bridges), and
// run: the bridges must do what the functions they stand in for do. Each
// failure prints one line; the exit status is the number of failures.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <errno.h>

#include <cerrno>
#include <cmath>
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
    struct stat by_path{}, by_fd{}, by_link{}, at{}, raw{};
    const int fd = open(argv[0], O_RDONLY | O_CLOEXEC);
    expect(stat(argv[0], &by_path) == 0 && fstat(fd, &by_fd) == 0 && lstat(argv[0], &by_link) == 0 &&
               fstatat(AT_FDCWD, argv[0], &at, 0) == 0,
           "stat, fstat, lstat and fstatat succeed");
    expect(syscall(SYS_fstat, fd, &raw) == 0 && same_file(by_path, raw) && same_file(by_fd, raw) &&
               same_file(by_link, raw) && same_file(at, raw),
           "and report what the system call reports");
    close(fd);
    struct stat missing{};
    errno = 0;
    expect(stat("/nonexistent/launcher", &missing) == -1 && errno == ENOENT, "stat of a missing file: ENOENT");

    // getrandom: sixteen bytes, not all zero.
    unsigned char bytes[16] = {};
    const ssize_t got = getrandom(bytes, sizeof bytes, 0);
    bool any = false;
    for (unsigned char b : bytes) any = any || b != 0;
    expect(got == 16 && any, "getrandom fills its buffer");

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
