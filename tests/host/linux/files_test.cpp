// The Linux host's file services on real folders: the temporary folder, the
// marker's safe creation, presence and deletion, and paths of the medium.
#include <gtest/gtest.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/linux/linux_system.h"
#include "host/linux/paths.h"
#include "host/linux/picture_file.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under /tmp, made by mkdtemp and removed with everything in it when
// the test ends; remove_all deletes links themselves, not what they point to.
class ScratchFolder : public ::testing::Test {
protected:
    ScratchFolder() {
        // mkdtemp replaces the six X characters in this array in place, so the result is copied
        // into folder before the array goes out of scope.
        char pattern[] = "/tmp/launcher-host-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    ~ScratchFolder() override { fs::remove_all(folder); }
    // Returns the whole file as bytes; binary mode keeps the "\r\n" line ends the marker tests
    // compare.
    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string folder;
};

// TMPDIR counts only when set, non-empty and absolute; every other case falls back to /tmp/, and a
// trailing slash is added only when missing, so "/var/tmp/" does not become "/var/tmp//".
TEST_F(ScratchFolder, TemporaryFolderFollowsTmpdirWhenAbsoluteAndAlwaysEndsInASlash) {
    struct Case {
        const char* tmpdir;  // nullptr: unset
        std::string expected;
    } cases[] = {{nullptr, "/tmp/"},
                 {"/var/tmp", "/var/tmp/"},
                 {"/var/tmp/", "/var/tmp/"},
                 {"relative/dir", "/tmp/"},
                 {"", "/tmp/"}};
    for (const Case& c : cases) {
        if (c.tmpdir)
            ::setenv("TMPDIR", c.tmpdir, 1);
        else
            ::unsetenv("TMPDIR");
        // TMPDIR is unset after the loop so later tests in the same process do not inherit the
        // last case.
        EXPECT_EQ(linux_host::Temporary_Folder(), c.expected);
    }
    ::unsetenv("TMPDIR");
}

// Follows GetTempPathA's contract: too small a buffer is left untouched and the call returns the
// size needed including the added slash and the NUL; with room it returns the length written
// without the NUL. With a 25-character folder, deep is 126 characters, so the short call returns
// 128 and the full one 127.
TEST_F(ScratchFolder, GetTempPathLeavesAShortBufferUntouchedAndAsksForTheWholePath) {
    const std::string deep = folder + "/" + std::string(100, 'd');
    ::setenv("TMPDIR", deep.c_str(), 1);
    linux_host::LinuxSystem system;
    std::string buffer(64, '\0');
    EXPECT_EQ(system.GetTempPathA(64, buffer.data()), deep.size() + 2);
    EXPECT_EQ(buffer, std::string(64, '\0'));
    std::string whole(deep.size() + 2, '\0');
    EXPECT_EQ(system.GetTempPathA(static_cast<std::uint32_t>(whole.size()), whole.data()), deep.size() + 1);
    // c_str stops at the written NUL, so only the path and its slash are compared.
    EXPECT_EQ(whole.c_str(), deep + "/");
    ::unsetenv("TMPDIR");
}

// The second write must replace the file whole, so "more" from the first write is gone; each line
// ends in "\r\n" and only the owner may read or write the result.
TEST_F(ScratchFolder, MarkerIsWrittenOwnerOnlyAndReplacedWhole) {
    const std::string marker = folder + "/HWGVer.ini";
    ASSERT_TRUE(linux_host::Write_Text_File_Safely(marker, {"HWG2009", "more"}));
    ASSERT_TRUE(linux_host::Write_Text_File_Safely(marker, {"HWG2009"}));
    EXPECT_EQ(Read(marker), "HWG2009\r\n");
    // Zero-initialised so a failed stat cannot leave stray bits for the mode check.
    struct stat st {};
    ASSERT_EQ(::stat(marker.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Five refusals in turn: a symlink to another file, a hard link sharing that file, a dangling
// symlink, which must not create its target, a folder of the marker's name, and a marker whose
// parent folder does not exist.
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

// Presence answers for any directory entry, including a dangling link and a folder, while deletion
// succeeds only for a plain file; a link, a missing name and a folder all give zero.
TEST_F(ScratchFolder, PresenceCountsAnyEntryAndDeletionTakesOnlyOurOwnPlainFile) {
    linux_host::LinuxSystem system;
    const std::string victim = folder + "/victim";
    std::ofstream(victim) << "keep me";
    const std::string link = folder + "/HWGVer.ini";
    EXPECT_EQ(system.FindFirstFileA(link.c_str()), host::kInvalidHandleValue);
    fs::create_symlink(folder + "/nowhere", link);  // even a dangling link is there
    EXPECT_NE(system.FindFirstFileA(link.c_str()), host::kInvalidHandleValue);
    fs::remove(link);
    fs::create_symlink(victim, link);
    EXPECT_EQ(system.DeleteFileA(link.c_str()), 0);  // a planted link is not ours to remove
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(fs::is_symlink(link));
    fs::remove(link);
    EXPECT_EQ(system.DeleteFileA(link.c_str()), 0);  // nothing there: no error beyond the result
    std::ofstream(link) << "HWG2009\r\n";
    EXPECT_NE(system.DeleteFileA(link.c_str()), 0);
    EXPECT_FALSE(fs::exists(link));
    fs::create_directory(link);
    EXPECT_NE(system.FindFirstFileA(link.c_str()), host::kInvalidHandleValue);
    EXPECT_EQ(system.DeleteFileA(link.c_str()), 0);
}

TEST_F(ScratchFolder, DeletionLeavesAnotherUsersMarkerAlone) {
    // chown to another user's ids works only for root, so the test is skipped otherwise rather
    // than failing.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file as another user";
    linux_host::LinuxSystem system;
    const std::string marker = folder + "/HWGVer.ini";
    std::ofstream(marker) << "theirs";
    ASSERT_EQ(::chown(marker.c_str(), 65534, 65534), 0);
    EXPECT_EQ(system.DeleteFileA(marker.c_str()), 0);
    EXPECT_EQ(Read(marker), "theirs");
}

// The marker is the only entry left, so whatever temporary name the write used has been renamed
// into place, not left beside it.
TEST_F(ScratchFolder, MarkerWriteLeavesNoOtherNameBehind) {
    const std::string marker = folder + "/HWGVer.ini";
    ASSERT_TRUE(linux_host::Write_Text_File_Safely(marker, {"HWG2009"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(Read(marker), "HWG2009\r\n");
}

TEST_F(ScratchFolder, MarkerWriteRemovesOnlyItsOwnStaleTemporaryNames) {
    // A copy killed between writing its temporary name and renaming it
    // leaves the name behind; the next tick takes away such names of its
    // own once they are a minute old, and nothing else.
    const std::string marker = folder + "/HWGVer.ini";
    // Sets both access and modification times the given number of seconds into the past;
    // AT_SYMLINK_NOFOLLOW ages a link itself, since its target does not exist.
    const auto age = [](const std::string& path, int seconds) {
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    struct Case {
        const char* name;
        const char* kind;  // file, folder, link
        int age_seconds;
        bool goes;
    } cases[] = {
        {"HWGVer.ini.k3v9a0", "file", 120, true},
        {"HWGVer.ini.00uv99", "file", 3600, true},
        {"HWGVer.ini.b7c2d4", "file", 10, false},     // another copy may be writing it
        {"HWGVer.ini.f0f0f0", "folder", 120, false},  // not a file of ours
        {"HWGVer.ini.aaaaaa", "link", 120, false},
        {"HWGVer.ini.bak", "file", 120, false},  // not a name it makes
        {"HWGVer.ini.k3v9a0x", "file", 120, false},
        {"HWGVer.ini.K3V9A0", "file", 120, false},
        {"Other.ini.k3v9a0", "file", 120, false},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        if (std::string(c.kind) == "folder")
            fs::create_directory(path);
        else if (std::string(c.kind) == "link")
            fs::create_symlink(folder + "/nowhere", path);
        else
            std::ofstream(path) << "part";
        age(path, c.age_seconds);
    }
    ASSERT_TRUE(linux_host::Write_Text_File_Safely(marker, {"HWG2009"}));
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(folder + "/" + c.name)), !c.goes) << c.name;
    EXPECT_EQ(Read(marker), "HWG2009\r\n");
}

TEST_F(ScratchFolder, RegistryFileIsFoundAsWineFindsIt) {
    struct Case {
        const char* prefix;  // nullptr: unset
        const char* home;    // nullptr: unset
        std::string expected;
    } cases[] = {
        {"/opt/prefix", "/home/u", "/opt/prefix/system.reg"},
        {"relative/prefix", "/home/u", "/home/u/.wine/system.reg"},
        {"", "/home/u", "/home/u/.wine/system.reg"},
        {nullptr, "/home/u", "/home/u/.wine/system.reg"},
        {nullptr, nullptr, std::string(::getpwuid(::getuid())->pw_dir) + "/.wine/system.reg"},
    };
    // getenv gives null when HOME is unset, so an empty string is saved instead, and HOME is set
    // back after the cases.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        if (c.prefix)
            ::setenv("WINEPREFIX", c.prefix, 1);
        else
            ::unsetenv("WINEPREFIX");
        if (c.home)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(linux_host::LinuxSystem::Registry_File(), c.expected) << (c.prefix ? c.prefix : "(unset)");
    }
    ::unsetenv("WINEPREFIX");
    ::setenv("HOME", saved_home.c_str(), 1);
}

// Only a regular file of bounded size is read: a fifo, the /dev/zero device, a 2 GiB sparse file,
// a folder and a missing path are each refused with an error text, and a read file has none.
TEST_F(ScratchFolder, PicturesAreReadOnlyFromRegularFilesOfBoundedSize) {
    const std::string fifo = folder + "/fifo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = folder + "/huge.jpg";
    std::ofstream(sparse) << "x";
    // 2 << 30 bytes is 2 GiB; resize_file extends the file without writing its contents.
    fs::resize_file(sparse, std::uintmax_t{2} << 30);
    const std::string fits = folder + "/fits.jpg";
    std::ofstream(fits) << "\xFF\xD8 picture";
    struct Case {
        std::string path;
        bool read;
    } cases[] = {{fifo, false},
                 {"/dev/zero", false},
                 {sparse, false},
                 {folder, false},
                 {folder + "/missing.jpg", false},
                 {fits, true}};
    for (const Case& c : cases) {
        const linux_host::Picture_File file = linux_host::Read_Picture_File(c.path);
        EXPECT_EQ(file.read, c.read) << c.path;
        EXPECT_EQ(file.error.empty(), c.read) << c.path;
    }
    EXPECT_EQ(linux_host::Read_Picture_File(fits).bytes, "\xFF\xD8 picture");
}

// A fifo, /dev/zero and a 2 GiB file that does have the header each give a failure text; a file
// without the header and a missing file give none; every one of them yields a registry without the
// key.
TEST_F(ScratchFolder, RegistryFileIsReadOnlyWhenRegularWithItsHeaderAndBounded) {
    const std::string header = "WINE REGISTRY Version 2\n";
    const std::string fifo = folder + "/fifo.reg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = folder + "/sparse.reg";
    std::ofstream(sparse) << header;
    fs::resize_file(sparse, std::uintmax_t{2} << 30);
    const std::string headless = folder + "/headless.reg";
    std::ofstream(headless) << "x";
    fs::resize_file(headless, std::uintmax_t{2} << 30);
    const std::string real = folder + "/system.reg";
    // The key is written with Wine's doubled backslash, and the lookup below in lower case and
    // with a single backslash still finds it.
    std::ofstream(real) << header << "[Software\\\\Halvex] 1\n\"A\"=\"b\"\n";
    struct Case {
        std::string path;
        bool failure;  // a failed line is due
        std::size_t keys;
    } cases[] = {{fifo, true, 0},
                 {"/dev/zero", true, 0},
                 {sparse, true, 0},
                 {headless, false, 0},
                 {folder + "/missing.reg", false, 0}};
    for (const Case& c : cases) {
        std::string failure;
        const auto registry = linux_host::WineRegistry::load_file(c.path, failure);
        EXPECT_EQ(!failure.empty(), c.failure) << c.path << ": " << failure;
        EXPECT_EQ(registry.values_of("software\\halvex"), nullptr) << c.path;
    }
    std::string failure;
    const auto registry = linux_host::WineRegistry::load_file(real, failure);
    EXPECT_EQ(failure, "");
    ASSERT_NE(registry.values_of("software\\halvex"), nullptr);
}

// The current drive root is the root of the file system holding the current folder, so after
// moving into the scratch folder it is either "/" or a prefix of that folder's path.
TEST_F(ScratchFolder, RootRelativePathsResolveOnTheCurrentDrive) {
    const fs::path before = fs::current_path();
    fs::create_directories(folder + "/Lumar");
    std::ofstream(folder + "/Lumar/Btn11.jpg") << "x";
    // The working folder is restored right after the call, before any expectation can end the test
    // early.
    fs::current_path(folder);
    const std::string root = linux_host::Current_Drive_Root();
    fs::current_path(before);
    // /tmp may be its own file system or lie on the root one.
    EXPECT_TRUE(root == "/" || folder.rfind(root, 0) == 0) << root;

    // Backslashes become slashes; a name in other letter case resolves to the entry that exists,
    // and a final name that exists in no case is kept as given.
    EXPECT_EQ(linux_host::Native_Path(folder + "\\Lumar\\Btn11.jpg"), folder + "/Lumar/Btn11.jpg");
    // A name in other letter case is found as the medium's own system would.
    EXPECT_EQ(linux_host::Native_Path(folder + "\\LUMAR\\btn11.JPG"), folder + "/Lumar/Btn11.jpg");
    EXPECT_EQ(linux_host::Native_Path(folder + "\\Lumar\\Missing.jpg"), folder + "/Lumar/Missing.jpg");
}

}  // namespace
