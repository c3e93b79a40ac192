#include "host/win32/picture_codec.h"

#include "host/win32/windows_api.h"
#include <ocidl.h>
#include <olectl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/engine/picture_limits.h"
#include "host/win32/runtime_functions.h"

namespace win32_host {

namespace {

using CoInitializeFn = HRESULT(WINAPI*)(void*);
using CoUninitializeFn = void(WINAPI*)();
using CreateStreamOnHGlobalFn = HRESULT(WINAPI*)(HGLOBAL, BOOL, IStream**);
using OleLoadPictureFn = HRESULT(WINAPI*)(IStream*, LONG, BOOL, REFIID, void**);

// {7BF80980-BF32-101A-8BBB-00AA00300CAB}, defined here so that no import
// library of GUIDs is linked.
constexpr IID kIidIPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

std::string hresult_text(HRESULT result) {
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

template <typename T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p != nullptr) p->Release();
    }
};

// A 32-bit top-down DIB section selected into a memory DC, for the picture
// to draw itself into.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        if (dc_ == nullptr) return;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (bitmap_ != nullptr) old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        if (old_ != nullptr) SelectObject(dc_, old_);
        if (bitmap_ != nullptr) DeleteObject(bitmap_);
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ready() const { return old_ != nullptr && bits_ != nullptr; }
    HDC dc() const { return dc_; }
    std::size_t pixels() const { return static_cast<std::size_t>(width_) * height_; }
    void fill(unsigned char byte) {
        GdiFlush();
        std::memset(bits_, byte, pixels() * 4);
    }
    const std::uint32_t* bits() {
        GdiFlush();  // GDI may still be drawing into the section
        return static_cast<const std::uint32_t*>(bits_);
    }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

// The picture drawn at its own size over black and again over white: a pixel
// that comes out the same both times is opaque with that colour, one that
// follows the background is transparent. GIF transparency is all or nothing
// and the picture is drawn one to one, so this is exact. A JPEG has no
// transparency: it is drawn once, every pixel opaque.
bool draw_pixels(IPicture& loaded, bool may_be_transparent, int width, int height, host::Picture& picture,
                 std::string& error) {
    OLE_XSIZE_HIMETRIC himetric_width = 0;
    OLE_YSIZE_HIMETRIC himetric_height = 0;
    if (FAILED(loaded.get_Width(&himetric_width)) || FAILED(loaded.get_Height(&himetric_height))) {
        error = "the picture has no extent";
        return false;
    }
    Canvas canvas(width, height);
    if (!canvas.ready()) {
        error = "cannot make a drawing surface";
        return false;
    }
    const auto render_over = [&](unsigned char background) {
        canvas.fill(background);
        // The source rectangle runs bottom-up in HIMETRIC, as IPicture wants.
        const HRESULT drawn = loaded.Render(canvas.dc(), 0, 0, width, height, 0, himetric_height,
                                            himetric_width, -himetric_height, nullptr);
        if (FAILED(drawn)) error = "the picture does not draw: " + hresult_text(drawn);
        return SUCCEEDED(drawn);
    };
    constexpr unsigned char kBlack = 0x00;
    constexpr unsigned char kWhite = 0xFF;
    if (!render_over(kBlack)) return false;
    const std::uint32_t* over_black = canvas.bits();
    std::vector<std::uint32_t> argb(over_black, over_black + canvas.pixels());
    if (may_be_transparent) {
        if (!render_over(kWhite)) return false;
        const std::uint32_t* over_white = canvas.bits();
        for (std::size_t i = 0; i < argb.size(); ++i) {
            const std::uint32_t black = argb[i] & 0x00FFFFFFu;
            const std::uint32_t white = over_white[i] & 0x00FFFFFFu;
            argb[i] = black == white ? (0xFF000000u | black) : 0u;
        }
    } else {
        for (std::uint32_t& pixel : argb) pixel = 0xFF000000u | (pixel & 0x00FFFFFFu);
    }
    picture.width = width;
    picture.height = height;
    picture.argb = std::move(argb);
    return true;
}

}  // namespace

PictureCodec::~PictureCodec() {
    if (!uninitialize_) return;
    if (auto uninitialize = runtime_function_as<CoUninitializeFn>(RuntimeFunction::CoUninitialize))
        uninitialize();
}

