// A program that does nothing, linked as the launcher is (glibc 2.17
// stand-ins, libstdc++ linked in): it needs the same glibc libraries at load
// time (libdl for dlopen, libpthread for threads; no libm, which the launcher
// does without), which is what a program loadable on glibc 2.17 pays before
// main. The benchmark compares the silenced launcher with it as well as with
// `true`.
#include <dlfcn.h>
#include <pthread.h>

namespace {
void* Nothing(void*) { return nullptr; }
}  // namespace

int main(int argc, char** argv) {
    // Never taken: only makes the two libraries needed, as in the launcher.
    if (argc > 1000) {
        pthread_t thread;
        pthread_create(&thread, nullptr, Nothing, nullptr);
        return dlopen(argv[0], RTLD_LAZY) != nullptr;
    }
    return 0;
}
