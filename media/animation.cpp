/*
 * Turns XML animation files into lists of frames and timed events, and runs per-sprite playback
 * over them. The one manager keeps the loaded animations in slots whose index is the id; players
 * hold ids, with one reference per set entry. Advance sends due events, moves the frames on and
 * ends in Sample, which writes the blended offsets, scale and alpha into the player; Draw then
 * reads those values and looks up just the texture and the alpha flag. A player's next_frame
 * points into the manager's frames, so it holds only while that animation stays loaded.
 */
#include "media/animation.h"

#include <cmath>
#include <cstring>

#include <tinyxml.h>

#include "media/renderer.h"
#include "media/skipped_media.h"
#include "media/texture_manager.h"
#include "media/xml_file.h"

namespace Orvane {

namespace {

constexpr std::size_t Max_File_Name = 511;
constexpr std::size_t Max_Tag = sizeof(Animation_Set_Entry::tag) - 1;  // 127

// Degrees to radians, as the file's rotation offsets are converted.
constexpr float Radians_Per_Degree = 0.01745328f;

Animation_Manager manager;

// Null becomes an empty string, and longer text is cut at the limit rather than refused. strnlen
// stops looking at the limit.
std::string Bounded(const char* text, std::size_t limit) {
    if (!text) return std::string();
    return std::string(text, strnlen(text, limit));
}

bool Named(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

// TinyXML converts with atof, so text that is not a number gives 0, not the field's default: a
// frame with an unreadable Duration lasts 0 seconds, one without the attribute 0.05.
float Float_Value(const TiXmlAttribute* attribute) {
    return static_cast<float>(attribute->DoubleValue());
}

// Each of "x", "y", "z" that is present overwrites that component.
void Read_Components(const TiXmlElement* element, Vector3* v) {
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (Named(a->Name(), "x")) {
            v->x = Float_Value(a);
        } else if (Named(a->Name(), "y")) {
            v->y = Float_Value(a);
        } else if (Named(a->Name(), "z")) {
            v->z = Float_Value(a);
        }
    }
}

// Reads one animation file into `animation`. Offsets and ranges apply to the last "Frame" and
// the last "Event" read so far in this file, wherever they stand in the document.
class Animation_Reader {
public:
    explicit Animation_Reader(Animation* animation) : animation_(animation) {}

    void Read(const char* file_name) {
        TiXmlDocument document;
        std::string why;
        if (!Load_Xml_File(file_name, &document, &why)) {
            Say_Skipped(file_name, "animation skipped (it draws nothing): " + why);
            return;
        }
        // Every node in document order: the node, its children, then its next sibling.
        const TiXmlNode* node = &document;
        // The walk climbs by parent links instead of recursing, so deep nesting costs no stack.
        // With two Frames, the first holding an Anchor_Offset, it visits Frame 1, its offset,
        // climbs back to Frame 1 and steps to Frame 2. Climbing as far as the document itself
        // means nothing is left.
        while (node) {
            if (node->Type() == TiXmlNode::TINYXML_ELEMENT) Read_Element(node->ToElement());
            if (const TiXmlNode* child = node->FirstChild()) {
                node = child;
                continue;
            }
            while (node != &document && !node->NextSibling()) node = node->Parent();
            if (node == &document) break;
            node = node->NextSibling();
        }
    }

private:
    // Names are matched with their case. An unknown element is ignored here, but Read still visits
    // its children.
    void Read_Element(const TiXmlElement* element) {
        const char* name = element->Value();
        if (Named(name, "Animation")) {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                // Stored as given, without a range check: the frame count is not known yet, so
                // Advance_Frames and Frame_Of deal with negative values and values past the end.
                if (Named(a->Name(), "Return_Frame")) animation_->return_frame = a->IntValue();
            }
        } else if (Named(name, "Frame")) {
            Read_Frame(element);
        } else if (Named(name, "Event")) {
            Read_Event(element);
        } else if (Named(name, "Anchor_Offset")) {
            // Before the first Frame there is nothing to write to, so the element is ignored; the
            // same holds for the ranges before the first Event.
            if (frame_) Read_Components(element, &frame_->anchor_offset);
        } else if (Named(name, "Visual_Offset")) {
            if (frame_) Read_Components(element, &frame_->visual_offset);
        } else if (Named(name, "Scale_Multiplier")) {
            if (frame_) Read_Components(element, &frame_->scale_multiplier);
        } else if (Named(name, "Rotation_Offset")) {
            if (frame_) {
                Vector3& r = frame_->rotation_offset;
                // The attributes are in degrees: they are written straight into the frame and then
                // converted in place, 90 becoming about 1.5708. A component left at its default 0
                // stays 0.
                Read_Components(element, &r);
                r.x *= Radians_Per_Degree;
                r.y *= Radians_Per_Degree;
                r.z *= Radians_Per_Degree;
            }
        } else if (Named(name, "Min_Range")) {
            if (event_) Read_Components(element, &event_->minimum_range);
        } else if (Named(name, "Max_Range")) {
            if (event_) Read_Components(element, &event_->maximum_range);
        }
    }

