// Runs a program with one system call refused, as a seccomp filter of a
// container or sandbox refuses it, or as an old kernel that lacks it:
//
//   refuse_syscall NAME ERRNO PROGRAM [ARGUMENT...]
//
// NAME: memfd_create or getrandom; ERRNO: ENOSYS or EPERM. The filter stays
// with PROGRAM and everything it starts.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: refuse_syscall memfd_create|getrandom ENOSYS|EPERM PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    long call = -1;
    if (std::strcmp(argv[1], "memfd_create") == 0) call = SYS_memfd_create;
    if (std::strcmp(argv[1], "getrandom") == 0) call = SYS_getrandom;
    int error = -1;
    if (std::strcmp(argv[2], "ENOSYS") == 0) error = ENOSYS;
    if (std::strcmp(argv[2], "EPERM") == 0) error = EPERM;
    if (call < 0 || error < 0) {
        std::fprintf(stderr, "refuse_syscall: unknown system call or error\n");
        return 2;
    }
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("refuse_syscall: seccomp");
        return 2;
    }
    execvp(argv[3], argv + 3);
    std::perror("refuse_syscall: exec");
    return 127;
}
