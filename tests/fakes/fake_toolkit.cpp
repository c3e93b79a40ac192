/*
 * Stands in for the windowing toolkit in tests: FakeBackend records what the engine asks of the
 * platform (pictures loaded, commands run, files written, pictures decoded, window opened, frames
 * presented) and answers from fields a test sets. FakeToolkit builds the engine over itself, with
 * one twips-per-pixel value for both axes and a 1024 by 768 screen by default. Start must come
 * after setup; it keeps the handlers in the toolkit and gives the engine a reference to them.
 */
#include "fakes/fake_toolkit.h"

#include <new>

namespace fakes {

host::PictureRef FakeBackend::Load_Picture(const std::string& path) {
    loaded_paths.push_back(path);
    const auto it = picture_files.find(path);
    // The path is recorded even when no picture answers, which yields nullptr.
    return it == picture_files.end() ? nullptr : it->second;
}

bool FakeBackend::Run_Command(const std::string& command_line, int window_style) {
    commands.emplace_back(command_line, window_style);
    // The hook runs before the result is returned, so a test can change state in reaction to the
    // command.
    if (on_command) on_command(command_line);
    return command_result;
}

bool FakeBackend::Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
    // On failure nothing is stored.
    if (!write_result) return false;
    written_files[path] = lines;
    return true;
}

bool FakeBackend::Decode_Embedded(const std::string& name, host::Picture& picture, std::string& error) {
    // Pairs the name with the presents so far, telling when decoding happened relative to frames.
    decoded.emplace_back(name, presents);
    // The described size travels in the picture the engine hands over.
    if (const auto it = decoded_sizes.find(name); it != decoded_sizes.end()) {
        picture.width = it->second.first;
        picture.height = it->second.second;
    }
    // Without a configured size, a picture arriving with no positive size fails.
    if (picture.width <= 0 || picture.height <= 0) {
        error = "no such picture: " + name;
        return false;
    }
    // A 2 by 3 picture gets 6 pixels of one constant colour.
    picture.argb.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
                        0xFF808080u);
    return true;
}

bool FakeBackend::Open_Window(const host::WindowPlacement& where) {
    if (!open_result) return false;
    shown = true;
    placement = where;
    // The resize is reported after the window counts as shown.
    if (opened_client_size) input().client_resized(opened_client_size->first, opened_client_size->second);
    return true;
}

bool FakeBackend::Present(host::FormState& form, std::string& error) {
    // Throwing happens before the present is counted.
    if (present_throws) throw std::bad_alloc();
    if (!present_result) {
        error = "no surface";
        return false;
    }
    ++presents;
    host::compose(form, frame);
    return true;
}

FakeToolkit::FakeToolkit(const host::FormDescription& description, float twips_per_pixel)
    : engine_(description, *this) {
    engine_.form().set_twips_per_pixel(twips_per_pixel, twips_per_pixel);
    metrics.twips_per_pixel_x = twips_per_pixel;
    metrics.twips_per_pixel_y = twips_per_pixel;
    Set_Screen(1024, 768);
}

void FakeToolkit::Set_Screen(int width, int height) {
    metrics.width_twips = static_cast<float>(width) * metrics.twips_per_pixel_x;
    metrics.height_twips = static_cast<float>(height) * metrics.twips_per_pixel_y;
}

void FakeToolkit::Start(host::FormHandlers handlers) {
    // The handlers live in the toolkit so the reference given to the engine outlives this call.
    handlers_.emplace(std::move(handlers));
    engine_.Start(*handlers_);
}

host::PictureRef Solid_Picture(int width, int height, std::uint32_t argb, std::string source) {
    auto picture = std::make_shared<host::Picture>();
    picture->width = width;
    picture->height = height;
    picture->argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
    picture->source = std::move(source);
    return picture;
}

}  // namespace fakes
