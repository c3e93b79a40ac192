# Debian's cross compiler for 64-bit ARM Linux (g++-aarch64-linux-gnu), with
# the arm64 packages of a multiarch system (dpkg --add-architecture arm64):
# libraries and their pkg-config files under /usr/lib/aarch64-linux-gnu, the
# arch-specific headers under /usr/include/aarch64-linux-gnu, the C library
# of the cross compiler under /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config's wrapper that reads only the arm64 .pc files.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# Programs are the build machine's; libraries, headers and packages the
# target's: the cross C library, then the multiarch folders of the system
# (CMAKE_LIBRARY_ARCHITECTURE keeps find_library in their arm64 part).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Built programs run under qemu-user; the arm64 loader and C library come
# from the system's multiarch libc6:arm64 (/lib/ld-linux-aarch64.so.1).
find_program(LAUNCHER_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(LAUNCHER_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LAUNCHER_QEMU_AARCH64})
endif()
