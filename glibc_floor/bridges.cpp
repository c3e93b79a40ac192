// What the program needs from glibc beyond what glibc 2.17 exports.
//
// The Linux program is linked against stand-ins of glibc 2.17's libraries
// (glibc_floor/), so that it loads on every system since 2.17 (RHEL 7,
// Ubuntu 14.04). Debian 12's headers, crt1.o and static GCC runtime still ask
// for a few newer functions; each is answered here with what 2.17 has.
// Linked into the program only, never into the tests (they use the real
// glibc of the machine they run on).
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" {

// --- Start-up ------------------------------------------------------------------------
using Start_Main = int (*)(int, char**, char**);
using Initialiser = void (*)(int, char**, char**);
using Finaliser = void (*)();

int __real___libc_start_main(Start_Main main, int argc, char** argv, Initialiser init, Finaliser fini,
                             Finaliser rtld_fini, void* stack_end);
void _init();
extern Initialiser __init_array_start[] __attribute__((visibility("hidden")));
extern Initialiser __init_array_end[] __attribute__((visibility("hidden")));

// What crt1.o of glibc 2.33 and older passed as `init`: _init, then the
// constructors of the program's init array.
static void Run_Program_Constructors(int argc, char** argv, char** envp) {
    _init();
    const std::size_t count = static_cast<std::size_t>(__init_array_end - __init_array_start);
    for (std::size_t i = 0; i < count; ++i) __init_array_start[i](argc, argv, envp);
}

// crt1.o of 2.34+ passes no `init` and leaves the constructors to libc, which 2.17 does not do: pass ours (2.34+ runs them alike).
int __wrap___libc_start_main(Start_Main main, int argc, char** argv, Initialiser init, Finaliser fini,
                             Finaliser rtld_fini, void* stack_end) {
    return __real___libc_start_main(main, argc, argv, init != nullptr ? init : Run_Program_Constructors, fini,
                                    rtld_fini, stack_end);
}

// --- The stat family -----------------------------------------------------------------
// 2.17 has only __xstat and friends, which take the structure's version.
#if defined(__x86_64__)
#define LAUNCHER_STAT_VERSION 1  // _STAT_VER_LINUX on x86-64
#elif defined(__aarch64__)
#define LAUNCHER_STAT_VERSION 0  // _STAT_VER_LINUX on the generic ABI (aarch64)
#else
#error "the stat version of this machine is unknown"
#endif
int __xstat(int version, const char* path, struct stat* buffer);
int __lxstat(int version, const char* path, struct stat* buffer);
int __fxstat(int version, int fd, struct stat* buffer);
int __fxstatat(int version, int dirfd, const char* path, struct stat* buffer, int flags);
int __xstat64(int version, const char* path, struct stat64* buffer);
int __lxstat64(int version, const char* path, struct stat64* buffer);
int __fxstat64(int version, int fd, struct stat64* buffer);
int __fxstatat64(int version, int dirfd, const char* path, struct stat64* buffer, int flags);

// stat (2.33) through __xstat.
int stat(const char* path, struct stat* buffer) noexcept {
    return __xstat(LAUNCHER_STAT_VERSION, path, buffer);
}
// lstat (2.33) through __lxstat.
int lstat(const char* path, struct stat* buffer) noexcept {
    return __lxstat(LAUNCHER_STAT_VERSION, path, buffer);
}
// fstat (2.33) through __fxstat.
int fstat(int fd, struct stat* buffer) noexcept { return __fxstat(LAUNCHER_STAT_VERSION, fd, buffer); }
// fstatat (2.33) through __fxstatat.
int fstatat(int dirfd, const char* path, struct stat* buffer, int flags) noexcept {
    return __fxstatat(LAUNCHER_STAT_VERSION, dirfd, path, buffer, flags);
}
// stat64 (2.33) through __xstat64.
int stat64(const char* path, struct stat64* buffer) noexcept {
    return __xstat64(LAUNCHER_STAT_VERSION, path, buffer);
}
// lstat64 (2.33) through __lxstat64.
int lstat64(const char* path, struct stat64* buffer) noexcept {
    return __lxstat64(LAUNCHER_STAT_VERSION, path, buffer);
}
// fstat64 (2.33) through __fxstat64.
int fstat64(int fd, struct stat64* buffer) noexcept { return __fxstat64(LAUNCHER_STAT_VERSION, fd, buffer); }
// fstatat64 (2.33) through __fxstatat64.
int fstatat64(int dirfd, const char* path, struct stat64* buffer, int flags) noexcept {
    return __fxstatat64(LAUNCHER_STAT_VERSION, dirfd, path, buffer, flags);
}

