/*
 * Gives the media one process-wide holder: an object whose player gets the lander and goal
 * animations, with two texture ids beside it. That object's pointer alone tells all three
 * functions whether anything is held.
 */
#include "contest/flight_media.h"

#include "contest/plugin_loader.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "media/texture_manager.h"

namespace Game_State {

namespace {

// The holder of the animations, and the textures' ids (-1: not held).
struct Held_Media {
    Orvane::Dynamic_Graphic_Object* animations = nullptr;
    int dirt = -1;
    int background = -1;
};
Held_Media held;

}  // namespace

void Hold_Flight_Media() {
    if (held.animations) return;
    held.animations = new Orvane::Dynamic_Graphic_Object;
    for (const Lander_Animation& animation : Lander_Animations)
        held.animations->player.Add_Animation(animation.file, animation.tag);
    held.animations->player.Add_Animation(Goal_Animation_File, Goal_Animation_Tag);
    held.dirt = Orvane::Textures().Load_Texture(Dirt_Texture_File);
    held.background = Orvane::Textures().Load_Texture(Background_Texture_File);
}

void Release_Flight_Media() {
    if (!held.animations) return;
    held.animations->Reset();
    delete held.animations;
    Orvane::Textures().Release_Texture(held.dirt);
    Orvane::Textures().Release_Texture(held.background);
    // Back to a null pointer and ids of -1, so a second release returns at once and a later hold
    // loads everything again.
    held = Held_Media{};
}

bool Flight_Media_Held() { return held.animations != nullptr; }

}  // namespace Game_State