    void Read_Frame(const TiXmlElement* element) {
        // The frame is a heap object of its own, so frame_ stays valid for the offset elements
        // that follow even when the vector grows. The animation owns it from the push on.
        frame_ = new Animation_Frame;
        animation_->frames.push_back(frame_);
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            const char* name = a->Name();
            if (Named(name, "Duration")) {
                frame_->duration = Float_Value(a);
            } else if (Named(name, "Filename")) {
                // Takes a texture reference for this frame, which Destroy_Animation gives back;
                // frames that name the same image each load and release it.
                frame_->texture = Textures().Load_Texture(a->Value());
            } else if (Named(name, "Interp_Mode")) {
                const char* mode = a->Value();
                // A mode other than Linear or None means Hold, while a frame without the attribute
                // keeps the default None.
                frame_->interpolation = Named(mode, "Linear") ? Interpolation_Linear
                                        : Named(mode, "None") ? Interpolation_None
                                                              : Interpolation_Hold;
            } else if (Named(name, "Alpha")) {
                frame_->alpha = Float_Value(a);
                // A frame without Alpha holds 0 but does not raise the flag. When the file's Alpha
                // values are all 1 or absent, Draw pushes no colour and that 0 has no effect; a
                // single other value makes Draw apply the sampled alpha throughout the animation.
                if (frame_->alpha != 1.0f) animation_->has_alpha = true;
            }
        }
    }

    void Read_Event(const TiXmlElement* element) {
        event_ = new Animation_Event;
        animation_->events.push_back(event_);
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            const char* name = a->Name();
            if (Named(name, "Event_Code")) {
                event_->code = a->Value();
            } else if (Named(name, "Event_Parameter")) {
                event_->parameter = a->Value();
            } else if (Named(name, "Start_Time")) {
                event_->start_time = Float_Value(a);
            } else if (Named(name, "Stop_Time")) {
                event_->stop_time = Float_Value(a);
            }
        }
    }

    Animation* animation_;
    Animation_Frame* frame_ = nullptr;
    Animation_Event* event_ = nullptr;
};

// Frees the frames and events, releasing each frame's texture once.
void Destroy_Animation(Animation* animation) {
    for (Animation_Event* event : animation->events) delete event;
    animation->events.clear();
    for (Animation_Frame* frame : animation->frames) {
        Textures().Release_Texture(frame->texture);
        frame->texture = -1;
        delete frame;
    }
    animation->frames.clear();
    delete animation;
}

// These are the same five values that the Linear case in Sample blends. A new sampled value has to
// be added in both places, or it would go stale in one of the modes.
void Copy_Frame_Values(const Animation_Frame& f, Animation_Player* p) {
    p->visual_offset = f.visual_offset;
    p->rotation = f.rotation_offset;
    p->scale = f.scale_multiplier;
    p->anchor_offset = f.anchor_offset;
    p->alpha = f.alpha;
}

// t = 0 gives a and t = 1 gives b; 2 and 6 at t = 0.25 give 3. t is not clamped, so a value
// outside 0..1 extrapolates.
float Blend(float a, float b, float t) { return a * (1.0f - t) + b * t; }

Vector3 Blend(const Vector3& a, const Vector3& b, float t) {
    return Vector3{Blend(a.x, b.x, t), Blend(a.y, b.y, t), Blend(a.z, b.z, t)};
}

}  // namespace

// --- manager ---------------------------------------------------------------------------------

Animation_Manager& Animations() { return manager; }

