// Walks keys of 100, 1,000 and 10,000 values with the registry value reader,
// over the in-memory system and over Wine's registry file parsed from a
// generated text, and prints the time per value at each size. A walk is
// linear when the per-value time at 10,000 values is about that at 100.
//
// Then the launcher's own use of a prefix: a generated system.reg of a real
// prefix's size (about 1.6 MB, 8,700 keys) is loaded and the launcher's two
// keys are opened and walked. Its baseline is reading the file into memory,
// which no reader can beat; the same load with every key's values read shows
// what reading the whole file costs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "detection/registry_reader.h"
#include "fakes/wine_file_system.h"
#include "host/linux/registry/wine_registry.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Bench";
constexpr std::size_t kValuesPerSize = 300000;  // values walked per measurement
constexpr std::size_t kSizes[] = {100, 1000, 10000};

std::string Name(std::size_t i) { return "Value" + std::to_string(100000 + i); }

// Nanoseconds per value of walking the whole key, as the detection rules do.
double Walk_Time(host::System& system, std::size_t values, fakes::FakeSystem* recorder) {
    const std::size_t rounds = std::max<std::size_t>(1, kValuesPerSize / values);
    std::size_t read = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t round = 0; round < rounds; ++round) {
        host::RegKey key = 0;
        system.RegOpenKeyA(host::kHkeyLocalMachine, kKey, &key);
        std::string name, text;
        std::vector<std::uint8_t> data;
        std::int32_t type = 0;
        for (std::int32_t index = 0; Module1::Enum_Reg_Value(system, key, index, name, data, type, text);
             ++index) {
            ++read;
        }
        system.RegCloseKey(key);
        if (recorder != nullptr) recorder->reg_calls.clear();
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    if (read != rounds * values) std::fprintf(stderr, "walk read %zu of %zu values\n", read, rounds * values);
    return elapsed.count() / static_cast<double>(read);
}

void Report(const char* what, const std::vector<double>& per_value) {
    std::printf("%-22s", what);
    for (double ns : per_value) std::printf(" %12.1f", ns);
    std::printf("   ratio 10000/100: %.2f\n", per_value.back() / per_value.front());
}

// A system.reg shaped like a fresh prefix's: keys with their #time lines,
// default and named strings, dwords and hex values (long ones on "\\"
// continuation lines), about `bytes` long. The launcher's two keys are
// among them, where they sort. `paths` gets every key's path.
std::string Prefix_File(std::size_t bytes, std::vector<std::string>& paths) {
    std::mt19937 random(20240611);
    const char* const kRoots[] = {"Software\\\\Classes\\\\CLSID", "Software\\\\Classes\\\\Interface",
                                  "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion",
                                  "System\\\\CurrentControlSet\\\\Services"};
    const char* const kLeaves[] = {"InprocServer32", "ProxyStubClsid32", "TypeLib", "Parameters"};
    auto hex = [&](std::size_t digits) {
        std::string text;
        for (std::size_t i = 0; i < digits; ++i) text += "0123456789abcdef"[random() % 16];
        return text;
    };
    std::string text =
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
        "#arch=win32\n\n";
    auto add_key = [&](const std::string& path) {
        text += "[" + path + "] 1797122135\n#time=1dd8a99" + hex(9) + "\n";
        std::string single;  // the path with Wine's doubled backslashes made single
        for (std::size_t i = 0; i < path.size(); ++i) {
            single += path[i];
            if (path[i] == '\\') ++i;
        }
        paths.push_back(single);
    };
    std::size_t key = 0;
    bool halvex = false, orvanta = false;
    while (text.size() < bytes) {
        if (!halvex && text.size() > bytes * 2 / 5) {
            add_key("Software\\\\Halvex\\\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}");
            text +=
                "\"PRODUCTNAME\"=\"Halvex Web Guard\"\n\"PRODUCTVERSION\"=\"16.0.2\"\n"
                "\"InstallDir\"=\"C:\\\\Program Files\\\\Halvex\"\n\n";
            halvex = true;
        }
        if (!orvanta && text.size() > bytes * 3 / 5) {
            add_key("Software\\\\Orvanta\\\\HWGOEM");
            text += "\"version\"=\"15.0\"\n\"oem\"=dword:00000001\n\n";
            orvanta = true;
        }
        std::string base = kRoots[(key / 64) % std::size(kRoots)];
        for (std::size_t digits : {8, 4, 4, 4, 12}) {
            base += digits == 8 ? "\\\\{" : "-";
            base += hex(digits);
        }
        base += '}';
        add_key(base);
        if (random() % 5 != 0) text += "@=\"Component " + std::to_string(key) + "\"\n";
        if (random() % 2 == 0) text += "\"ThreadingModel\"=\"Both\"\n";
        if (random() % 7 == 0) text += "\"Flags\"=dword:" + hex(8) + "\n";
        if (random() % 5 == 0) {
            text += "\"FilterData\"=hex:";
            // A quarter on more lines, about 4 on average, as in a fresh prefix.
            const std::size_t count = random() % 4 == 0 ? 26 + random() % 200 : 1 + random() % 24;
            for (std::size_t i = 0; i < count; ++i) {
                text += hex(2);
                if (i + 1 < count) text += ',';
                if (i % 25 == 24 && i + 1 < count) text += "\\\n  ";
            }
            text += '\n';
        }
        text += '\n';
        if (random() % 3 == 0) {
            add_key(base + "\\\\" + kLeaves[random() % std::size(kLeaves)]);
            text += "@=\"C:\\\\windows\\\\system32\\\\" + hex(6) + ".dll\"\n\n";
        }
        ++key;
    }
    return text;
}

