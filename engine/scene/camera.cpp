/*
 * Collects the draws of a frame, orders them by depth and presents them through one view, whose
 * camera is placed by a callback, a followed object or blending toward tagged cameras. Cameras
 * added to a scene set enter a process-wide registry, and the blend looks up there the tag held by
 * each active camera effect. Start_Frame must come before the frame's Render_Scene calls, because
 * it empties the queues that they fill, and Flush must come after them.
 */
#include "engine/scene/camera.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <tinyxml.h>

#include "engine/objects/trigger_object.h"
#include "engine/scene/scene_manager.h"
#include "media/renderer.h"

namespace Orvane {

namespace {

// Never destroyed (see the scene-manager registry): cameras may leave it at process exit.
std::vector<Game_Camera_Object*>& Registry() {
    static auto* registry = new std::vector<Game_Camera_Object*>;
    return *registry;
}

// Drops every entry of the camera at once, since a camera added to two sets is listed twice. An
// unlisted camera changes nothing.
void Leave_Registry(const Game_Camera_Object* camera) {
    auto& registry = Registry();
    registry.erase(std::remove(registry.begin(), registry.end(), camera), registry.end());
}

// Moves the pivot to the end, gathers the items deeper than it in items[lo..store-1], then puts
// the pivot at store, its final place. Depths 1, 5, 3 with pivot index 1 become 1, 3, 5; nothing
// exceeds 5, so store stays 0 and the last swap gives 5, 3, 1.
int Partition(Draw_Item* items, int lo, int hi, int pivot) {
    const float depth = items[pivot].depth;
    std::swap(items[pivot], items[hi]);
    int store = lo;
    for (int i = lo; i < hi; ++i) {
        if (depth < items[i].depth) {
            std::swap(items[i], items[store]);
            ++store;
        }
    }
    std::swap(items[store], items[hi]);
    return store;
}

}  // namespace

// A deleted camera never stays in the registry: the set that owns it deletes it without
// removing it first.
Game_Camera_Object::~Game_Camera_Object() { Leave_Registry(this); }

bool Game_Camera_Object::Load_Attribute(const TiXmlAttribute* attribute) {
    if (attribute != nullptr) {
        const char* name = attribute->Name();
        if (std::strcmp(name, "FOV_Width") == 0) {
            FOV_Width = static_cast<float>(attribute->DoubleValue());
            return true;
        }
        if (std::strcmp(name, "FOV_Height") == 0) {
            FOV_Height = static_cast<float>(attribute->DoubleValue());
            return true;
        }
        if (std::strcmp(name, "tag") == 0) {
            camera_tag = attribute->Value();
            return true;
        }
    }
    return GameObject::Load_Attribute(attribute);
}

void Game_Camera_Object::Add_To_Scene_Set(SceneSet* set) {
    if (set != nullptr) set->cameras.push_back(this);
    auto& registry = Registry();
    registry.insert(registry.begin(), this);
}

void Game_Camera_Object::Remove_From_Scene_Set(SceneSet* set) {
    if (set != nullptr)
        set->cameras.erase(std::remove(set->cameras.begin(), set->cameras.end(), this),
                           set->cameras.end());
    Leave_Registry(this);
}

const std::vector<Game_Camera_Object*>& Camera_Registry() { return Registry(); }

Game_Camera_Object* Find_Camera_By_Tag(const std::string& tag) {
    for (Game_Camera_Object* camera : Registry())
        if (camera != nullptr && camera->camera_tag == tag) return camera;
    return nullptr;
}

void Reset_Camera_Registry() { Registry().clear(); }

Camera_View::Camera_View() { Reset_View(); }

void Camera_View::Reset_View() {
    follow_callback = nullptr;
    overlay_callback = nullptr;
    overlay_user = nullptr;
    Start_Frame();
}

void Camera_View::Start_Frame() {
    camera.Reset();
    early_count = 0;
    main_count = 0;
}

void Camera_View::Render_Scene(Renderer& renderer, SceneManager* manager) {
    if (follow_callback != nullptr) {
        follow_callback(&camera);
    } else {
        // Without a target the camera stays where it was. This runs again for each manager, so the
        // default field of view replaces whatever an earlier call left.
        if (Follow_Target() != nullptr) camera.position = Follow_Target()->position;
        camera.FOV_Width = Default_FOV_Width;
        camera.FOV_Height = Default_FOV_Height;
    }
    if (manager != nullptr) manager->Render(renderer, *this);
}

void Camera_View::Enqueue(GameObject* object, Renderer& renderer, bool early, float depth,
                          const Matrix4& world) {
    Draw_Item* queue = early ? early_queue : main_queue;
    int& count = early ? early_count : main_count;
    const int capacity = early ? Early_Queue_Capacity : Main_Queue_Capacity;
    if (count >= capacity) return;
    Draw_Item& item = queue[count];
    // Matrix and colour are copied, so later renderer changes do not affect the item, but the
    // object is kept by pointer and must live until Flush has drawn it.
    item.object = object;
    item.depth = depth;
    item.world = world;
    item.colour = renderer.Current_Colour();
    ++count;
}

void Camera_View::Flush(Renderer& renderer) {
    Sort_Draw_Items(early_queue, 0, early_count - 1);
    Sort_Draw_Items(main_queue, 0, main_count - 1);
    renderer.Begin_Frame();
    renderer.Clear_Frame();
    renderer.Clear_Depth();
    const Draw_Item* queues[2] = {early_queue, main_queue};
    const int counts[2] = {early_count, main_count};
    // Depth orders items only within their own queue: an early item of depth 1 is still drawn
    // before a main item of depth 100.
    for (int q = 0; q < 2; ++q) {
        for (int i = 0; i < counts[q]; ++i) {
            const Draw_Item& item = queues[q][i];
            renderer.Set_World_Matrix(item.world);
            renderer.Push_Colour(item.colour);
            if (item.object != nullptr) item.object->Draw(renderer);
            renderer.Pop_Colour();
        }
    }
    if (overlay_callback != nullptr) overlay_callback(renderer, overlay_user);
    renderer.End_Frame();
    renderer.Present_Frame();
}

void Camera_View::Apply_View(Renderer& renderer, const Vector3& box_min, const Vector3& box_max,
                             float aspect) {
    const float w = box_max.x - box_min.x;
    const float h = box_max.y - box_min.y;
    const float fw = camera.FOV_Width;
    const float fh = camera.FOV_Height * aspect;
    const float sx = fw != 0.0f ? w / fw : 1.0f;
    const float sy = fh != 0.0f ? h / fh : 1.0f;
    // The smaller scale makes the whole field of view fit, centred in the box. A 640 x 400 view in
    // a 1280 x 600 box with aspect 1 has sx = 2 and sy = 1.5, so s = 1.5 and the picture covers
    // 960 x 600.
    const float s = sy > sx ? sx : sy;
    renderer.Set_Translation(box_min.x + w * 0.5f, box_min.y + h * 0.5f, 0.0f);
    renderer.Multiply_Scaling(s, s * aspect, 1.0f);
    renderer.Multiply_Translation(-camera.position.x, -camera.position.y, 0.0f);
}

Camera_View& The_Camera_View() {
    static auto* view = new Camera_View;
    return *view;
}

GameObject*& Follow_Target() {
    static GameObject* target = nullptr;
    return target;
}

void Blend_Cameras(Camera_View& view) {
    Game_Camera_Object& camera = view.camera;
    // Each step starts from the result of the one before, so later entries, activated earlier,
    // have the last word. From x = 0, a target at 100 with weight 0.5 gives 50, then one at 200
    // with weight 0.5 gives 125; a weight of 1 would discard everything before it.
    for (const TriggerEffect_Camera* effect : Active_Camera_Effects()) {
        if (effect == nullptr) continue;
        const float w = effect->weight;
        const Game_Camera_Object* target = Find_Camera_By_Tag(effect->camera_tag);
        if (target == nullptr) continue;
        camera.position.x = target->position.x * w + camera.position.x * (1.0f - w);
        camera.position.y = target->position.y * w + camera.position.y * (1.0f - w);
        camera.position.z = target->position.z * w + camera.position.z * (1.0f - w);
        camera.FOV_Width = (1.0f - w) * camera.FOV_Width + w * target->FOV_Width;
        camera.FOV_Height = (1.0f - w) * camera.FOV_Height + w * target->FOV_Height;
    }
}

void Sort_Draw_Items(Draw_Item* items, int lo, int hi) {
    // An empty queue arrives as lo = 0, hi = -1 and ends here, as do single items.
    if (lo < hi) {
        const int p = Partition(items, lo, hi, (lo + hi) / 2);
        Sort_Draw_Items(items, lo, p - 1);
        Sort_Draw_Items(items, p + 1, hi);
    }
}

}  // namespace Orvane