std::int32_t Animation_Manager::Load_Animation(const char* file_name) {
    // The cut name is both the path that is opened and the key of the cache. Keys are compared as
    // plain text, so two spellings of one path load two animations.
    const std::string name = Bounded(file_name, Max_File_Name);
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        Animation* animation = animations_[i];
        if (animation && animation->file_name == name) {
            ++animation->references;
            return static_cast<std::int32_t>(i);
        }
    }

    // A file that fails to load is still cached under its name, with no frames.
    Animation* animation = new Animation;
    animation->references = 1;
    animation->file_name = name;
    animation->has_alpha = false;
    Animation_Reader(animation).Read(name.c_str());

    // Freed slots are filled before the vector grows. After releasing id 1 of 0, 1 and 2, the next
    // new file gets id 1, so an id means something only while its holder keeps a reference.
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        if (!animations_[i]) {
            animations_[i] = animation;
            return static_cast<std::int32_t>(i);
        }
    }
    animations_.push_back(animation);
    return static_cast<std::int32_t>(animations_.size() - 1);
}

void Animation_Manager::Release_Animation(std::int32_t id) {
    // Get_Animation hands out a const pointer, but the object was created non-const in
    // Load_Animation, so casting the const away is well defined. A negative, unknown or already
    // freed id gives null and changes nothing.
    Animation* animation = const_cast<Animation*>(Get_Animation(id));
    if (!animation) return;
    --animation->references;
    if (animation->references <= 0) {
        Destroy_Animation(animation);
        // The slot is emptied, not erased: erasing would shift the later animations and change ids
        // that players still hold.
        animations_[static_cast<std::size_t>(id)] = nullptr;
    }
}

std::int32_t Animation_Manager::Frame_Texture(std::int32_t id, std::int32_t index) const {
    const Animation_Frame* frame = Get_Frame(id, index);
    return frame ? frame->texture : -1;
}

bool Animation_Manager::Has_Alpha(std::int32_t id) const {
    const Animation* animation = Get_Animation(id);
    return animation && animation->has_alpha;
}

int Animation_Manager::Live_Count() const {
    int live = 0;
    for (const Animation* animation : animations_) {
        if (animation) ++live;
    }
    return live;
}

// Reference counts are ignored here. Players must not go on using their ids or next_frame
// afterwards, because the frames are gone and later loads hand out the same ids from 0 again.
void Animation_Manager::Reset() {
    for (Animation* animation : animations_) {
        if (animation) Destroy_Animation(animation);
    }
    animations_.clear();
}

// --- player ----------------------------------------------------------------------------------

std::int32_t Animation_Player::Add_Animation(const char* file_name, const char* tag) {
    // Takes one reference per call, even for a file or tag already in the set, to match the one
    // release per entry in Clear.
    const std::int32_t id = Animations().Load_Animation(file_name);
    Animation_Set_Entry entry;
    const std::string bounded = Bounded(tag, Max_Tag);
    // The text is at most 127 characters, so with its terminating zero it fills the 128-byte tag
    // at most.
    std::memcpy(entry.tag, bounded.c_str(), bounded.size() + 1);
    entry.animation = id;
    set.push_back(entry);
    return id;
}

bool Animation_Player::Play(const char* tag, bool restart) {
    if (set.empty()) return false;
    // A tag longer than a set entry holds is known by its first 127 characters.
    const char* wanted = tag ? tag : "";
    const Animation_Set_Entry* found = nullptr;
    for (const Animation_Set_Entry& entry : set) {
        if (std::strncmp(entry.tag, wanted, Max_Tag) == 0) {
            found = &entry;
            break;
        }
    }
    if (!found) return false;
    // Ids are compared, not tags: two tags for the same file count as the same animation, and
    // moving between them without `restart` lets playback run on. A play-once animation that has
    // ended likewise stays ended unless `restart` is set.
    if (found->animation != animation) {
        animation = found->animation;
        Restart();
    } else if (restart) {
        Restart();
    }
    return true;
}

void Animation_Player::Restart() {
    frame_time = 0.0f;
    frame = 0;
    elapsed = 0.0f;
    // Sampling at once lets a Draw before the next Advance show frame 0. If that frame is Hold,
    // the values of whatever played before remain.
    Sample();
}

