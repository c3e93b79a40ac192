// The operating-system services the launcher calls, one method per Windows
// function, with the inputs, buffers and result codes the program relies on.
//
// The core (launcher/, detection/) talks to the operating system only through
// this class, so it compiles without any platform header and runs against the
// in-memory fake in tests. host/win32 forwards each method to the real
// kernel32/advapi32/winmm function; host/linux provides the same contract
// over POSIX and Wine's registry file.
#pragma once

#include <cstdint>

namespace host {

// A registry key handle as the 32-bit program sees it.
using RegKey = std::uint32_t;

// Predefined root key; the value is the one Windows gives HKEY_LOCAL_MACHINE.
inline constexpr RegKey kHkeyLocalMachine = 0x80000002u;

// Result codes of the registry functions (the Windows error numbers).
inline constexpr std::int32_t kErrorSuccess = 0;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorInvalidHandle = 6;
inline constexpr std::int32_t kErrorMoreData = 234;
inline constexpr std::int32_t kErrorNoMoreItems = 259;

// Registry type codes.
inline constexpr std::int32_t kRegNone = 0;
inline constexpr std::int32_t kRegSz = 1;
inline constexpr std::int32_t kRegExpandSz = 2;
inline constexpr std::int32_t kRegBinary = 3;
inline constexpr std::int32_t kRegDword = 4;
inline constexpr std::int32_t kRegDwordBigEndian = 5;
inline constexpr std::int32_t kRegLink = 6;
inline constexpr std::int32_t kRegMultiSz = 7;

// What FindFirstFileA answers when nothing of that name exists.
inline constexpr std::intptr_t kInvalidHandleValue = -1;

// sndPlaySoundA flags.
inline constexpr std::uint32_t kSndSync = 0;
inline constexpr std::uint32_t kSndAsync = 1;

class System {
public:
    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    virtual ~System() = default;

    // kernel32 -----------------------------------------------------------

    // Writes the temporary folder's path, ending in the folder separator, and
    // a NUL into `buffer` and returns its length without the NUL. When the
    // path and its NUL do not fit in `length` bytes, the buffer is left
    // untouched and the size needed (NUL included) is returned.
    virtual std::uint32_t GetTempPathA(std::uint32_t length, char* buffer) = 0;

    // kInvalidHandleValue when no file or folder of that name exists; any
    // other value when one does. The program never closes or reads it.
    virtual std::intptr_t FindFirstFileA(const char* path) = 0;

    // Nonzero when the file was deleted.
    virtual std::int32_t DeleteFileA(const char* path) = 0;

    // The system's default locale identifier (1041 for Japanese, ...).
    virtual std::int32_t GetSystemDefaultLCID() = 0;

    // Copies `source` up to its first NUL into `destination`, replacing each
    // %NAME% by that environment variable's value (unknown names stay as
    // written). Returns the bytes stored, closing NUL included; when they do
    // not fit in `size`, returns the size needed and the buffer's content is
    // undefined; 0 on failure.
    virtual std::uint32_t ExpandEnvironmentStringsA(const char* source, char* destination,
                                                    std::uint32_t size) = 0;

    // advapi32 -----------------------------------------------------------

    // kErrorSuccess and an open key in *result, or any other code and nothing
    // to close.
    virtual std::int32_t RegOpenKeyA(RegKey root, const char* sub_key, RegKey* result) = 0;

    // Reads the value at `index` of an open key. `name_capacity` and
    // `data_size` are in/out byte counts, as in Windows: on return
    // *name_capacity holds the name's length without its NUL and *data_size
    // the data's size. A name or data too large for its buffer answers
    // kErrorMoreData (with *data_size set to the size needed when only the data
    // was too large); past the last value kErrorNoMoreItems.
    virtual std::int32_t RegEnumValueA(RegKey key, std::uint32_t index, char* name,
                                       std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                                       std::uint32_t* data_size) = 0;

    virtual std::int32_t RegCloseKey(RegKey key) = 0;

    // winmm --------------------------------------------------------------

    // Plays a .WAV file; kSndAsync returns at once, kSndSync when it ended.
    virtual std::int32_t sndPlaySoundA(const char* path, std::uint32_t flags) = 0;
};

}  // namespace host
