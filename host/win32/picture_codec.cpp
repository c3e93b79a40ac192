#include "host/win32/picture_codec.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>

#include <cstring>
#include <vector>

#include "host/win32/system_library.h"

namespace win32_host {

namespace {

// The few GDI+ flat-API types this file needs, as gdiplus.dll defines them.
using GpStatus = int;
constexpr GpStatus kOk = 0;
constexpr int kPixelFormat32bppARGB = 0x0026200A;
constexpr unsigned kImageLockModeRead = 1;

struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = TRUE;  // the system's own codecs only
};

struct GpRect {
    INT X, Y, Width, Height;
};

struct BitmapData {
    UINT Width;
    UINT Height;
    INT Stride;
    INT PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

using StartupFn = GpStatus(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
using FromFileFn = GpStatus(WINAPI*)(const WCHAR*, void**);
using FromStreamFn = GpStatus(WINAPI*)(IStream*, void**);
using SizeFn = GpStatus(WINAPI*)(void*, UINT*);
using LockFn = GpStatus(WINAPI*)(void*, const GpRect*, UINT, INT, BitmapData*);
using UnlockFn = GpStatus(WINAPI*)(void*, BitmapData*);
using DisposeFn = GpStatus(WINAPI*)(void*);
using MemStreamFn = IStream*(WINAPI*)(const BYTE*, UINT);

template <typename Fn>
bool resolve(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
}

std::wstring widen(const std::string& ansi) {
    if (ansi.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    return wide;
}

std::string status_text(GpStatus status) {
    return "GDI+ status " + std::to_string(status);
}

}  // namespace

struct PictureCodec::Api {
    HMODULE gdiplus = nullptr;
    HMODULE shlwapi = nullptr;
    ULONG_PTR token = 0;
    StartupFn startup = nullptr;
    ShutdownFn shutdown = nullptr;
    FromFileFn from_file = nullptr;
    FromStreamFn from_stream = nullptr;
    SizeFn width = nullptr;
    SizeFn height = nullptr;
    LockFn lock = nullptr;
    UnlockFn unlock = nullptr;
    DisposeFn dispose = nullptr;
    MemStreamFn mem_stream = nullptr;
};

PictureCodec::~PictureCodec() {
    if (api_ == nullptr) return;
    if (api_->token != 0) api_->shutdown(api_->token);
    delete api_;
}

bool PictureCodec::start(std::string& error) {
    if (tried_) {
        error = start_error_;
        return api_ != nullptr;
    }
    tried_ = true;
    auto* api = new Api;
    api->gdiplus = static_cast<HMODULE>(load_system_library(L"gdiplus.dll"));
    api->shlwapi = static_cast<HMODULE>(load_system_library(L"shlwapi.dll"));
    bool ok = api->gdiplus != nullptr && api->shlwapi != nullptr;
    if (!ok) {
        start_error_ = "gdiplus.dll or shlwapi.dll missing from the system folder";
    } else {
        ok = resolve(api->gdiplus, "GdiplusStartup", api->startup) &&
             resolve(api->gdiplus, "GdiplusShutdown", api->shutdown) &&
             resolve(api->gdiplus, "GdipCreateBitmapFromFile", api->from_file) &&
             resolve(api->gdiplus, "GdipCreateBitmapFromStream", api->from_stream) &&
             resolve(api->gdiplus, "GdipGetImageWidth", api->width) &&
             resolve(api->gdiplus, "GdipGetImageHeight", api->height) &&
             resolve(api->gdiplus, "GdipBitmapLockBits", api->lock) &&
             resolve(api->gdiplus, "GdipBitmapUnlockBits", api->unlock) &&
             resolve(api->gdiplus, "GdipDisposeImage", api->dispose);
        // SHCreateMemStream is exported by name since Vista and as ordinal 12
        // on every version.
        if (ok && !resolve(api->shlwapi, "SHCreateMemStream", api->mem_stream))
            ok = resolve(api->shlwapi, MAKEINTRESOURCEA(12), api->mem_stream);
        if (!ok) start_error_ = "GDI+ entry points missing";
    }
    if (ok) {
        const GdiplusStartupInput input;
        const GpStatus status = api->startup(&api->token, &input, nullptr);
        if (status != kOk) {
            api->token = 0;
            start_error_ = "GdiplusStartup failed: " + status_text(status);
            ok = false;
        }
    }
    if (!ok) {
        delete api;
        error = start_error_;
        return false;
    }
    api_ = api;
    return true;
}

bool PictureCodec::decode_bitmap(void* bitmap, host::Picture& picture, std::string& error) {
    UINT width = 0;
    UINT height = 0;
    GpStatus status = api_->width(bitmap, &width);
    if (status == kOk) status = api_->height(bitmap, &height);
    if (status != kOk || width == 0 || height == 0 || width > 16384 || height > 16384) {
        error = status != kOk ? status_text(status) : "unusable picture size";
        return false;
    }
    const GpRect rect{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    BitmapData data{};
    status = api_->lock(bitmap, &rect, kImageLockModeRead, kPixelFormat32bppARGB, &data);
    if (status != kOk) {
        error = "cannot read pixels: " + status_text(status);
        return false;
    }
    // 32bpp ARGB in memory is one little-endian 0xAARRGGBB word per pixel,
    // exactly host::Picture's layout; rows may run bottom-up (negative stride).
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) * height);
    for (UINT y = 0; y < height; ++y) {
        const auto* row = static_cast<const unsigned char*>(data.Scan0) +
                          static_cast<std::ptrdiff_t>(y) * data.Stride;
        std::memcpy(argb.data() + static_cast<std::size_t>(y) * width, row,
                    static_cast<std::size_t>(width) * 4);
    }
    api_->unlock(bitmap, &data);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.argb = std::move(argb);
    return true;
}

bool PictureCodec::decode_file(const std::string& ansi_path, host::Picture& picture,
                               std::string& error) {
    if (!start(error)) return false;
    // A path beginning with a backslash is handed over as it is: the system
    // resolves it against the root of the current drive.
    const std::wstring path = widen(ansi_path);
    void* bitmap = nullptr;
    const GpStatus status = api_->from_file(path.c_str(), &bitmap);
    if (status != kOk || bitmap == nullptr) {
        error = status_text(status);
        return false;
    }
    const bool ok = decode_bitmap(bitmap, picture, error);
    api_->dispose(bitmap);  // releases the file
    return ok;
}

bool PictureCodec::decode_memory(const void* bytes, std::size_t size, host::Picture& picture,
                                 std::string& error) {
    if (!start(error)) return false;
    IStream* stream = api_->mem_stream(static_cast<const BYTE*>(bytes), static_cast<UINT>(size));
    if (stream == nullptr) {
        error = "cannot make a memory stream";
        return false;
    }
    void* bitmap = nullptr;
    const GpStatus status = api_->from_stream(stream, &bitmap);
    bool ok = false;
    if (status != kOk || bitmap == nullptr) {
        error = status_text(status);
    } else {
        ok = decode_bitmap(bitmap, picture, error);
        api_->dispose(bitmap);
    }
    stream->Release();
    return ok;
}

}  // namespace win32_host
