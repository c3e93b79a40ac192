// The registry as the Linux program sees it in a real prefix folder: the
// file named by WINEPREFIX, and the 32-bit view of a 64-bit prefix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "detection/suite_detection.h"
#include "host/linux/linux_system.h"

namespace {

namespace fs = std::filesystem;

std::string Registry_Text(const std::string& arch, const std::string& software_path) {
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=" + arch + "\n\n[" +
           software_path +
           "\\\\Halvex\\\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}] 1700000000\n"
           "#time=1d9a1b2c3d4e5f6\n\"PRODUCTNAME\"=\"Halvex Web Guard\"\n\"PRODUCTVERSION\"=\"16.0.2\"\n";
}

TEST(LinuxRegistryView, ThirtyTwoBitViewOfThePrefix) {
    struct Case {
        const char* arch;
        const char* stored_under;
        bool found;
    } cases[] = {
        {"win32", "Software", true},
        {"win64", "Software\\\\Wow6432Node", true},  // where a 32-bit installer writes
        {"win64", "Software", false},                // the 64-bit view is not the launcher's
        {"win32", "Software\\\\Wow6432Node", false},
    };
    char pattern[] = "/tmp/launcher-prefix-XXXXXX";
    const std::string prefix = ::mkdtemp(pattern);
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    for (const Case& c : cases) {
        std::ofstream(prefix + "/system.reg") << Registry_Text(c.arch, c.stored_under);
        linux_host::LinuxSystem system;  // reads the file at its first open
        EXPECT_EQ(HWG2009_Detection(system), c.found) << c.arch << " " << c.stored_under;
    }
    fs::remove(prefix + "/system.reg");
    linux_host::LinuxSystem without_file;
    EXPECT_FALSE(HWG2009_Detection(without_file));
    ::unsetenv("WINEPREFIX");
    fs::remove_all(prefix);
}

}  // namespace
