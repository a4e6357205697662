// Cameras and the camera view. A Game_Camera_Object is a viewpoint (a position and a field of
// view of FOV_Width x FOV_Height world units centred on it); cameras placed in scene sets are
// listed in the process-wide camera registry, most recent first, where camera trigger effects
// find them by tag.
//
// The Camera_View is the application's one render camera: its own camera, the frame's two
// draw queues and the follow callback. Per frame: Start_Frame, Render_Scene for each manager
// (objects' Render calls Enqueue), Flush (sorts by depth, largest first, draws and presents).
#pragma once

#include <string>
#include <vector>

#include "engine/objects/game_object.h"

namespace Orvane {

class SceneManager;

// The field of view of a camera that was given none, and of the view without a follow
// callback.
constexpr float Default_FOV_Width = 640.0f;
constexpr float Default_FOV_Height = 400.0f;

class Game_Camera_Object : public GameObject {
public:
    Game_Camera_Object() = default;
    // Leaves the camera registry.
    ~Game_Camera_Object() override;

    // "FOV_Width", "FOV_Height" (floats); "tag" sets camera_tag (not the object tag).
    bool Load_Attribute(const TiXmlAttribute* attribute) override;
    // Joins the set's camera list (null ignored) and the front of the camera registry. The
    // camera does not record its sets and is not in the set's object list.
    void Add_To_Scene_Set(SceneSet* set) override;
    // Leaves the set's camera list (every occurrence) and the camera registry.
    void Remove_From_Scene_Set(SceneSet* set) override;

    float FOV_Width = Default_FOV_Width;
    float FOV_Height = Default_FOV_Height;
    std::string camera_tag;
};

// The registered cameras, most recently added first.
const std::vector<Game_Camera_Object*>& Camera_Registry();
// The first registered camera, from the front, whose camera_tag equals tag; null if none.
Game_Camera_Object* Find_Camera_By_Tag(const std::string& tag);
// Empties the registry (tests); the cameras themselves are untouched.
void Reset_Camera_Registry();

// One queued draw: the object, its depth and the world matrix and colour at enqueue time.
struct Draw_Item {
    GameObject* object = nullptr;
    float depth = 0.0f;
    Matrix4 world;
    Colour colour;
};

constexpr int Early_Queue_Capacity = 512;  // further early items of a frame are dropped
constexpr int Main_Queue_Capacity = 1024;  // further main items of a frame are dropped

// Places the view's camera before a manager renders; it may move and resize it.
using Follow_Callback = void (*)(Game_Camera_Object* camera);
// Draws over the finished picture of a frame, outside the depth-sorted queues (items added to
// the queues could reorder items of equal depth); `user` is what was given with it.
using Overlay_Callback = void (*)(Renderer& renderer, void* user);

class Camera_View {
public:
    Camera_View();  // no follow callback, empty queues
    Camera_View(const Camera_View&) = delete;
    Camera_View& operator=(const Camera_View&) = delete;

    void Set_Follow_Callback(Follow_Callback callback) { follow_callback = callback; }
    // Flush calls it after the last queued item, before the frame ends. Null: none.
    void Set_Overlay_Callback(Overlay_Callback callback, void* user) {
        overlay_callback = callback;
        overlay_user = user;
    }
    // No follow or overlay callback, then Start_Frame.
    void Reset_View();
    // The camera's Reset (position (0, 0, 0); field of view kept); both queues empty.
    void Start_Frame();
    // The follow callback places the camera; without one the camera goes to the follow
    // target (if any) with the default field of view. Then the manager renders (null: none).
    void Render_Scene(Renderer& renderer, SceneManager* manager);
    // Copies the item into the early or main queue with the renderer's current colour; a
    // full queue drops it silently. Never allocates.
    void Enqueue(GameObject* object, Renderer& renderer, bool early, float depth,
                 const Matrix4& world);
    // Sorts both queues by descending depth, begins and clears the frame, draws every early
    // item then every main item with its matrix and colour, then the overlay callback (if
    // any), ends and presents the frame.
    // The counts stay until the next Start_Frame.
    void Flush(Renderer& renderer);
    // World transform mapping the camera's field of view into the box (x and y only),
    // keeping its proportions, with the y axis stretched by aspect.
    void Apply_View(Renderer& renderer, const Vector3& box_min, const Vector3& box_max,
                    float aspect);

    Game_Camera_Object camera;
    Draw_Item early_queue[Early_Queue_Capacity];
    Draw_Item main_queue[Main_Queue_Capacity];
    int early_count = 0;
    int main_count = 0;
    Follow_Callback follow_callback = nullptr;
    Overlay_Callback overlay_callback = nullptr;
    void* overlay_user = nullptr;
};

// The process-wide view.
Camera_View& The_Camera_View();

// The object the view's camera follows when no follow callback is set; null by default.
GameObject*& Follow_Target();

// Blends the view's camera toward the camera of each active camera effect, most recently
// activated first, in place (so blends compound from frame to frame).
void Blend_Cameras(Camera_View& view);

// Sorts items[lo..hi] by descending depth: quicksort, pivot (lo + hi) / 2, not stable.
void Sort_Draw_Items(Draw_Item* items, int lo, int hi);

}  // namespace Orvane
