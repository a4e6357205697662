/*
 * Turns the pilots' draw calls and the contest's state into objects the scene sets can render. A
 * pilot's call enters through a wrapper, is dropped if it comes from a foreign thread, and lands
 * in a fixed pool or buffer for screen or world space. Texts are made visible at once, while lines
 * wait in their buffer until Show_Debug_Lines passes them to a shape. Set_Up_HUD has to run first,
 * since it records the accepted thread and puts the objects in their sets.
 */
#include "contest/debug_drawing.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "media/renderer.h"
#include "media/texture_manager.h"

namespace Game_State {

namespace {

constexpr float Text_Size = 0.032f;        // screen units, width of a character cell
constexpr float World_Text_Height = 2.0f;  // metres at scale 1
constexpr float Meter_Width = 0.1024f;
constexpr float Meter_Height = 0.0256f;
constexpr double Full_Bar_Width = 0.10239999741315842;  // single-precision 0.1024, widened
constexpr float Arrow_Hide_Radius_Squared = 450.0f;     // (half the 30-unit view's diagonal)^2
constexpr float Colour_Byte_Scale = 1.0f / 255.0f;

// Picks the 8 bits that start at the given shift and maps 0..255 to 0..1. For 0x80FF4000, shift 16
// yields 0xFF, about 1.0, and shift 24 yields 0x80, about 0.502.
float Colour_Byte(std::uint32_t colour, int shift) {
    return static_cast<float>((colour >> shift) & 0xFFu) * Colour_Byte_Scale;
}

// The callbacks as pilots receive them: the flag arrives as a raw byte. The pilot calls them
// through the interface's type, whose bool is passed exactly as a byte is; the sanitizer's
// function-type check would flag that difference, so it is waived for these two.
#if defined(__clang__)
#define QUARN_PILOT_ENTRY __attribute__((no_sanitize("function")))
#else
#define QUARN_PILOT_ENTRY
#endif

// The thread the contest runs on (set with the HUD). Nothing of the drawing is locked, so calls
// a pilot makes from a thread of its own are ignored rather than raced.
std::atomic<std::thread::id> contest_thread{};

// Until Set_Up_HUD stores an id, the default one matches no running thread, so every pilot call is
// ignored. Relaxed order is enough because only the id itself is compared.
bool On_Contest_Thread() {
    return std::this_thread::get_id() == contest_thread.load(std::memory_order_relaxed);
}

QUARN_PILOT_ENTRY void Pilot_Text(float x, float y, float scale, std::uint8_t screen_space,
                                  std::uint32_t colour, const char* text) {
    if (!On_Contest_Thread()) return;
    Draw_Debug_Text(x, y, scale, screen_space != 0, colour, text);
}

QUARN_PILOT_ENTRY void Pilot_Line(float x1, float y1, float x2, float y2, std::uint8_t screen_space,
                                  std::uint32_t colour) {
    if (!On_Contest_Thread()) return;
    Draw_Debug_Line(x1, y1, x2, y2, screen_space != 0, colour);
}

// A focus index past the end of the list means that no lander has the focus, and gives null.
const Lander_Entry* Focused_Lander(const Contest& contest) {
    if (contest.focused_lander >= contest.landers.size()) return nullptr;
    return &contest.landers[contest.focused_lander];
}

void Show_Fuel_Meter(HUD_Objects& hud, const Lander_Entry& lander) {
    // Only the width follows the fuel, so the height and depth size given at set-up are read back
    // and kept. A fuel of 100 fills the bar to 0.1024, and 0 leaves it no width.
    const Orvane::Vector3 kept = hud.Fuel_Bar.Get_Size();
    hud.Fuel_Bar.Set_Size(static_cast<float>(lander.fuel / 100 * Full_Bar_Width), kept.y, kept.z);
    hud.Fuel_Bar.Set_Visible(true);
    hud.Fuel_Frame.Set_Visible(true);
}

}  // namespace

HUD_Objects& HUD() {
    static HUD_Objects* const objects = new HUD_Objects;
    return *objects;
}

Quarn_AI::Text_Callback Pilot_Text_Callback() {
    // The wrapper takes a byte where the callback type has a bool, so a cast is needed. It goes
    // through void (*)(), which GCC and Clang accept as a generic function pointer without a cast
    // warning.
    return reinterpret_cast<Quarn_AI::Text_Callback>(reinterpret_cast<void (*)()>(&Pilot_Text));
}

Quarn_AI::Line_Callback Pilot_Line_Callback() {
    return reinterpret_cast<Quarn_AI::Line_Callback>(reinterpret_cast<void (*)()>(&Pilot_Line));
}

void Set_Up_HUD(HUD_Objects& hud, const Contest& contest) {
    contest_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const float aspect = contest.aspect;

    hud.Name_Label.position = {0.7f, 0.89f, 0.2f};
    hud.Name_Label.Set_Text("00000000");
    hud.Name_Label.Set_Colour(0.7f, 0.7f, 0.7f, 1.0f);
    hud.Name_Label.Set_Size(Text_Size, Text_Size * aspect, 1.0f);
    hud.Name_Label.Add_To_Scene_Set(contest.hud_set);

    for (int i = 0; i < Debug_Text_Capacity; ++i) {
        // Index 0 pairs the screen text with the HUD set and index 1 the world text with the arena
        // set; the line shapes below use the same pairing.
        Orvane::Text_Graphic_Object* texts[2] = {&hud.Screen_Debug_Texts.texts[i],
                                                 &hud.World_Debug_Texts.texts[i]};
        Orvane::SceneSet* sets[2] = {contest.hud_set, contest.arena_set};
        for (int k = 0; k < 2; ++k) {
            texts[k]->Set_Text("");
            texts[k]->Set_Visible(false);
            // Screen positions run from 0 to 1 on both axes, so the height is multiplied by the
            // aspect to keep a cell square in pixels: at aspect 1.5 it is 0.048 high for a width
            // of 0.032.
            texts[k]->Set_Size(Text_Size, Text_Size * aspect, 1.0f);
            texts[k]->position = {0.0f, 0.0f, Debug_Depth};
            texts[k]->Add_To_Scene_Set(sets[k]);
        }
    }
    hud.Screen_Debug_Texts.count = 0;
    hud.World_Debug_Texts.count = 0;
    hud.Screen_Debug_Lines.count = 0;
    hud.World_Debug_Lines.count = 0;

    Orvane::Vertex_Shape_Object* shapes[2] = {&hud.Screen_Line_Shape, &hud.World_Line_Shape};
    Orvane::SceneSet* shape_sets[2] = {contest.hud_set, contest.arena_set};
    for (int k = 0; k < 2; ++k) {
        shapes[k]->Set_Visible(false);
        // Room for a full line buffer is reserved now, so that passing on lines during flight need
        // not allocate.
        shapes[k]->vertex_list.Reserve(Debug_Line_Vertex_Capacity);
        shapes[k]->position = {0.0f, 0.0f, Debug_Depth};
        shapes[k]->Add_To_Scene_Set(shape_sets[k]);
    }

    hud.Goal_Arrow.player.Add_Animation("anims/arrow.ani", "idle");
    hud.Goal_Arrow.player.Play("idle", true);
    hud.Goal_Arrow.visible = false;
    hud.Goal_Arrow.Add_To_Scene_Set(contest.arena_set);

    hud.Fuel_Frame.Set_Texture(Orvane::Textures().Load_Texture("gfx/fuel_meter_frame.png"));
    hud.Fuel_Frame.Set_Size(Meter_Width, Meter_Height * aspect, 1.0f);
    hud.Fuel_Frame.position = {0.75f, 0.9f, 0.1f};
    hud.Fuel_Frame.Add_To_Scene_Set(contest.hud_set);

    hud.Fuel_Bar.Set_Texture(Orvane::Textures().Load_Texture("gfx/fuel_meter_bg.png"));
    hud.Fuel_Bar.Set_Size(Meter_Width, Meter_Height * aspect, 1.0f);
    // The bar shares the frame's x and y and differs only in depth, so the two stay aligned while
    // the bar's width changes.
    hud.Fuel_Bar.position = {0.75f, 0.9f, 0.15f};
    hud.Fuel_Bar.Add_To_Scene_Set(contest.hud_set);
}

void Release_HUD(HUD_Objects& hud) {
    // The handles are read from the objects, so the textures have to be released before Reset
    // clears these.
    Orvane::Textures().Release_Texture(hud.Fuel_Frame.Get_Texture());
    Orvane::Textures().Release_Texture(hud.Fuel_Bar.Get_Texture());

    hud.Fuel_Frame.Reset();
    hud.Fuel_Bar.Reset();
    hud.Name_Label.Reset();
    hud.Goal_Arrow.Reset();

    for (int i = 0; i < Debug_Text_Capacity; ++i) {
        hud.World_Debug_Texts.texts[i].Reset();
        hud.Screen_Debug_Texts.texts[i].Reset();
    }
    hud.World_Debug_Texts.count = 0;
    hud.Screen_Debug_Texts.count = 0;
    hud.World_Debug_Lines.count = 0;
    hud.Screen_Debug_Lines.count = 0;

    hud.Screen_Line_Shape.Reset();
    hud.World_Line_Shape.Reset();
}

void Draw_Debug_Text(float x, float y, float scale, bool screen_space, std::uint32_t colour,
                     const char* text) {
    HUD_Objects& hud = HUD();
    Debug_Text_Pool& pool = screen_space ? hud.Screen_Debug_Texts : hud.World_Debug_Texts;
    if (pool.count >= Debug_Text_Capacity) return;

    const Contest& contest = Contest_Data();
    Orvane::Text_Graphic_Object& object = pool.texts[pool.count];
    object.Set_Text(text ? text : "");
    object.Set_Visible(true);
    if (screen_space) {
        object.position.x = x * contest.inverse_width;
        object.position.y = y * contest.inverse_height;
    } else {
        object.position.x = x;
        // World texts come in the pilot's frame, whose y runs the other way: with a flip of 500, a
        // pilot's y of 120 lands at world y 380.
        object.position.y = Pilot_Frame_Flip - y;
    }
    // The colour is packed with alpha in the top byte, then red, green and blue: 0xFF00FF00 is
    // opaque green.
    object.Set_Colour(Colour_Byte(colour, 16), Colour_Byte(colour, 8), Colour_Byte(colour, 0),
                      Colour_Byte(colour, 24));
    if (screen_space) {
        object.Set_Size(Text_Size * scale, Text_Size * contest.aspect * scale, 1.0f);
    } else {
        object.Set_Size(World_Text_Height * scale, World_Text_Height * scale, 1.0f);
    }
    // The count is also the index of the next free text, and Clear_Debug_Drawing hides just the
    // texts below it.
    ++pool.count;
}

void Draw_Debug_Line(float x1, float y1, float x2, float y2, bool screen_space,
                     std::uint32_t colour) {
    HUD_Objects& hud = HUD();
    Debug_Line_Buffer& buffer = screen_space ? hud.Screen_Debug_Lines : hud.World_Debug_Lines;
    // A line is stored whole or not at all. The count grows by two, so the last line that fits
    // starts at vertex 65534.
    if (buffer.count + 2 > Debug_Line_Vertex_Capacity) return;

    if (!screen_space) {
        y1 = Pilot_Frame_Flip - y1;
        y2 = Pilot_Frame_Flip - y2;
    }
    buffer.vertices[buffer.count] = {x1, y1, Debug_Depth, colour, 0.0f, 0.0f};
    buffer.vertices[buffer.count + 1] = {x2, y2, Debug_Depth, colour, 0.0f, 0.0f};
    buffer.count += 2;
}

void Clear_Debug_Drawing() {
    HUD_Objects& hud = HUD();
    for (Debug_Text_Pool* pool : {&hud.Screen_Debug_Texts, &hud.World_Debug_Texts}) {
        // Texts past the count are hidden already, so only those in use need a call.
        for (int i = 0; i < pool->count; ++i) pool->texts[i].Set_Visible(false);
        pool->count = 0;
    }
    hud.Screen_Debug_Lines.count = 0;
    hud.World_Debug_Lines.count = 0;
    // Show_Debug_Lines never hides a shape, so without this the old lines would stay on screen
    // after a step that draws none.
    hud.Screen_Line_Shape.Set_Visible(false);
    hud.World_Line_Shape.Set_Visible(false);
}

void Show_Debug_Lines() {
    HUD_Objects& hud = HUD();
    struct Pair {
        Debug_Line_Buffer* lines;
        Orvane::Vertex_Shape_Object* shape;
    };
    for (const Pair& p : {Pair{&hud.Screen_Debug_Lines, &hud.Screen_Line_Shape},
                          Pair{&hud.World_Debug_Lines, &hud.World_Line_Shape}}) {
        // An empty buffer leaves its shape as Clear_Debug_Drawing left it, hidden. The buffers are
        // not emptied here, so a frame that runs no simulation step shows the last step's lines
        // again.
        if (p.lines->count <= 0) continue;
        p.shape->vertex_list.Set_Vertices(Orvane::Primitive_Line_List, p.lines->vertices,
                                          p.lines->count);
        p.shape->Set_Visible(true);
    }
}

void Update_HUD(HUD_Objects& hud, const Contest& contest, int camera_mode, float camera_zoom) {
    const Lander_Entry* lander = Focused_Lander(contest);
    // The HUD keeps what it last showed when there is no focused lander to describe.
    if (!lander || !lander->lander) return;

    if (camera_mode == Camera_Follow) {
        const Orvane::Vector3 at = lander->lander->position;
        const Orvane::Vector3 goal = contest.goal_position;
        hud.Goal_Arrow.position = at;
        const float dx = at.x - goal.x;
        const float dy = at.y - goal.y;
        const float zoom = camera_zoom;
        // Squared distances are compared, which saves a square root, and the radius grows with the
        // view. A goal 20 units away on both axes gives 800: at zoom 1 the limit is 450 and the
        // arrow shows, at zoom 2 it is 1800 and the arrow is hidden.
        if (dx * dx + dy * dy < zoom * zoom * Arrow_Hide_Radius_Squared) {
            hud.Goal_Arrow.visible = false;
        } else {
            // The angle is in radians and runs from the lander to the goal, the reverse of dx and
            // dy above. A goal straight up in world y gives pi / 2.
            const float heading = static_cast<float>(
                std::atan2(static_cast<double>(goal.y - at.y), static_cast<double>(goal.x - at.x)));
            hud.Goal_Arrow.Set_Rotation(0.0f, 0.0f, heading);
            hud.Goal_Arrow.visible = true;
        }
        Show_Fuel_Meter(hud, *lander);
        hud.Name_Label.Set_Visible(true);
    } else {
        Show_Fuel_Meter(hud, *lander);
        // The arrow has to be hidden here, or it would stay visible after a switch from follow
        // mode.
        hud.Goal_Arrow.visible = false;
        hud.Name_Label.Set_Visible(true);
    }
}

void Show_Focused_Name(HUD_Objects& hud, Orvane::Renderer& renderer, const char* name) {
    hud.Name_Label.Set_Text(name ? name : "");
    // The width depends on the text, so it is measured after Set_Text. With the meter at 0.75 and
    // 0.1024 wide, a name 0.0624 wide starts at 0.77; a name wider than the meter starts to its
    // left and overhangs both sides equally.
    const float width = hud.Name_Label.Measure_Width(renderer);
    hud.Name_Label.position.x =
        hud.Fuel_Frame.position.x + (hud.Fuel_Frame.Get_Size().x - width) * 0.5f;
}

}  // namespace Game_State
