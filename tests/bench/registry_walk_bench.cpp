// Walks keys of 100, 1,000 and 10,000 values with the registry value reader,
// over the in-memory system and over Wine's registry file parsed from a
// generated text, and prints the time per value at each size. A walk is
// linear when the per-value time at 10,000 values is about that at 100.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "detection/registry_reader.h"
#include "fakes/fake_system.h"
#include "host/linux/registry/wine_registry.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Bench";
constexpr std::size_t kValuesPerSize = 300000;  // values walked per measurement
constexpr std::size_t kSizes[] = {100, 1000, 10000};

// A System whose registry is a parsed Wine file; nothing else is used here.
class WineFileSystem : public fakes::FakeSystem {
public:
    explicit WineFileSystem(linux_host::WineRegistry registry) : registry_(std::move(registry)) {}
    std::int32_t RegOpenKeyA(host::RegKey root, const char* sub_key, host::RegKey* result) override {
        return registry_.open(root, sub_key, result);
    }
    std::int32_t RegEnumValueA(host::RegKey key, std::uint32_t index, char* name,
                               std::uint32_t* name_capacity, std::int32_t* type,
                               std::uint8_t* data, std::uint32_t* data_size) override {
        return registry_.enum_value(key, index, name, name_capacity, type, data, data_size);
    }
    std::int32_t RegCloseKey(host::RegKey key) override { return registry_.close(key); }

private:
    linux_host::WineRegistry registry_;
};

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
        for (std::int32_t index = 0;
             Module1::Enum_Reg_Value(system, key, index, name, data, type, text); ++index) {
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
        WineFileSystem system(linux_host::WineRegistry::parse(text));
        wine_times.push_back(Walk_Time(system, size, nullptr));
    }
    Report("Wine registry file", wine_times);
    return 0;
}
