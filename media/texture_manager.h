// The texture manager: every image is loaded once by file name and shared by a small integer
// id with a reference count. Ids are positions in one list; a released entry becomes a free
// slot that a later load may reuse. A file that fails to load still gets an id (null texture,
// size 0 x 0) and is cached under its name, so it is not tried again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvane {

namespace Platform {
struct Device_Texture;
}

struct Texture_Entry {
    Platform::Device_Texture* texture = nullptr;  // null: free slot, or a load that failed
    std::string file_name;                        // as passed to Load_Texture; empty when free
    std::int32_t references = 0;
};

class Texture_Manager {
public:
    // The id of `file_name` (byte-wise comparison, free slots visited too), loading it through
    // the renderer's device the first time. Without a device the entry has a null texture.
    std::int32_t Load_Texture(const char* file_name);
    // One reference less; at 0 the texture is released and the slot freed. Bad ids are ignored.
    void Release_Texture(std::int32_t id);
    // Null for -1, free slots, failed loads and ids outside the list.
    Platform::Device_Texture* Get_Texture(std::int32_t id) const;
    // Size of the texture after rounding to powers of two; 0 x 0 where there is none.
    void Get_Texture_Size(std::int32_t id, std::int32_t* width, std::int32_t* height) const;
    // Releases every texture and empties the list (process exit).
    void Release_All();
    // The renderer's device is gone and took every texture with it: entries keep their names
    // and references (ids stay valid) but hold no texture and report 0 x 0. Called by
    // Renderer::Shut_Down.
    void Drop_Device_Textures();

    // Inspection, for tests and leak checks.
    const std::vector<Texture_Entry>& Entries() const { return entries_; }
    // Entries holding at least one reference.
    int Live_Count() const;

private:
    std::vector<Texture_Entry> entries_;
};

// The process-wide texture manager.
Texture_Manager& Textures();

}  // namespace Orvane
