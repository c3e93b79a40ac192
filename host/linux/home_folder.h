// The user's home folder as Wine finds it.
#pragma once

#include <string>

namespace linux_host {

// $HOME when it is set, else the home folder of the password database's
// entry for the real user id; empty when neither is known.
std::string Home_Folder();

}  // namespace linux_host
