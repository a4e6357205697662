// The contest camera: the follow callback the camera view calls before it renders each scene
// manager. In follow mode the view is a square of 30 x camera_zoom world units centred on the
// focused lander; in overview mode it spans the cave's rock. The callback then updates the HUD
// and fits the parallax background quad around the view.
#pragma once

#include "contest/contest.h"
#include "platform/types.h"

namespace Orvane {
class Game_Camera_Object;
}

namespace Game_State {

struct Terrain_State;

constexpr float Follow_View_Size = 30.0f;               // world units at camera_zoom 1
constexpr double Zoom_In_Factor = 1.1109999418258667;   // single-precision 1.111, widened
constexpr double Zoom_Out_Factor = 0.8999999761581421;  // single-precision 0.9, widened
constexpr float Largest_Zoom = 2.0f;
constexpr float Smallest_Zoom = 0.65f;
constexpr double Background_Texture_Scale = 0.03333333507180214;   // per world unit
constexpr double Background_Texture_Shift = 0.019999999552965164;  // per unit of camera motion
constexpr float Background_Depth = 1.0f;

// Process-wide; neither is reset between maps or when the contest is entered again.
struct Camera_State {
    int camera_mode = Camera_Follow;
    float camera_zoom = 1.0f;  // kept within 0.65 .. 2.0 by the zoom operations
};
Camera_State& Camera_Data();
// Back to follow mode at zoom 1 (tests).
void Reset_Camera_State();

// Frames the view for the current mode, updates the HUD, fits the background.
void Camera_Callback(Orvane::Game_Camera_Object* camera);
void Toggle_Camera_Mode();
void Zoom_In();
void Zoom_Out();
// Sets the terrain's background quad around the camera.
void Fit_Background(Terrain_State& terrain, const Orvane::Game_Camera_Object& camera);
// The quad's four vertices (triangle-strip order) for a camera at (x, y) with that view.
void Background_Quad(float x, float y, float fov_width, float fov_height,
                     Orvane::Scene_Vertex (&quad)[4]);

}  // namespace Game_State
