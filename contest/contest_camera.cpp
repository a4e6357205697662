/*
 * Decides, before a scene is rendered, where the contest's camera stands and how much of the world
 * it shows. The mode and zoom live in one process-wide Camera_State that the toggle and zoom
 * functions change between renders. Camera_Callback reads it, writes position and view size into
 * the camera it is given, updates the HUD, and last sizes the background from those values.
 */
#include "contest/contest_camera.h"

#include "contest/debug_drawing.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/vertex_shape_object.h"
#include "engine/scene/camera.h"

namespace Game_State {

namespace {

constexpr double Overview_Inset = 0.25;  // of a cell, inside the first rock column and row
constexpr double Overview_Reach = 0.75;  // of a cell, into the last rock column and row
constexpr std::uint32_t Opaque_White = 0xFFFFFFFFu;

Camera_State& Storage() {
    static Camera_State state;
    return state;
}

// Gives the background its parallax. When the camera moves 30 units, a vertex moving with it gains
// 30 / 30 = 1 from the first term and loses 30 * 0.02 = 0.6 to the second, so the texture slides
// by 0.4 of a repeat instead of a whole one.
float Background_Coordinate(float vertex, float camera) {
    return static_cast<float>(vertex * Background_Texture_Scale -
                              camera * Background_Texture_Shift);
}

}  // namespace

Camera_State& Camera_Data() { return Storage(); }

void Reset_Camera_State() { Storage() = Camera_State{}; }

void Toggle_Camera_Mode() {
    Camera_State& state = Storage();
    if (state.camera_mode == Camera_Follow) {
        state.camera_mode = Camera_Overview;
    } else if (state.camera_mode == Camera_Overview) {
        state.camera_mode = Camera_Follow;
    }
}

// The zoom multiplies the follow view's size, so a larger value shows more of the world. A result
// past the limit is clamped: 1.9 * 1.111 is about 2.11 and becomes 2.
void Zoom_In() {
    Camera_State& state = Storage();
    state.camera_zoom = static_cast<float>(state.camera_zoom * Zoom_In_Factor);
    if (state.camera_zoom > Largest_Zoom) state.camera_zoom = Largest_Zoom;
}

void Zoom_Out() {
    Camera_State& state = Storage();
    state.camera_zoom = static_cast<float>(state.camera_zoom * Zoom_Out_Factor);
    if (state.camera_zoom < Smallest_Zoom) state.camera_zoom = Smallest_Zoom;
}

void Camera_Callback(Orvane::Game_Camera_Object* camera) {
    if (!camera) return;
    // The camera view's C-style callback: the contest's data is fetched here and handed on.
    const Camera_State& state = Storage();
    const Contest& contest = Contest_Data();
    HUD_Objects& hud = HUD();
    Terrain_State& terrain = Terrain();

    if (state.camera_mode == Camera_Follow) {
        // Without a valid focus the camera and HUD keep their last values; only the background is
        // fitted again.
        if (contest.focused_lander < contest.landers.size()) {
            const Lander_Entry& lander = contest.landers[contest.focused_lander];
            camera->FOV_Width = state.camera_zoom * Follow_View_Size;
            camera->FOV_Height = camera->FOV_Width;
            if (lander.lander) camera->position = lander.lander->position;
            Update_HUD(hud, contest, Camera_Follow, state.camera_zoom);
        }
    } else if (state.camera_mode == Camera_Overview) {
        // Rock columns 2 to 9 give a view from 2.25 to 9.75 cells: 7.5 cells wide, centred at 6
        // cells.
        const Terrain_State& rock = terrain;
        const float x0 = static_cast<float>((rock.rock_min_x + Overview_Inset) * Cell_Size);
        const float y0 = static_cast<float>((rock.rock_min_y + Overview_Inset) * Cell_Size);
        const float x1 = static_cast<float>((rock.rock_max_x + Overview_Reach) * Cell_Size);
        const float y1 = static_cast<float>((rock.rock_max_y + Overview_Reach) * Cell_Size);
        const float w = x1 - x0;
        const float h = y1 - y0;
        camera->position.x = static_cast<float>(x0 + w * 0.5);
        camera->position.y = static_cast<float>(y0 + h * 0.5);
        camera->FOV_Width = w;
        camera->FOV_Height = h;
        Update_HUD(hud, contest, Camera_Overview, state.camera_zoom);
    }
    Fit_Background(terrain, *camera);
}

void Background_Quad(float x, float y, float fov_width, float fov_height,
                     Orvane::Scene_Vertex (&quad)[4]) {
    // The longer view side serves as half the quad's side, so the quad overhangs the view all
    // round: a 30 by 20 view at (100, 50) gets x 70 to 130 and y 20 to 80.
    const float s = fov_width >= fov_height ? fov_width : fov_height;
    const float xs[4] = {x - s, x + s, x - s, x + s};
    const float ys[4] = {y - s, y - s, y + s, y + s};
    for (int i = 0; i < 4; ++i) {
        quad[i] = {xs[i],
                   ys[i],
                   Background_Depth,
                   Opaque_White,
                   Background_Coordinate(xs[i], x),
                   Background_Coordinate(ys[i], y)};
    }
}

void Fit_Background(Terrain_State& terrain, const Orvane::Game_Camera_Object& camera) {
    Orvane::Scene_Vertex quad[4];
    Background_Quad(camera.position.x, camera.position.y, camera.FOV_Width, camera.FOV_Height,
                    quad);
    terrain.background.vertex_list.Set_Vertices_Exact(Orvane::Primitive_Triangle_Strip, quad, 4);
}

}  // namespace Game_State
