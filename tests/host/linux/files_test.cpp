// The Linux host's file services on real folders: the temporary folder, the
// marker's safe creation, presence and deletion, and paths of the medium.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/linux/linux_system.h"
#include "host/linux/paths.h"

namespace {

namespace fs = std::filesystem;

class ScratchFolder : public ::testing::Test {
protected:
    ScratchFolder() {
        char pattern[] = "/tmp/launcher-host-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    ~ScratchFolder() override { fs::remove_all(folder); }
    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string folder;
};

TEST_F(ScratchFolder, TemporaryFolderFollowsTmpdirWhenAbsoluteAndAlwaysEndsInASlash) {
    struct Case {
        const char* tmpdir;  // nullptr: unset
        std::string expected;
    } cases[] = {{nullptr, "/tmp/"}, {"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"},
                 {"relative/dir", "/tmp/"}, {"", "/tmp/"}};
    for (const Case& c : cases) {
        if (c.tmpdir) ::setenv("TMPDIR", c.tmpdir, 1); else ::unsetenv("TMPDIR");
        EXPECT_EQ(linux_host::Temporary_Folder(), c.expected);
    }
    ::unsetenv("TMPDIR");
}

TEST_F(ScratchFolder, GetTempPathLeavesAShortBufferUntouchedAndAsksForTheWholePath) {
    const std::string deep = folder + "/" + std::string(100, 'd');
    ::setenv("TMPDIR", deep.c_str(), 1);
    linux_host::LinuxSystem system;
    std::string buffer(64, '\0');
    EXPECT_EQ(system.GetTempPathA(64, buffer.data()), deep.size() + 2);
    EXPECT_EQ(buffer, std::string(64, '\0'));
    std::string whole(deep.size() + 2, '\0');
    EXPECT_EQ(system.GetTempPathA(static_cast<std::uint32_t>(whole.size()), whole.data()), deep.size() + 1);
    EXPECT_EQ(whole.c_str(), deep + "/");
    ::unsetenv("TMPDIR");
}

TEST_F(ScratchFolder, MarkerIsWrittenOwnerOnlyAndReplacedWhole) {
    const std::string marker = folder + "/HWGVer.ini";
    ASSERT_TRUE(linux_host::Write_Text_File_Safely(marker, {"HWG2009", "more"}));
    ASSERT_TRUE(linux_host::Write_Text_File_Safely(marker, {"HWG2009"}));
    EXPECT_EQ(Read(marker), "HWG2009\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(marker.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ScratchFolder, MarkerWriteRefusesWhatItMustNotTouch) {
    const std::string victim = folder + "/victim";
    std::ofstream(victim) << "keep me";
    const std::string link = folder + "/link.ini";
    fs::create_symlink(victim, link);
    EXPECT_FALSE(linux_host::Write_Text_File_Safely(link, {"HWG2009"}));
    EXPECT_EQ(Read(victim), "keep me");

    const std::string hard = folder + "/hard.ini";
    fs::create_hard_link(victim, hard);
    EXPECT_FALSE(linux_host::Write_Text_File_Safely(hard, {"HWG2009"}));
    EXPECT_EQ(Read(victim), "keep me");

    const std::string dangling = folder + "/dangling.ini";
    fs::create_symlink(folder + "/nowhere", dangling);
    EXPECT_FALSE(linux_host::Write_Text_File_Safely(dangling, {"HWG2009"}));
    EXPECT_FALSE(fs::exists(folder + "/nowhere"));

    fs::create_directory(folder + "/dir.ini");
    EXPECT_FALSE(linux_host::Write_Text_File_Safely(folder + "/dir.ini", {"HWG2009"}));
    EXPECT_FALSE(linux_host::Write_Text_File_Safely(folder + "/missing/HWGVer.ini", {"HWG2009"}));
}

TEST_F(ScratchFolder, PresenceCountsAnyEntryAndDeletionNeverFollowsALink) {
    linux_host::LinuxSystem system;
    const std::string victim = folder + "/victim";
    std::ofstream(victim) << "keep me";
    const std::string link = folder + "/HWGVer.ini";
    EXPECT_EQ(system.FindFirstFileA(link.c_str()), host::kInvalidHandleValue);
    fs::create_symlink(folder + "/nowhere", link);  // even a dangling link is there
    EXPECT_NE(system.FindFirstFileA(link.c_str()), host::kInvalidHandleValue);
    fs::remove(link);
    fs::create_symlink(victim, link);
    EXPECT_NE(system.DeleteFileA(link.c_str()), 0);
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(system.DeleteFileA(link.c_str()), 0);  // nothing left: no error beyond the result
    fs::create_directory(link);
    EXPECT_NE(system.FindFirstFileA(link.c_str()), host::kInvalidHandleValue);
}

TEST_F(ScratchFolder, RootRelativePathsResolveOnTheCurrentDrive) {
    const fs::path before = fs::current_path();
    fs::create_directories(folder + "/Lumar");
    std::ofstream(folder + "/Lumar/Btn11.jpg") << "x";
    fs::current_path(folder);
    const std::string root = linux_host::Current_Drive_Root();
    fs::current_path(before);
    // /tmp may be its own file system or lie on the root one.
    EXPECT_TRUE(root == "/" || folder.rfind(root, 0) == 0) << root;

    EXPECT_EQ(linux_host::Native_Path(folder + "\\Lumar\\Btn11.jpg"), folder + "/Lumar/Btn11.jpg");
    // A name in other letter case is found as the medium's own system would.
    EXPECT_EQ(linux_host::Native_Path(folder + "\\LUMAR\\btn11.JPG"), folder + "/Lumar/Btn11.jpg");
    EXPECT_EQ(linux_host::Native_Path(folder + "\\Lumar\\Missing.jpg"), folder + "/Lumar/Missing.jpg");
}

}  // namespace