void Animation_Player::Advance(float seconds) {
    const Animation* current = manager.Get_Animation(animation);
    if (!current) {
        Sample(current);
        return;
    }
    const float step = seconds * speed;

    // Events that start within this step, in file order, before the frames move on.
    if (owner) {
        for (const Animation_Event* event : current->events) {
            // The window excludes its start and includes its end, so consecutive steps do not send
            // an event twice. With elapsed 0.25 and a step of 0.125, events after 0.25 up to and
            // including 0.375 are sent, and the next step begins just past 0.375.
            if (elapsed < event->start_time && event->start_time <= elapsed + step) {
                owner->On_Animation_Event(*event);
                // The owner may have switched or released the animation: its events are done.
                if (manager.Get_Animation(animation) != current) break;
            }
        }
        // The callback may have called Play or Clear, which can leave the old pointer dangling.
        // The step is then spent on whatever plays now, so an animation started by an event
        // already advances by the full step.
        current = manager.Get_Animation(animation);
    }

    elapsed += step;
    frame_time += step;
    // The frames move on within the same animation.
    if (current) Advance_Frames(*current);
    Sample(current);
}

// Example: durations 0.25, 0.25 and 0.5, return frame 1, and 1.25 seconds spent in frame 0. The
// three frames use up 1.0, playback wraps to frame 1 with 0.25 left and elapsed becomes 0.25 +
// 0.25 = 0.5. Frame 1 uses the rest, which leaves frame 2 at frame time 0.
void Animation_Player::Advance_Frames(const Animation& current) {
    const std::int32_t count = static_cast<std::int32_t>(current.frames.size());
    // A loop (return frame to the end) that uses up no frame time would go round for ever:
    // when a whole loop leaves the frame time where it was, playback stays in the return
    // frame until the next step.
    bool wrapped = false;
    float frame_time_at_wrap = 0.0f;
    while (frame >= 0 && frame < count) {
        const float duration = current.frames[static_cast<std::size_t>(frame)]->duration;
        // A frame whose time is exactly used up is left at once, and so is one of duration 0.
        // Written as a negation so that a NaN also stops the loop.
        if (!(duration <= frame_time)) break;
        frame_time -= duration;
        ++frame;
        if (frame < count) continue;

        // After the last frame. A return frame past the end plays once, like the frame count.
        frame = current.return_frame < count ? current.return_frame : count;
        float start = 0.0f;
        // Sums the frames before the return frame, to put elapsed back on the file's time line,
        // where the events' start times are measured.
        for (std::int32_t i = 0; i < frame; ++i)
            start += current.frames[static_cast<std::size_t>(i)]->duration;
        // Has to come before elapsed is set, since it shortens frame_time. Once is enough: what it
        // leaves is shorter than one loop.
        if (!wrapped) Skip_Whole_Loops(current, frame);
        elapsed = start + frame_time;
        if (wrapped && !(frame_time < frame_time_at_wrap)) break;
        wrapped = true;
        frame_time_at_wrap = frame_time;
    }
}

void Animation_Player::Skip_Whole_Loops(const Animation& current, std::int32_t return_frame) {
    // A loop far shorter than the step (frames of a nanosecond) would be walked frame by frame
    // millions of times per step; whole loops the remaining time holds are passed at once, so
    // a step costs at most about two loops' frames whatever the durations.
    const std::int32_t count = static_cast<std::int32_t>(current.frames.size());
    // Without a return frame inside the list there is no loop to skip, and fmod of an infinite
    // time would give NaN.
    if (return_frame < 0 || return_frame >= count || !std::isfinite(frame_time)) return;
    float loop = 0.0f;
    for (std::int32_t i = return_frame; i < count; ++i)
        loop += current.frames[static_cast<std::size_t>(i)]->duration;
    // Rejects a loop length of 0, which fmod cannot divide by, and NaN as well. For a loop of 0.75
    // and 4.0 seconds left, five loops (3.75) are dropped and 0.25 remains.
    if (!(loop > 0.0f) || !(frame_time >= loop)) return;
    frame_time =
        static_cast<float>(std::fmod(static_cast<double>(frame_time), static_cast<double>(loop)));
}

