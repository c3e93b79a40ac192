/*
 * Splits command lines the way Windows programs do, turns the single accepted form ("explorer"
 * with a web address) into an xdg-open command, and starts programs without a shell.
 * Spawn_Detached finds the program with Find_Program, forks twice so the started program is not
 * its child, and learns through a close-on-exec pipe whether execve failed.
 */
#include "host/linux/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "host/linux/process_hygiene.h"

namespace linux_host {

// Example: x\\\"y has three backslashes before the mark, so it gives one backslash and a literal
// mark, x\"y. In \\"a b" two backslashes give one backslash and open quoting, so the result is the
// single argument \a b.
std::vector<std::string> Split_Command_Line(const std::string& command_line) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool quoted = false;
    std::size_t i = 0;
    const std::size_t n = command_line.size();
    while (i < n) {
        const char c = command_line[i];
        // A run of blanks adds no empty arguments, because in_argument is already false after the
        // first blank.
        if (!quoted && (c == ' ' || c == '\t')) {
            if (in_argument) arguments.push_back(std::move(current));
            current.clear();
            in_argument = false;
            ++i;
            continue;
        }
        // This is set before quotes are handled, so a bare "" still yields one empty argument.
        in_argument = true;
        if (c == '\\') {
            std::size_t slashes = 0;
            while (i < n && command_line[i] == '\\') {
                ++slashes;
                ++i;
            }
            // With an even count the mark is left in place, and the next pass toggles quoting with
            // it.
            if (i < n && command_line[i] == '"') {
                current.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(slashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Inside quotes, "" gives one literal mark and quoting stays open.
            if (quoted && i + 1 < n && command_line[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // An unterminated quote still keeps the text gathered so far as the last argument.
    if (in_argument) arguments.push_back(std::move(current));
    return arguments;
}

namespace {

// The bytes are compared as unsigned char, so tolower never receives a negative value.
bool Iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool Is_Web_Address(const std::string& text) {
    const auto starts = [&](const char* scheme) {
        const std::string s(scheme);
        return text.size() > s.size() && Iequals(text.substr(0, s.size()), s);
    };
    // The address is handed on as one argument; one that could pass for an
    // option of the opener is refused.
    return (starts("http://") || starts("https://")) && text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::vector<std::string> Native_Command(const std::vector<std::string>& arguments) {
    // Exactly the program and one address are accepted; extra arguments refuse the whole command.
    if (arguments.size() != 2) return {};
    const bool explorer = Iequals(arguments[0], "explorer") || Iequals(arguments[0], "explorer.exe");
    if (!explorer || !Is_Web_Address(arguments[1])) return {};
    return {"xdg-open", arguments[1]};
}

std::string Find_Program(const std::string& name, const char* path_variable) {
    if (name.empty()) return {};
    // A name that holds a slash but does not start with one is relative and is refused.
    if (name.find('/') != std::string::npos) return name[0] == '/' ? name : std::string();
    // execvp's search path when PATH is unset.
    const std::string path = path_variable != nullptr ? path_variable : "/bin:/usr/bin";
    std::size_t start = 0;
    // `<=` lets a trailing empty entry, as in "/bin:", be visited: start equals the size there,
    // the folder is empty, and it is skipped.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry names the current folder, which is the medium.
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        // stat follows links, and S_ISREG excludes directories that happen to be executable.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool Spawn_Detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    const std::string program = Find_Program(argv[0], std::getenv("PATH"));
    if (program.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The arrays are built before fork, so the child only has to call execve on prepared data.
    const std::vector<std::string> environment = Child_Environment();
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it.
    int report[2];
    // O_CLOEXEC closes the write end in the grandchild when execve succeeds. The parent's read
    // then sees end of file.
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    // The child starts a new session, forks the grandchild and exits at once. Once the parent has
    // reaped it, no zombie remains, and the grandchild is reparented.
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // Not the medium: a current folder there keeps it busy while the page is open.
            int error = ::chdir("/") == 0 ? 0 : errno;
            if (error == 0) {
                Reset_Signals_For_Exec();
                ::execve(program.c_str(), args.data(), envp.data());
                error = errno;
            }
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    // The read returns 0 at end of file when exec succeeded, and sizeof error when the grandchild
    // reported a failure.
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // Success needs a clean exit of the child and an empty report; a failed read, with got at -1,
    // also counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace linux_host
