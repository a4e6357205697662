#include "media/texture_manager.h"

#include <cstring>

#include "media/renderer.h"
#include "media/skipped_media.h"
#include "platform/graphics_device.h"
#include "platform/image_file.h"

namespace Orvane {

namespace {

Texture_Manager manager;

// A slot is free when nobody holds a reference to it. (A failed load of the empty name has
// an empty name and no texture too, yet it is held, so it is not free.)
bool Is_Free(const Texture_Entry& entry) { return entry.references <= 0; }

Platform::Device_Texture* Create_From_File(const char* file_name) {
    Platform::Graphics_Device* device = Renderer_Globals().device;
    if (!device) return nullptr;
    Platform::Rgba_Image image;
    std::string why;
    // A device that keeps no pixels gets only the sides the decoded image would have, from
    // the file's checks and header: nothing is decoded for it.
    const bool sized =
        device->Keeps_Pixels()
            ? Platform::Load_Texture_Image(file_name, &image, &why)
            : Platform::Read_Texture_Size(file_name, &image.width, &image.height, &why);
    if (!sized) {
        Say_Skipped(file_name, "image skipped: " + why);
        return nullptr;
    }
    Platform::Device_Texture* texture = device->Create_Texture(
        image.pixels.empty() ? nullptr : image.pixels.data(), image.width, image.height);
    if (!texture)
        Say_Skipped(file_name, "image skipped: the graphics device made no texture of its " +
                                   std::to_string(image.width) + " x " +
                                   std::to_string(image.height) + " pixels");
    return texture;
}

// Without a device the texture went with it; there is nothing left to release.
void Release_Device_Texture(Platform::Device_Texture* texture) {
    Platform::Graphics_Device* device = Renderer_Globals().device;
    if (texture && device) device->Release_Texture(texture);
}

}  // namespace

Texture_Manager& Textures() { return manager; }

std::int32_t Texture_Manager::Load_Texture(const char* file_name) {
    const char* name = file_name ? file_name : "";
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Texture_Entry& entry = entries_[i];
        if (!Is_Free(entry) && entry.file_name == name) {
            ++entry.references;
            return static_cast<std::int32_t>(i);
        }
    }

    // A file that fails to load keeps its entry, so the name is not tried again.
    Texture_Entry fresh;
    fresh.texture = Create_From_File(name);
    fresh.file_name = name;
    fresh.references = 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (Is_Free(entries_[i])) {
            entries_[i] = std::move(fresh);
            return static_cast<std::int32_t>(i);
        }
    }
    entries_.push_back(std::move(fresh));
    return static_cast<std::int32_t>(entries_.size() - 1);
}

void Texture_Manager::Release_Texture(std::int32_t id) {
    if (id < 0 || static_cast<std::size_t>(id) >= entries_.size()) return;
    Texture_Entry& entry = entries_[static_cast<std::size_t>(id)];
    if (Is_Free(entry)) return;  // a release too many
    --entry.references;
    if (entry.references <= 0) {
        Release_Device_Texture(entry.texture);
        entry.texture = nullptr;
        entry.file_name.clear();
    }
}

Platform::Device_Texture* Texture_Manager::Get_Texture(std::int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= entries_.size()) return nullptr;
    return entries_[static_cast<std::size_t>(id)].texture;
}

void Texture_Manager::Get_Texture_Size(std::int32_t id, std::int32_t* width,
                                       std::int32_t* height) const {
    int w = 0;
    int h = 0;
    const Platform::Device_Texture* texture = Get_Texture(id);
    const Platform::Graphics_Device* device = Renderer_Globals().device;
    if (texture && device) device->Texture_Size(texture, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void Texture_Manager::Release_All() {
    for (Texture_Entry& entry : entries_) Release_Device_Texture(entry.texture);
    entries_.clear();
}

void Texture_Manager::Drop_Device_Textures() {
    for (Texture_Entry& entry : entries_) entry.texture = nullptr;
}

int Texture_Manager::Live_Count() const {
    int live = 0;
    for (const Texture_Entry& entry : entries_) {
        if (entry.references > 0) ++live;
    }
    return live;
}

}  // namespace Orvane
