// One copy at a time, and starting a command without waiting for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/engine/engine.h"
#include "host/linux/accessibility_bus.h"
#include "host/linux/command_line.h"
#include "host/linux/display_deadline.h"
#include "host/linux/linux_backend.h"
#include "host/linux/process_hygiene.h"
#include "host/linux/single_instance.h"

namespace {

namespace fs = std::filesystem;

// Scratch makes a fresh folder under /tmp, with mkdtemp replacing the six X characters by unique
// ones. Each test or loop case therefore works in a folder of its own and removes it whole at the
// end.
std::string Scratch() {
    char pattern[] = "/tmp/launcher-proc-XXXXXX";
    return ::mkdtemp(pattern);
}

// The lock must end with the process that holds it, not with a file left behind. The child is
// killed with SIGKILL and so gets no chance to clean up, yet a new holder must then find the lock
// free.
TEST(SingleInstance, SecondHolderSeesTheFirstAndACrashLeavesNothingStuck) {
    const std::string folder = Scratch();
    const std::string lock = folder + "/launcher.lock";
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    // The forked child takes the lock first and answers over the pipe. 'y' means it found no other
    // holder.
    const pid_t child = ::fork();
    if (child == 0) {
        linux_host::Single_Instance_Lock mine(lock, "launcher");
        const char answer = mine.held_elsewhere() ? 'n' : 'y';
        (void)!::write(to_parent[1], &answer, 1);
        ::pause();  // holds the lock until killed
        ::_exit(0);
    }
    char answer = 0;
    // This read blocks until the child has taken the lock. The second holder below is therefore
    // always made while the first is held.
    ASSERT_EQ(::read(to_parent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    {
        // The inner block ends this second holder before the kill, so the check after the crash
        // sees only what the dead child left.
        linux_host::Single_Instance_Lock second(lock, "launcher");
        EXPECT_TRUE(second.held_elsewhere());
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has returned, so the child's process and every descriptor it had are gone before
    // this lock is taken.
    linux_host::Single_Instance_Lock after_crash(lock, "launcher");
    EXPECT_FALSE(after_crash.held_elsewhere());
    fs::remove_all(folder);
}

// Each case plants something at the lock name before either copy starts. The first copy must still
// get a lock, and the second must still see it.
TEST(SingleInstance, SomethingElseAtTheLockNameIsPassedByEveryCopyAlike) {
    // A link is not followed, a FIFO not waited on, a folder not entered:
    // every copy goes on to the same next name, so one copy still means one.
    struct Case {
        // Shown after a failed expectation, so the output names the case that broke.
        const char* name;
        // Makes whatever the case puts at the lock name inside that case's folder.
        void (*plant)(const std::string& folder, const std::string& lock);
    } cases[] = {
        {"link to a file", [](const std::string& folder, const std::string& lock) {
             // The victim holds the four bytes "keep". A lock that followed the link and truncated
             // or wrote the file would change its size.
             std::ofstream(folder + "/victim") << "keep";
             fs::create_symlink(folder + "/victim", lock);
         }},
        {"dangling link", [](const std::string& folder, const std::string& lock) {
             // Nothing exists at "nothing". Opening through the link with creation would make it,
             // which the last check of the loop looks for.
             fs::create_symlink(folder + "/nothing", lock);
         }},
        {"FIFO", [](const std::string&, const std::string& lock) { ::mkfifo(lock.c_str(), 0600); }},
        {"folder", [](const std::string&, const std::string& lock) { fs::create_directory(lock); }},
        {"link, then a FIFO at the next name", [](const std::string& folder, const std::string& lock) {
             // Both the name and the first alternative are taken, so the copies must step past
             // more than one name and still agree.
             fs::create_symlink(folder + "/nothing", lock);
             ::mkfifo((lock + ".1").c_str(), 0600);
         }},
    };
    // A fresh folder per case keeps what one case planted from meeting the next.
    for (const Case& c : cases) {
        const std::string folder = Scratch();
        const std::string lock = folder + "/launcher.lock";
        c.plant(folder, lock);
        linux_host::Single_Instance_Lock first(lock, "launcher");
        EXPECT_FALSE(first.held_elsewhere()) << c.name;
        // first is still alive here, so second must report another holder whatever was planted.
        linux_host::Single_Instance_Lock second(lock, "launcher");
        EXPECT_TRUE(second.held_elsewhere()) << c.name << ": a second copy went unnoticed";
        // Only the first case plants a victim file.
        if (fs::exists(folder + "/victim")) {
            EXPECT_EQ(fs::file_size(folder + "/victim"), 4u) << c.name;
        }
        // No case creates "nothing", so its existence could only come from a lock made through a
        // link.
        EXPECT_FALSE(fs::exists(folder + "/nothing")) << c.name << ": the link was followed";
        fs::remove_all(folder);
    }
}

// Spawn_Detached must return before the child's 0.3 s sleep ends. It must also hand each argument
// to the program unchanged and leave no child of this process to reap.
TEST(Spawn, StartsWithoutAShellWithoutWaitingAndLeavesNoZombie) {
    const std::string folder = Scratch();
    const std::string out = folder + "/args";
    // The child sleeps 300 ms before writing. Returning within 250 ms of this time shows the call
    // did not wait for it.
    const auto start = std::chrono::steady_clock::now();
    // The argument would run a command if a shell ever saw it.
    ASSERT_TRUE(linux_host::Spawn_Detached(
        {"/bin/sh", "-c", "sleep 0.3; printf '%s' \"$1\" > " + out, "sh", "$(touch " + folder + "/pwned)"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // No child of ours is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // Polls up to 50 times at 50 ms, about 2.5 s, until the output file appears.
    for (int i = 0; i < 50 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The shell creates the redirected file before printf writes to it. The extra 50 ms lets the
    // write land before reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::string got;
    std::getline(in, got);
    // With "sh" as $0, the fifth item is $1. The file must hold it literally, and the touch inside
    // it would run only if a shell parsed it.
    EXPECT_EQ(got, "$(touch " + folder + "/pwned)");
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
    fs::remove_all(folder);
}

// A lock file owned by another user, and locked by another process, must not stop this copy. Root
// is needed to chown the file.
TEST(SingleInstance, AnotherUsersLockIsNeverObeyed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file as another user";
    const std::string folder = Scratch();
    const std::string lock = folder + "/launcher.lock";
    { std::ofstream(lock) << ""; }
    // Gives the file to a uid and gid other than root's.
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {  // the other user's copy, holding its lock
        // Opened read-only. flock needs only an open descriptor, not write access.
        const int fd = ::open(lock.c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        (void)!::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    char r = 0;
    // Waits for 'r', so the other holder's flock is in place before this copy looks.
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    linux_host::Single_Instance_Lock mine(lock, "launcher");
    EXPECT_FALSE(mine.held_elsewhere());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    fs::remove_all(folder);
}

// Default_Path uses XDG_RUNTIME_DIR only when it is absolute and no other user can write it, so
// 0700 is used and 01777 is not. Otherwise it uses XDG_CACHE_HOME or HOME/.cache. A cache that
// others can write to gets a private folder named after the program.
TEST(SingleInstance, LockLivesOnlyWhereNoOtherUserCanWrite) {
    const std::string folder = Scratch();
    // home starts without .cache. Default_Path must create it, with mode 0700 as checked below.
    const std::string home = folder + "/home";
    fs::create_directories(home);
    const std::string own = folder + "/own";
    fs::create_directory(own);
    ::chmod(own.c_str(), 0700);
    const std::string shared = folder + "/shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string cache = folder + "/cache";
    const std::string group_cache = folder + "/group-cache";
    fs::create_directory(group_cache);
    ::chmod(group_cache.c_str(), 0775);
    // runtime and xdg_cache are values for the two variables. nullptr unsets the variable for that
    // case.
    struct Case {
        const char* runtime;  // nullptr: unset
        const char* xdg_cache;
        std::string expected;
    } cases[] = {
        {own.c_str(), nullptr, own + "/some-program.lock"},
        {shared.c_str(), nullptr, home + "/.cache/some-program.lock"},
        {nullptr, nullptr, home + "/.cache/some-program.lock"},
        {"relative", cache.c_str(), cache + "/some-program.lock"},
        // A cache others can write to: a folder only the user can enter, in it.
        {nullptr, shared.c_str(), shared + "/some-program/some-program.lock"},
        {nullptr, group_cache.c_str(), group_cache + "/some-program/some-program.lock"},
    };
    // An unset HOME is saved as empty, so it comes back set to "".
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    for (const Case& c : cases) {
        if (c.runtime) ::setenv("XDG_RUNTIME_DIR", c.runtime, 1); else ::unsetenv("XDG_RUNTIME_DIR");
        if (c.xdg_cache) ::setenv("XDG_CACHE_HOME", c.xdg_cache, 1); else ::unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(linux_host::Single_Instance_Lock::Default_Path("some-program"), c.expected)
            << (c.runtime ? c.runtime : "(unset)") << " " << (c.xdg_cache ? c.xdg_cache : "(unset)");
    }
    // The folders Default_Path created must be open to their owner alone, 0700 after masking the
    // type bits.
    struct stat st {};
    ASSERT_EQ(::stat((home + "/.cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((group_cache + "/some-program").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A name that is no plain file name has no place at all.
    ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    // Empty, "." and "..", or any name with a slash would leave the chosen folder or name none.
    // Each must give an empty path.
    for (const char* name : {"", ".", "..", "../elsewhere", "a/b"})
        EXPECT_EQ(linux_host::Single_Instance_Lock::Default_Path(name), "") << name;
    ::setenv("HOME", saved_home.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    // An empty path gives a lock that reports no other holder.
    linux_host::Single_Instance_Lock none("", "launcher");
    EXPECT_FALSE(none.held_elsewhere());
    fs::remove_all(folder);
}

// The host knows no program of its own: the lock's name, and the name that
// starts its line when there is none, come from the form's description.
TEST(SingleInstance, TheBackendLocksUnderTheDescriptionsInstanceName) {
    // Mode 0700 makes this folder a runtime directory that Default_Path accepts.
    const std::string folder = Scratch();
    ::chmod(folder.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    // The lock's file name comes from instance_name, not from program.
    host::FormDescription description{};
    description.program = "some-program";
    description.background_picture = "none";
    description.instance_name = "some-instance";
    {
        // This scope ends the first backend and engine before the second pair is made.
        linux_host::LinuxBackend backend;
        host::Engine engine(description, backend);
        EXPECT_FALSE(engine.Previous_Instance());
        // A separate open file description gets its own flock. A non-blocking exclusive try
        // therefore fails while the engine holds the lock, even within this process.
        const int held = ::open((folder + "/some-instance.lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0) << "no lock under the description's name";
        EXPECT_NE(::flock(held, LOCK_EX | LOCK_NB), 0) << "the lock is not held";
        ::close(held);
        // The first entry in the folder must be the lock under the instance name.
        EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "some-instance.lock");
    }
    // Without a name: no lock, one line that starts with the program's name.
    description.instance_name = nullptr;
    // instance_name is now null. This engine must take no lock and report the failure on stderr.
    linux_host::LinuxBackend backend;
    host::Engine engine(description, backend);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(engine.Previous_Instance());
    const std::string line = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 returns 0 only when the captured text starts with the given prefix.
    EXPECT_EQ(line.rfind("some-program: failed: no instance lock", 0), 0u) << line;
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(folder);
}

// SDL is built without D-Bus: nothing waits for the session bus before the
// display opens. A session bus that takes the connection and never answers
// costs the window nothing and the bridge only its deadline, and the
// launcher's own libraries keep the user's setting.
TEST(BusProbe, ASilentSessionBusHoldsNothingBack) {
    const std::string folder = Scratch();
    const std::string path = folder + "/silent";
    // The socket is bound and listened on but never accepted. A client can connect but will get no
    // answer.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path's characters are copied without a terminator, and the value-initialised address
    // supplies the trailing zero.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 8), 0);  // never accepted, never answered
    const std::string bus = "unix:path=" + path;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ::unsetenv("NO_AT_BRIDGE");
    const auto start = std::chrono::steady_clock::now();
    // The probe must return within 300 ms and leave DBUS_SESSION_BUS_ADDRESS as the user set it.
    linux_host::Start_Bus_Probe();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), bus.c_str());
    // Right after the start the probe has not finished, and no accessibility address is known.
    EXPECT_FALSE(linux_host::Accessibility_Bus_Answered());
    EXPECT_EQ(linux_host::Accessibility_Bus_Address(), "");
    // Measured from before the probe, so the address call above waited between 1.9 and 3 s for the
    // probe before returning empty. Only after that does Accessibility_Bus_Answered turn true.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_TRUE(linux_host::Accessibility_Bus_Answered());
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::close(silent);
    fs::remove_all(folder);
}

// Find_Program searches only absolute PATH entries. It skips entries where the name is a folder or
// is not executable.
TEST(Spawn, ProgramIsFoundAlongAbsolutePathEntriesOnly) {
    const std::string folder = Scratch();
    for (const char* dir : {"/a", "/b", "/c", "/rel"}) fs::create_directory(folder + dir);
    const auto make = [&](const std::string& path, fs::perms perms) {
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, perms);
    };
    // The b entry holds a tool that cannot be run.
    make(folder + "/b/tool", fs::perms::owner_read);  // not executable
    make(folder + "/c/tool", fs::perms::owner_all);
    make(folder + "/rel/tool", fs::perms::owner_all);
    // The a entry holds a folder named tool, which is not a program.
    fs::create_directory(folder + "/a/tool");  // a folder of that name
    const fs::path before = fs::current_path();
    // The current folder, and the rel folder within it, both hold a runnable tool. Any empty, "."
    // or relative entry that was searched would find one of them.
    fs::current_path(folder);  // what an empty or relative entry would find
    make(folder + "/tool", fs::perms::owner_all);
    // Only the absolute c entry can give a result. In "::rel" and "" there is no absolute entry at
    // all, so the expected path is empty.
    struct Case {
        std::string path;
        std::string found;
    } cases[] = {
        {folder + "/a:" + folder + "/b:" + folder + "/c", folder + "/c/tool"},
        {":" + folder + "/c", folder + "/c/tool"},
        {"rel:.:" + folder + "/c", folder + "/c/tool"},
        {folder + "/c::", folder + "/c/tool"},
        {"::rel", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(linux_host::Find_Program("tool", c.path.c_str()), c.found) << c.path;
    // With no PATH given, sh is still found as /bin/sh.
    EXPECT_EQ(linux_host::Find_Program("sh", nullptr), "/bin/sh");
    // A name with a slash is not searched for. The absolute one comes back as it is.
    EXPECT_EQ(linux_host::Find_Program("/bin/sh", ""), "/bin/sh");
    // A relative name with a slash is refused, whatever PATH holds.
    EXPECT_EQ(linux_host::Find_Program("rel/tool", folder.c_str()), "");
    fs::current_path(before);
    fs::remove_all(folder);
}

// Spawn_Detached must undo the launcher's own process state in the child. It sets the working
// folder to /, clears ignored and blocked signals, and restores the environment that
// Prepare_Process changed.
TEST(Spawn, StartedProgramRunsInTheRootWithDefaultSignalsAndTheOriginalEnvironment) {
    const std::string folder = Scratch();
    const std::string out = folder + "/state";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    linux_host::Prepare_Process();  // ignores SIGPIPE and sets the launcher's own bus address
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    ::signal(SIGINT, SIG_IGN);  // as a shell leaves a program started in the background
    // SIGUSR1 stays blocked across the spawn. The child's SigBlk would then be nonzero unless
    // Spawn_Detached clears the mask.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    const fs::path before = fs::current_path();
    // The working folder is set to the scratch folder. A "/" in the child therefore cannot be
    // inherited.
    fs::current_path(folder);
    // The child keeps its SigBlk and SigIgn lines from /proc/self/status and writes PWD, those
    // lines and the bus address, or "unset". It writes to a .tmp file and then renames it, so the
    // poll below never sees a half-written file.
    ASSERT_TRUE(linux_host::Spawn_Detached(
        // The shell reads its own status before it starts anything (and blocks
        // signals of its own while waiting for it).
        {"/bin/sh", "-c", "while read -r l; do case $l in SigBlk:*|SigIgn:*) s=\"$s$l\n\";; esac; done "
                          "</proc/self/status; { echo \"$PWD\"; printf \"$s\"; "
                          "echo \"${DBUS_SESSION_BUS_ADDRESS-unset}\"; } > " + out + ".tmp; mv " + out + ".tmp " + out}));
    // Restored right after the spawn. The child's state was fixed when it started.
    fs::current_path(before);
    ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    for (int i = 0; i < 50 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    // In /proc/self/status SigBlk comes before SigIgn, so the blocked line is read first.
    std::string cwd, ignored, blocked_line, bus;
    std::getline(in, cwd);
    std::getline(in, blocked_line);
    std::getline(in, ignored);
    std::getline(in, bus);
    EXPECT_EQ(cwd, "/");
    EXPECT_EQ(ignored, "SigIgn:\t0000000000000000");
    EXPECT_EQ(blocked_line, "SigBlk:\t0000000000000000");
    // The bus address was unset before Prepare_Process set one. The child must see it unset again.
    EXPECT_EQ(bus, "unset");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    fs::remove_all(folder);
}

// Prepare_Process must reopen closed descriptors 0 and 2 on /dev/null. It must also keep a write
// to a broken pipe from killing the process.
TEST(ProcessHygiene, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(to_parent[0]);
        // F_DUPFD 10 moves the report end to descriptor 10 or above. It therefore cannot fill slot
        // 0 or 2 when those are reopened.
        const int report = ::fcntl(to_parent[1], F_DUPFD, 10);
        ::close(to_parent[1]);
        ::close(0);
        ::close(2);
        linux_host::Prepare_Process();
        struct stat null {}, in {}, err {};
        ::stat("/dev/null", &null);
        // Each descriptor is a character device with /dev/null's device number.
        const bool ok = ::fstat(0, &in) == 0 && ::fstat(2, &err) == 0 && S_ISCHR(in.st_mode) &&
                        in.st_rdev == null.st_rdev && err.st_rdev == null.st_rdev;
        (void)!::write(report, ok ? "y" : "n", 1);
        // A report line on a broken pipe must not kill the process.
        int broken[2];
        (void)!::pipe(broken);
        ::close(broken[0]);
        (void)!::write(broken[1], "x", 1);
        (void)!::write(report, "w", 1);
        ::_exit(0);
    }
    ::close(to_parent[1]);
    char answer[2] = {0, 0};
    std::size_t got = 0;
    // The 'y' and 'w' writes may arrive in separate reads, so reading goes on until two bytes are
    // in or the pipe closes.
    for (ssize_t n = 0; got < 2 && (n = ::read(to_parent[0], answer + got, 2 - got)) > 0;) got += static_cast<std::size_t>(n);
    EXPECT_EQ(answer[0], 'y');
    // 'w' is written only after the write to the broken pipe. It arrives only if SIGPIPE did not
    // end the child.
    EXPECT_EQ(answer[1], 'w');
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Spawn, MissingProgramIsAFailure) {
    // A program that does not exist gives false, and so does an empty argument list.
    EXPECT_FALSE(linux_host::Spawn_Detached({"/nonexistent/xdg-open", "http://h"}));
    EXPECT_FALSE(linux_host::Spawn_Detached({}));
}

}  // namespace

namespace {

// A watched child that holds the instance lock and then waits, as Xlib does
// on a silent server, on a socket nobody writes to. What it reported and how
// it ended: 'x' when the deadline's report ran.
struct Watched_Run {
    // The child's wait status from waitpid, or -1 until it is set.
    int status = -1;
    // Every byte the child wrote to the report pipe.
    std::string reported;
    // Whether a new lock in the parent found no holder after the child ended.
    bool lock_free_after = false;
};

// The child takes the lock and arms the deadline with a callback that writes 'x'. It then either
// disarms and exits 0, or blocks reading a socket. Exit 3 means the lock was already held. Exit 4
// means the read returned.
Watched_Run Run_Watched(int deadline_ms, bool disarm) {
    const std::string folder = Scratch();
    const std::string lock = folder + "/launcher.lock";
    int report[2], silent[2];
    EXPECT_EQ(::pipe(report), 0);
    // The parent keeps silent[1] open until after waitpid. The child's read therefore never sees
    // end-of-file and ends only through the deadline.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, silent), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        linux_host::Single_Instance_Lock mine(lock, "launcher");
        if (mine.held_elsewhere()) ::_exit(3);
        linux_host::Display_Deadline deadline;
        // The callback writes through the child's copy of report[1].
        deadline.Arm(deadline_ms, [&] { (void)!::write(report[1], "x", 1); });
        if (disarm) {
            deadline.Disarm();
            ::_exit(0);
        }
        char byte;
        (void)!::read(silent[0], &byte, 1);  // never answered
        ::_exit(4);
    }
    ::close(report[1]);
    Watched_Run run;
    ::waitpid(child, &run.status, 0);
    // The parent closed its write end. The read loop below ends only once the exiting child's end
    // closes too.
    char buffer[16];
    ssize_t n;
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) run.reported.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    ::close(silent[0]);
    ::close(silent[1]);
    // A fresh lock in the parent tells whether the child's exit released its lock.
    run.lock_free_after = !linux_host::Single_Instance_Lock(lock, "launcher").held_elsewhere();
    fs::remove_all(folder);
    return run;
}

}  // namespace

// A 200 ms deadline over a wait that never ends must run the report and end the child with status
// 1. The lock must be free afterwards, and the whole run must take between 200 ms and 3 s.
TEST(DisplayDeadline, AWaitThatNeverEndsEndsTheRunWithItsReportStatusOneAndTheLockFree) {
    const auto started = std::chrono::steady_clock::now();
    const Watched_Run run = Run_Watched(200, false);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.reported, "x");
    EXPECT_TRUE(run.lock_free_after);
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, std::chrono::seconds(3));
}

// Disarmed before the wait, the child exits 0 by itself and nothing is reported.
TEST(DisplayDeadline, DisarmedInTimeItReportsNothingAndTheRunGoesOn) {
    const Watched_Run run = Run_Watched(200, true);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.reported, "");
}

// Bus_Addresses_Without splits on ';' and drops empty entries and entries that begin with a named
// transport. The rest are joined again with ';'.
TEST(ProcessHygiene, BusAddressesLoseTheEntriesOfTheTransportsNamed) {
    struct Case {
        const char* addresses;
        const char* kept;
    };
    const Case cases[] = {
        {"autolaunch:", ""},
        {"unixexec:path=/bin/true", ""},
        {"unix:path=/run/bus", "unix:path=/run/bus"},
        {"autolaunch:;unix:path=/a;unixexec:path=/b;;tcp:host=h,port=1", "unix:path=/a;tcp:host=h,port=1"},
        {";;", ""},
        // Only a transport's own name counts, at the entry's start.
        {"unix:path=/tmp/autolaunch:x", "unix:path=/tmp/autolaunch:x"},
    };
    // Shown after a failed expectation, so the output names the address list that broke.
    for (const Case& c : cases)
        EXPECT_EQ(linux_host::Bus_Addresses_Without(c.addresses, {"autolaunch:", "unixexec:"}), c.kept)
            << c.addresses;
}