// --- Randomness ----------------------------------------------------------------------
// getrandom (2.25) as the system call; kernels before 3.17 (RHEL 7's 3.10)
// lack it and a seccomp filter may refuse it, and then /dev/urandom is read:
// only a character device, opened without waiting (a FIFO put there would
// hold the open for good).
ssize_t getrandom(void* buffer, std::size_t length, unsigned int flags) noexcept {
    const long got = ::syscall(SYS_getrandom, buffer, length, flags);
    if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return got;
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        errno = EIO;
        return -1;
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done > 0 || length == 0 ? static_cast<ssize_t>(done) : -1;
}

// getentropy (2.25), which libstdc++'s random_device names, from getrandom.
int getentropy(void* buffer, std::size_t length) noexcept {
    if (length > 256) {
        errno = EIO;
        return -1;
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = getrandom(static_cast<char*>(buffer) + done, length - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// arc4random (2.36), which parts of libstdc++ name, from getrandom.
std::uint32_t arc4random() noexcept {
    std::uint32_t value = 0;
    while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    }
    return value;
}

// arc4random_buf (2.36) from getrandom.
void arc4random_buf(void* buffer, std::size_t length) noexcept {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = getrandom(static_cast<char*>(buffer) + done, length - done, 0);
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

// --- Threads and the unwinder --------------------------------------------------------
// __libc_single_threaded (2.32): 0 keeps libstdc++ on its atomic paths, right whatever the program does.
char __libc_single_threaded = 0;

namespace {
struct Find_Request {
    std::uintptr_t address;
    dl_find_object* result;
    bool found;
};

int Find_Object(dl_phdr_info* info, std::size_t, void* data) {
    auto* request = static_cast<Find_Request*>(data);
    std::uintptr_t low = UINTPTR_MAX;
    std::uintptr_t high = 0;
    bool inside = false;
    const void* eh_frame = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD) {
            const std::uintptr_t end = start + segment.p_memsz;
            if (start < low) low = start;
            if (end > high) high = end;
            if (request->address >= start && request->address < end) inside = true;
        } else if (segment.p_type == PT_GNU_EH_FRAME) {
            eh_frame = reinterpret_cast<const void*>(start);
        }
    }
    if (!inside) return 0;
    request->result->dlfo_flags = 0;
    request->result->dlfo_map_start = reinterpret_cast<void*>(low);
    request->result->dlfo_map_end = reinterpret_cast<void*>(high);
    request->result->dlfo_link_map = nullptr;
    request->result->dlfo_eh_frame = const_cast<void*>(eh_frame);
    request->found = true;
    return 1;
}
}  // namespace

// _dl_find_object (2.35), which libgcc's unwinder calls to find a frame's unwind tables, from dl_iterate_phdr.
int _dl_find_object(void* address, dl_find_object* result) noexcept {
    Find_Request request{reinterpret_cast<std::uintptr_t>(address), result, false};
    dl_iterate_phdr(Find_Object, &request);
    return request.found ? 0 : -1;
}

// --- Files -----------------------------------------------------------------------------------
// memfd_create (2.27), which SDL's Wayland buffers try first, as the system call; before Linux 3.17 it fails and SDL uses a file in XDG_RUNTIME_DIR.
int memfd_create(const char* name, unsigned int flags) noexcept {
    return static_cast<int>(::syscall(SYS_memfd_create, name, flags));
}

}  // extern "C"
