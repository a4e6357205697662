// Animation files and playback. An animation file (XML) lists frames (an image, a duration,
// offsets, scale, alpha and how to blend toward the next frame) and timed events. The manager
// reads each file once and shares it by id with a reference count; every animated sprite embeds
// an Animation_Player holding the animations it can play by tag and the playback state.
// A file that is missing or malformed gives an animation with no frames, which draws nothing;
// stderr names it once (media/skipped_media.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

class TiXmlNode;

namespace Orvane {

class Renderer;

enum Interpolation_Mode : std::int32_t {
    Interpolation_None = 0,
    Interpolation_Linear = 1,
    Interpolation_Hold = 2,
};

struct Animation_Frame {
    std::int32_t texture = -1;
    float duration = 0.05f;
    std::int32_t interpolation = Interpolation_None;
    Vector3 anchor_offset{0, 0, 0};
    Vector3 visual_offset{0, 0, 0};
    Vector3 rotation_offset{0, 0, 0};  // radians
    Vector3 scale_multiplier{1, 1, 1};
    float alpha = 0.0f;
};

struct Animation_Event {
    Vector3 minimum_range{0, 0, 0};
    Vector3 maximum_range{0, 0, 0};
    std::string code;
    std::string parameter;
    float start_time = 0.0f;
    float stop_time = 0.0f;
};

struct Animation {
    std::vector<Animation_Frame*> frames;  // owned
    std::vector<Animation_Event*> events;  // owned
    std::string file_name;
    std::int32_t references = 0;
    // Where playback continues after the last frame: 0 (a loop) when the file gives none; the
    // frame count, anything beyond it, or a negative value plays the animation once.
    std::int32_t return_frame = 0;
    bool has_alpha = false;
};

class Animation_Manager {
public:
    // The id of `file_name`, reading the file the first time.
    std::int32_t Load_Animation(const char* file_name);
    // One reference less; at 0 the frames' textures are released and the slot freed.
    void Release_Animation(std::int32_t id);
    // Null for an id that names no animation or an index outside the frames.
    const Animation_Frame* Get_Frame(std::int32_t id, std::int32_t index) const {
        return Frame_Of(Get_Animation(id), index);
    }
    // The frame's texture id, or -1 where Get_Frame gives null.
    std::int32_t Frame_Texture(std::int32_t id, std::int32_t index) const;
    // False for an id that names no animation.
    bool Has_Alpha(std::int32_t id) const;
    // Null for an id that names no animation.
    const Animation* Get_Animation(std::int32_t id) const {
        if (id < 0 || static_cast<std::size_t>(id) >= animations_.size()) return nullptr;
        return animations_[static_cast<std::size_t>(id)];
    }
    // Null for a null animation or an index outside its frames.
    static const Animation_Frame* Frame_Of(const Animation* animation, std::int32_t index) {
        if (!animation || index < 0 || static_cast<std::size_t>(index) >= animation->frames.size())
            return nullptr;
        return animation->frames[static_cast<std::size_t>(index)];
    }

    // Inspection, for tests and leak checks: slots holding an animation.
    int Live_Count() const;
    std::size_t Slot_Count() const { return animations_.size(); }
    // Releases everything (tests).
    void Reset();

private:
    std::vector<Animation*> animations_;  // null: free slot
};

// The process-wide animation manager.
Animation_Manager& Animations();

// Receives the events of the animations a player plays.
class Animation_Event_Sink {
public:
    virtual void On_Animation_Event(const Animation_Event& event) = 0;

protected:
    ~Animation_Event_Sink() = default;
};

struct Animation_Set_Entry {
    char tag[128] = {};
    std::int32_t animation = -1;
};

// Playback state of one animated sprite.
class Animation_Player {
public:
    Animation_Player() = default;
    Animation_Player(const Animation_Player&) = delete;
    Animation_Player& operator=(const Animation_Player&) = delete;

    // Loads the file (one more reference) and appends {tag, id} to the set; returns the id.
    std::int32_t Add_Animation(const char* file_name, const char* tag);
    // Plays the first entry with that tag; false (nothing changed) when there is none.
    bool Play(const char* tag, bool restart);
    // Moves playback on by seconds x speed: events, frame advance with the wrap, sampling.
    void Advance(float seconds);
    // Draws the current frame in the object's space (after the object's own transform).
    void Draw(Renderer& renderer);
    // An "anim_set_entry" element of a level file; the first entry of the set starts playing.
    bool Load_Set_Entry(const TiXmlNode* node);
    // Releases every animation of the set and empties it; nothing plays afterwards.
    void Clear();

    std::int32_t animation = -1;
    std::int32_t frame = 0;
    float elapsed = 0.0f;
    float frame_time = 0.0f;
    float speed = 1.0f;
    Vector3 visual_offset{0, 0, 0};
    Vector3 rotation{0, 0, 0};
    Vector3 scale{1, 1, 1};
    Vector3 anchor_offset{0, 0, 0};
    float alpha = 0.0f;
    const Animation_Frame* next_frame = nullptr;
    std::vector<Animation_Set_Entry> set;
    Animation_Event_Sink* owner = nullptr;

private:
    // Frame 0, no time spent, then Sample.
    void Restart();
    // Moves through the frames while the current one's duration is used up, wrapping to the
    // return frame after the last one.
    void Advance_Frames(const Animation& current);
    // On wrapping to the return frame: drops the whole loops (return frame to the end) that
    // the frame time left over still holds.
    void Skip_Whole_Loops(const Animation& current, std::int32_t return_frame);
    // Takes the sampled values from the current frame (None), blends them toward the next
    // frame (Linear) or leaves them (Hold); without a current frame nothing changes.
    void Sample() { Sample(Animations().Get_Animation(animation)); }
    // The same with the animation `animation` names already looked up.
    void Sample(const Animation* current);
};

}  // namespace Orvane