void Animation_Player::Sample(const Animation* current) {
    const Animation_Frame* f = Animation_Manager::Frame_Of(current, frame);
    // Reached with no animation or after a play-once animation has ended: the last sampled values
    // stay, but next_frame must not keep pointing at an old frame.
    if (!f) {
        next_frame = nullptr;
        return;
    }
    const std::int32_t count = static_cast<std::int32_t>(current->frames.size());
    // The last frame blends toward the return frame, so a Linear loop closes smoothly. For a
    // play-once animation that index lies outside the list and Frame_Of gives null.
    const std::int32_t next = frame + 1 < count ? frame + 1 : current->return_frame;
    next_frame = Animation_Manager::Frame_Of(current, next);

    switch (f->interpolation) {
        case Interpolation_None:
            Copy_Frame_Values(*f, this);
            break;
        case Interpolation_Linear: {
            // Without a next frame (the end of a play-once animation) the frame's own values
            // hold.
            if (!next_frame) {
                Copy_Frame_Values(*f, this);
                break;
            }
            // The share of the frame already played: 0.05 of 0.2 seconds gives 0.25, so alpha
            // going from 1 to 0 stands at 0.75. A frame of duration 0 takes the next frame's
            // values, which avoids dividing by 0.
            const float t = f->duration == 0.0f ? 1.0f : frame_time / f->duration;
            const Animation_Frame& n = *next_frame;
            visual_offset = Blend(f->visual_offset, n.visual_offset, t);
            rotation = Blend(f->rotation_offset, n.rotation_offset, t);
            scale = Blend(f->scale_multiplier, n.scale_multiplier, t);
            anchor_offset = Blend(f->anchor_offset, n.anchor_offset, t);
            alpha = Blend(f->alpha, n.alpha, t);
            break;
        }
        default:  // Hold: the sampled values stay as they are
            break;
    }
}

void Animation_Player::Draw(Renderer& renderer) {
    // Without a current frame these values stand: the transforms and the quad call still go out,
    // with texture -1 and a size of 0.
    std::int32_t texture = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (const Animation_Frame* f = Animations().Get_Frame(animation, frame)) {
        texture = f->texture;
        Textures().Get_Texture_Size(texture, &width, &height);
    }
    const bool has_alpha = Animations().Has_Alpha(animation);

    renderer.Multiply_Translation(visual_offset.x, visual_offset.y, visual_offset.z);
    renderer.Multiply_Rotation(rotation.x, rotation.y, rotation.z);
    // The sign of scale.x picks the draw call below and the scaling gets the magnitude: -2 scales
    // by 2 and draws mirrored. An x scale of 0 takes the mirrored branch too.
    renderer.Multiply_Scaling(scale.x > 0.0f ? scale.x : -scale.x, scale.y, scale.z);
    if (has_alpha) renderer.Push_Colour(1.0f, 1.0f, 1.0f, alpha);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (scale.x > 0.0f) {
        // The quad starts at minus the anchor, which puts the anchor point on the object's origin:
        // a 64 wide image with anchor x 32 spans -32 to 32.
        renderer.Draw_Quad(-anchor_offset.x, -anchor_offset.y, w, h, -anchor_offset.z, texture,
                           true);
    } else {
        renderer.Draw_Quad_Mirrored(-anchor_offset.x, -anchor_offset.y, w, h, -anchor_offset.z,
                                    texture, true);
    }
    if (has_alpha) renderer.Pop_Colour();
}

// False, with nothing changed, for null, a non-element node or another element name. True means an
// entry was added, not that its file could be read; a missing attribute counts as an empty string.
bool Animation_Player::Load_Set_Entry(const TiXmlNode* node) {
    if (!node || node->Type() != TiXmlNode::TINYXML_ELEMENT ||
        !Named(node->Value(), "anim_set_entry")) {
        return false;
    }
    std::string tag;
    std::string file_name;
    for (const TiXmlAttribute* a = node->ToElement()->FirstAttribute(); a; a = a->Next()) {
        if (Named(a->Name(), "tag")) {
            tag = Bounded(a->Value(), Max_Tag);
        } else if (Named(a->Name(), "filename")) {
            file_name = Bounded(a->Value(), Max_File_Name);
        }
    }
    Add_Animation(file_name.c_str(), tag.c_str());
    if (set.size() == 1) Play(tag.c_str(), true);
    return true;
}

// The player has no destructor that does this, so its owner has to call Clear before dropping it,
// or the references stay counted. The id is reset because a freed slot may later hold a different
// file; speed, owner and the sampled values are kept.
void Animation_Player::Clear() {
    for (const Animation_Set_Entry& entry : set) Animations().Release_Animation(entry.animation);
    set.clear();
    animation = -1;
    next_frame = nullptr;
}

}  // namespace Orvane
