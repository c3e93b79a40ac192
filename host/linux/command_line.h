// Command lines as Windows programs receive them, and starting them here.
#pragma once

#include <string>
#include <vector>

namespace linux_host {

// Splits a command line the way Windows programs split theirs: blanks and
// tabs separate arguments outside quotation marks; 2n backslashes before a
// quotation mark give n backslashes and the mark opens or closes quoting,
// 2n+1 give n backslashes and a literal mark; "" inside quotes is a literal
// mark; other backslashes are literal.
std::vector<std::string> Split_Command_Line(const std::string& command_line);

// What the launcher really starts for a command line: "explorer" with a web
// address becomes xdg-open with that address; anything else is refused
// (empty result), since no other program is ever named.
std::vector<std::string> Native_Command(const std::vector<std::string>& arguments);

// Where a program named without a folder is found along `path_variable`
// (PATH; execvp's "/bin:/usr/bin" when null): the first entry holding an
// executable regular file of that name, skipping empty and relative entries,
// which would name the current folder. An absolute name is itself; empty
// when nothing is found.
std::string Find_Program(const std::string& name, const char* path_variable);

// Starts the program without a shell and without waiting, found along PATH
// as Find_Program does, in the folder "/", with default signal dispositions
// and the environment of Child_Environment; the started program is
// reparented at once, so no zombie is left. False when it could not be
// started.
bool Spawn_Detached(const std::vector<std::string>& argv);

}  // namespace linux_host
