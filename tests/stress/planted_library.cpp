// A library planted where the launcher must never load it from: when loaded,
// it leaves the file PLANTED_TRACE names (else "planted-library-ran" in the
// current folder) and does nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void Planted() {
    const char* trace = std::getenv("PLANTED_TRACE");
    const int fd = ::open(trace != nullptr && *trace != '\0' ? trace : "planted-library-ran",
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

}  // namespace
