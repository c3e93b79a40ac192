#include "fakes/fake_toolkit.h"

#include <stdexcept>

namespace fakes {

FakeToolkit::FakeToolkit(const host::FormDescription& description, float twips_per_pixel)
    : form_(description, twips_per_pixel, twips_per_pixel) {
    metrics.twips_per_pixel_x = twips_per_pixel;
    metrics.twips_per_pixel_y = twips_per_pixel;
    Set_Screen(1024, 768);
}

void FakeToolkit::Set_Screen(int width, int height) {
    metrics.width_twips = static_cast<float>(width) * metrics.twips_per_pixel_x;
    metrics.height_twips = static_cast<float>(height) * metrics.twips_per_pixel_y;
}

host::PictureRef FakeToolkit::Load_Picture(const std::string& path) {
    loaded_paths.push_back(path);
    const auto it = picture_files.find(path);
    return it == picture_files.end() ? nullptr : it->second;
}

bool FakeToolkit::Run_Command(const std::string& command_line, int window_style) {
    commands.emplace_back(command_line, window_style);
    if (on_command) on_command(command_line);
    return command_result;
}

bool FakeToolkit::Write_Text_File(const std::string& path, const std::vector<std::string>& lines) {
    if (!write_result) return false;
    written_files[path] = lines;
    return true;
}

void FakeToolkit::Start(host::FormEvents& events) {
    events_ = &events;
    events.Form_Load();
    if (!ended && !form_.closed()) Show_Window();
}

host::Router& FakeToolkit::router() {
    if (events_ == nullptr) throw std::logic_error("Start the toolkit before sending input");
    if (!router_) router_ = std::make_unique<host::Router>(form_, *events_);
    return *router_;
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
