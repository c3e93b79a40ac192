// One copy at a time, and starting a command without waiting for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/linux/command_line.h"
#include "host/linux/single_instance.h"

namespace {

namespace fs = std::filesystem;

std::string Scratch() {
    char pattern[] = "/tmp/launcher-proc-XXXXXX";
    return ::mkdtemp(pattern);
}

TEST(SingleInstance, SecondHolderSeesTheFirstAndACrashLeavesNothingStuck) {
    const std::string folder = Scratch();
    const std::string lock = folder + "/launcher.lock";
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        linux_host::Single_Instance_Lock mine(lock);
        const char answer = mine.held_elsewhere() ? 'n' : 'y';
        (void)!::write(to_parent[1], &answer, 1);
        ::pause();  // holds the lock until killed
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(to_parent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    {
        linux_host::Single_Instance_Lock second(lock);
        EXPECT_TRUE(second.held_elsewhere());
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    linux_host::Single_Instance_Lock after_crash(lock);
    EXPECT_FALSE(after_crash.held_elsewhere());
    fs::remove_all(folder);
}

TEST(SingleInstance, LinkPlantedAtTheLockIsNotFollowed) {
    const std::string folder = Scratch();
    std::ofstream(folder + "/victim") << "keep";
    fs::create_symlink(folder + "/victim", folder + "/launcher.lock");
    linux_host::Single_Instance_Lock lock(folder + "/launcher.lock");
    EXPECT_FALSE(lock.held_elsewhere());  // no lock to be had: the window still shows
    EXPECT_EQ(fs::file_size(folder + "/victim"), 4u);
    fs::remove_all(folder);
}

TEST(Spawn, StartsWithoutAShellWithoutWaitingAndLeavesNoZombie) {
    const std::string folder = Scratch();
    const std::string out = folder + "/args";
    const auto start = std::chrono::steady_clock::now();
    // The argument would run a command if a shell ever saw it.
    ASSERT_TRUE(linux_host::Spawn_Detached(
        {"/bin/sh", "-c", "sleep 0.3; printf '%s' \"$1\" > " + out, "sh", "$(touch " + folder + "/pwned)"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // No child of ours is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    for (int i = 0; i < 50 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::string got;
    std::getline(in, got);
    EXPECT_EQ(got, "$(touch " + folder + "/pwned)");
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
    fs::remove_all(folder);
}

TEST(Spawn, MissingProgramIsAFailure) {
    EXPECT_FALSE(linux_host::Spawn_Detached({"/nonexistent/xdg-open", "http://h"}));
    EXPECT_FALSE(linux_host::Spawn_Detached({}));
}

}  // namespace
