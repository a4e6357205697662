#include "contest/contest.h"

#include <cstring>
#include <new>

#include "engine/scene/scene_manager.h"

namespace Game_State {

namespace {

// The contest data and its two scene managers. Never destroyed: at process exit (for example
// after the window was closed without the contest's Exit) the arena set may still list the
// terrain and HUD objects, which are process-wide too; a set destroyed then would delete
// objects it does not own.
struct Contest_Storage {
    Contest data;
    Orvane::SceneManager arena_manager;
    Orvane::SceneManager hud_manager;
};

Contest_Storage& Storage() {
    static Contest_Storage* storage = [] {
        auto* created = new Contest_Storage;
        created->data.arena_manager = &created->arena_manager;
        created->data.hud_manager = &created->hud_manager;
        return created;
    }();
    return *storage;
}

// A manager as constructed: no sets, default view box, world space, full brightness.
void Reset_Manager(Orvane::SceneManager& manager) {
    manager.Destroy_Scene_Sets();
    manager.view_box_min = {0.0f, 0.0f, 0.0f};
    manager.view_box_max = {1.0f, 1.0f, 1.0f};
    manager.aspect = 1.0f;
    manager.screen_space = false;
    manager.brightness = 1.0f;
}

}  // namespace

void Copy_Name(char (&out)[Name_Capacity], const char* text) {
    if (!text) text = "";
    std::size_t n = 0;
    while (n < Name_Capacity - 1 && text[n] != '\0') ++n;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

Contest& Contest_Data() { return Storage().data; }

void Reset_Contest() {
    Contest_Storage& storage = Storage();
    // Destroying the sets deletes the objects they still list: whatever must survive (terrain,
    // HUD, landers) has left them before.
    Reset_Manager(storage.arena_manager);
    Reset_Manager(storage.hud_manager);
    storage.data = Contest{};
    storage.data.arena_manager = &storage.arena_manager;
    storage.data.hud_manager = &storage.hud_manager;
}

}  // namespace Game_State