// The median of `runs` timings of `work`, in milliseconds.
template <typename Work>
double Median_Ms(int runs, Work work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The launcher's start over a prefix of real size: load, open and walk its two keys.
void Measure_Prefix_Load() {
    std::vector<std::string> paths;
    const std::string text = Prefix_File(1600 * 1024, paths);
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("registry_walk_bench_" + std::to_string(::getpid()) + ".reg");
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return;
        }
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    std::printf("\nprefix system.reg: %zu bytes, %zu keys (median of 41 runs)\n", text.size(), paths.size());

    std::size_t sink = 0;
    const double floor_ms = Median_Ms(41, [&] {  // the file into memory, nothing else
        std::FILE* in = std::fopen(file.c_str(), "rb");
        std::string content(std::filesystem::file_size(file), '\0');
        sink = std::fread(content.data(), 1, content.size(), in);
        std::fclose(in);
    });
    const char* const kLauncherKeys[] = {"SOFTWARE\\Halvex\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}",
                                         "SOFTWARE\\Orvanta\\HWGOEM"};
    std::size_t walked = 0;
    const double launcher_ms = Median_Ms(41, [&] {
        fakes::WineFileSystem system(linux_host::WineRegistry::load_file(file.string()));
        walked = 0;
        for (const char* path : kLauncherKeys) {
            host::RegKey key = 0;
            if (system.RegOpenKeyA(host::kHkeyLocalMachine, path, &key) != host::kErrorSuccess) continue;
            std::string name, data_text;
            std::vector<std::uint8_t> data;
            std::int32_t type = 0;
            for (std::int32_t index = 0;
                 Module1::Enum_Reg_Value(system, key, index, name, data, type, data_text); ++index) {
                ++walked;
            }
            system.RegCloseKey(key);
        }
    });
    std::size_t every = 0;
    const double every_ms = Median_Ms(41, [&] {
        const linux_host::WineRegistry registry = linux_host::WineRegistry::load_file(file.string());
        every = 0;
        for (const std::string& path : paths) {
            const auto* values = registry.values_of(path);
            every += values == nullptr ? 0 : values->size();
        }
    });
    std::filesystem::remove(file);
    if (walked != 5) std::fprintf(stderr, "walked %zu of the launcher's 5 values\n", walked);
    if (sink != text.size()) std::fprintf(stderr, "read %zu of %zu bytes\n", sink, text.size());

    std::printf("%-40s %9.3f ms\n", "read the file (baseline)", floor_ms);
    std::printf("%-40s %9.3f ms   ratio to baseline: %.2f\n", "load, open and walk the two keys", launcher_ms,
                launcher_ms / floor_ms);
    std::printf("%-40s %9.3f ms   ratio to baseline: %.2f  (%zu values)\n",
                "load and read every key's values", every_ms, every_ms / floor_ms, every);
}

}  // namespace

int main() {
    std::printf("%-22s %12s %12s %12s   (ns per value)\n", "registry", "100", "1000", "10000");

    std::vector<double> fake_times;
    for (std::size_t size : kSizes) {
        fakes::FakeSystem system;
        for (std::size_t i = 0; i < size; ++i) {
            if (i % 2 == 0) {
                system.add_string(kKey, Name(i), "Halvex Web Guard " + std::to_string(i));
            } else {
                system.add_dword(kKey, Name(i), static_cast<std::uint32_t>(i));
            }
        }
        fake_times.push_back(Walk_Time(system, size, &system));
    }
    Report("in-memory fake", fake_times);

    std::vector<double> wine_times;
    for (std::size_t size : kSizes) {
        std::string text = "WINE REGISTRY Version 2\n\n[Software\\\\Bench] 1700000000\n";
        for (std::size_t i = 0; i < size; ++i) {
            text += '"';
            text += Name(i);
            if (i % 2 == 0) {
                text += "\"=\"Halvex Web Guard ";
                text += std::to_string(i);
                text += "\"\n";
            } else {
                text += "\"=dword:0000002a\n";
            }
        }
        fakes::WineFileSystem system(linux_host::WineRegistry::parse(text));
        wine_times.push_back(Walk_Time(system, size, nullptr));
    }
    Report("Wine registry file", wine_times);

    Measure_Prefix_Load();
    return 0;
}
