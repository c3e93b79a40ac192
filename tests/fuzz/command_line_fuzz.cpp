// Fuzzes the splitting of command lines as Windows programs split theirs and
// the choice of what the launcher really starts. Splitting must survive any
// bytes; quoting the arguments it gives back the way Windows programs expect
// and splitting again must give the same arguments; the only command ever
// made is xdg-open with one web address that cannot pass for an option.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/linux/command_line.h"

namespace {

// A broken promise is reported with its line, then ends the run as a crash.
void Fail(const char* condition, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, condition);
    std::abort();
}
#define Require(condition) ((condition) ? void() : Fail(#condition, __LINE__))

// One argument quoted for the Windows rules: backslashes double before a
// quotation mark (escaped) and before the closing mark.
std::string Quote(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t slashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            quoted.append(2 * slashes + 1, '\\');
        } else {
            quoted.append(slashes, '\\');
        }
        slashes = 0;
        quoted += c;
    }
    quoted.append(2 * slashes, '\\');
    quoted += '"';
    return quoted;
}

bool Starts_With_Web_Scheme(const std::string& text) {
    auto lower = [&](std::size_t n) {
        std::string head = text.substr(0, n);
        for (char& c : head)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return head;
    };
    return (text.size() > 7 && lower(7) == "http://") || (text.size() > 8 && lower(8) == "https://");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(bytes), size);
    const std::vector<std::string> arguments = linux_host::Split_Command_Line(line);

    std::string again;
    for (const std::string& argument : arguments) {
        if (!again.empty()) again += ' ';
        again += Quote(argument);
    }
    Require(linux_host::Split_Command_Line(again) == arguments);

    const std::vector<std::string> native = linux_host::Native_Command(arguments);
    if (!native.empty()) {
        Require(native.size() == 2 && native[0] == "xdg-open");
        Require(arguments.size() == 2 && native[1] == arguments[1]);
        Require(Starts_With_Web_Scheme(native[1]));
        Require(native[1].find_first_of("\r\n") == std::string::npos);
        Require(native[1][0] != '-');
    }
    return 0;
}