bool PictureCodec::start(std::string& error) {
    if (!tried_) {
        tried_ = true;
        auto initialize = runtime_function_as<CoInitializeFn>(RuntimeFunction::CoInitialize);
        if (initialize == nullptr || runtime_function(RuntimeFunction::CreateStreamOnHGlobal) == nullptr ||
            runtime_function(RuntimeFunction::OleLoadPicture) == nullptr) {
            start_error_ = "ole32.dll or oleaut32.dll missing from the system folder";
        } else {
            // The loader may hand the decoding to COM objects of the system
            // (Wine's does): the window's thread joins a single-threaded
            // apartment. Already joined in another mode is as good.
            const HRESULT joined = initialize(nullptr);
            uninitialize_ = SUCCEEDED(joined);
            started_ = SUCCEEDED(joined) || joined == RPC_E_CHANGED_MODE;
            if (!started_) start_error_ = "CoInitialize failed: " + hresult_text(joined);
        }
    }
    if (!started_) error = start_error_;
    return started_;
}

bool PictureCodec::decode_memory(const void* bytes, std::size_t size, host::Picture& picture,
                                 std::string& error) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    int width = 0;
    int height = 0;
    if (!host::Picture_Size_From_Header(data, size, width, height)) {
        error = "not a JPEG, GIF or PNG picture";
        return false;
    }
    host::PictureKind kind = host::PictureKind::None;
    if (!host::Picture_Within_Limits(data, size, kind)) {
        error = "the picture is too large (" + std::to_string(width) + "x" + std::to_string(height) + ", " +
                std::to_string(size) + " bytes)";
        return false;
    }
    if (!start(error)) return false;

    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    void* copy = memory != nullptr ? GlobalLock(memory) : nullptr;
    if (copy == nullptr) {
        if (memory != nullptr) GlobalFree(memory);
        error = "out of memory";
        return false;
    }
    std::memcpy(copy, bytes, size);
    GlobalUnlock(memory);
    Released<IStream> stream;
    // The stream owns the memory from here on and frees it with itself.
    const HRESULT made = runtime_function_as<CreateStreamOnHGlobalFn>(RuntimeFunction::CreateStreamOnHGlobal)(
        memory, TRUE, &stream.p);
    if (FAILED(made)) {
        GlobalFree(memory);
        error = "cannot make a memory stream: " + hresult_text(made);
        return false;
    }
    Released<IPicture> loaded;
    const HRESULT read = runtime_function_as<OleLoadPictureFn>(RuntimeFunction::OleLoadPicture)(
        stream.p, static_cast<LONG>(size), FALSE, kIidIPicture, reinterpret_cast<void**>(&loaded.p));
    if (FAILED(read) || loaded.p == nullptr) {
        error = "OleLoadPicture failed: " + hresult_text(read);
        return false;
    }
    // The decoder's own size wins over the header's, but is held to the
    // same limit.
    SHORT type = PICTYPE_UNINITIALIZED;
    OLE_HANDLE handle = 0;
    BITMAP bitmap{};
    if (FAILED(loaded.p->get_Type(&type)) || type != PICTYPE_BITMAP ||
        FAILED(loaded.p->get_Handle(&handle)) ||
        GetObjectA(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle)), sizeof bitmap, &bitmap) == 0 ||
        bitmap.bmWidth <= 0 || bitmap.bmHeight <= 0) {
        error = "the picture is not a bitmap";
        return false;
    }
    if (static_cast<std::uint64_t>(bitmap.bmWidth) * static_cast<std::uint64_t>(bitmap.bmHeight) >
        host::kMaxPicturePixels) {
        error = "the decoded picture is too large";
        return false;
    }
    return draw_pixels(*loaded.p, kind != host::PictureKind::Jpeg, bitmap.bmWidth, bitmap.bmHeight, picture,
                       error);
}

bool PictureCodec::decode_file(const std::string& ansi_path, host::Picture& picture, std::string& error) {
    // A path beginning with a backslash is handed over as it is: the system
    // resolves it against the root of the current drive.
    HANDLE file = CreateFileA(ansi_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open: error " + std::to_string(GetLastError());
        return false;
    }
    // Only a file on a disk: a pipe, a console or a device could block the
    // window or never end.
    BY_HANDLE_FILE_INFORMATION info{};
    std::vector<unsigned char> bytes;
    bool ok = false;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "not a regular file";
    } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > host::kMaxPictureFileBytes) {
        error = "the file is larger than " + std::to_string(host::kMaxPictureFileBytes) + " bytes";
    } else {
        bytes.resize(info.nFileSizeLow);
        std::size_t have = 0;
        DWORD got = 0;
        while (have < bytes.size() &&
               ReadFile(file, bytes.data() + have, static_cast<DWORD>(bytes.size() - have), &got, nullptr) &&
               got > 0)
            have += got;
        bytes.resize(have);
        ok = true;
    }
    CloseHandle(file);
    return ok && decode_memory(bytes.data(), bytes.size(), picture, error);
}

}  // namespace win32_host
