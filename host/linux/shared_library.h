// Opening a system library at run time and binding its functions by name,
// for the libraries a silenced start must not pay for (SDL, ATK).
#pragma once

#include <dlfcn.h>

#include <string>

namespace linux_host {

// The library, or nullptr with dlerror's reason in `error`.
inline void* Open_Library(const char* soname, std::string& error) {
    void* handle = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) error = ::dlerror();
    return handle;
}

// Binds `function` (declared with the header's real signature) to the
// library's symbol of that name; false, with `error` naming it, when missing.
template <typename Function>
bool Bind_Function(void* library, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function != nullptr) return true;
    error = std::string("missing ") + name;
    return false;
}

}  // namespace linux_host
