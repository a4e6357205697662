// The per-frame drawing paths of the media layer on the recording device (recording off):
// sprite quads (the contest draws about a thousand a frame), text and animation playback.
// Each benchmark reports the heap allocations it made per item; the drawing paths must make
// none.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"

#include "media/animation.h"
#include "media/bitmap_font.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/null/recording_graphics_device.h"
#include "platform/services.h"

namespace {

using namespace Orvane;

// Brings the drawing layer up on the recording device for one benchmark and takes it down again.
// The installed services point at the device member, so they are set in the constructor body, once
// the device exists, and reset in the destructor body, before it is destroyed.
struct Started_Renderer {
    Started_Renderer() {
        Platform::Services services;
        services.graphics = &device;
        Platform::Install_Services(services);
        renderer.Start_Up(nullptr, 0, 0, false);
    }
    // The renderer and the textures go first, while the device is still installed; the services
    // are reset last.
    ~Started_Renderer() {
        renderer.Shut_Down();
        Textures().Release_All();
        Reset_Renderer_State();
        Platform::Reset_Services();
    }
    Platform::Recording_Graphics_Device device;
    Renderer renderer;
};

// `before` must be read after a benchmark's setup, so that loading and start-up are not charged to
// the items. The result is an average: one allocation per frame of 1000 quads shows as 0.001. With
// no items it reports 0 instead of dividing by zero.
void Report_Allocations(benchmark::State& state, long before, long items) {
    state.counters["allocations_per_item"] =
        items ? static_cast<double>(Allocation_Count() - before) / static_cast<double>(items) : 0.0;
    state.SetItemsProcessed(items);
}

// The item here is one quad, not one frame, so the cost of beginning, ending and presenting a
// frame is spread over 1000 quads.
void BM_Thousand_Quads(benchmark::State& state) {
    Started_Renderer r;
    const std::int32_t texture = Textures().Load_Texture("missing.png");
    const long before = Allocation_Count();
    long quads = 0;
    for (auto _ : state) {
        r.renderer.Begin_Frame();
        for (int i = 0; i < 1000; ++i) {
            r.renderer.Set_Translation(static_cast<float>(i), 0.0f, 0.5f);
            // Each push is matched by the pop after the quad, so the colour stack is as deep after
            // a frame as before it.
            r.renderer.Push_Colour(1.0f, 1.0f, 1.0f, 0.5f);
            r.renderer.Draw_Quad(-16.0f, -8.0f, 32.0f, 16.0f, 0.0f, texture, true);
            r.renderer.Pop_Colour();
        }
        r.renderer.End_Frame();
        r.renderer.Present_Frame();
        quads += 1000;
    }
    Report_Allocations(state, before, quads);
}
BENCHMARK(BM_Thousand_Quads);

void BM_Text_Line(benchmark::State& state) {
    Started_Renderer r;
    // A font of 96 equal glyphs on a 1024 x 16 image, set up in memory.
    Bitmap_Font& font = Font();
    font.image_width = 1024.0f;
    font.image_height = 16.0f;
    font.first_character = 32;
    font.last_character = 127;
    // A glyph record holds the start and width as fractions of the image width: 'A' (65) starts at
    // 33/96 = 0.34375. The loop runs one past last_character, and that entry, 128, starts at 1.0,
    // the right edge.
    for (int c = 32; c <= 128; ++c) font.glyphs[c] = Glyph_Record{(c - 32) / 96.0f, 1.0f / 96.0f};
    const long before = Allocation_Count();
    long lines = 0;
    for (auto _ : state) {
        // DoNotOptimize uses the returned value, so the call cannot be dropped as having no
        // effect.
        benchmark::DoNotOptimize(
            r.renderer.Draw_Text("Fuel 73.5  speed 4.2", 10.0f, 20.0f, 0.1f, 16.0f, 1.0f));
        ++lines;
    }
    Report_Allocations(state, before, lines);
    // The font filled in above is reached through Font() and not owned by this function, so it is
    // reset here or the made-up glyphs would outlive the benchmark.
    Reset_Font();
}
BENCHMARK(BM_Text_Line);

void BM_Animation_Step_And_Draw(benchmark::State& state) {
    Started_Renderer r;
    Animation_Player player;
    Animation* animation = nullptr;
    {
        // A four-frame Linear loop with one event, built in memory.
        const std::int32_t id = Animations().Load_Animation("bench_missing.ani");
        // The lookup hands out a const pointer; the cast lets the frames be added directly to the
        // animation that the player later finds by id.
        animation = const_cast<Animation*>(Animations().Get_Animation(id));
        for (int i = 0; i < 4; ++i) {
            Animation_Frame* frame = new Animation_Frame;
            frame->duration = 0.1f;
            frame->interpolation = Interpolation_Linear;
            // The offset differs from frame to frame, which gives the linear interpolation
            // something to work on.
            frame->visual_offset = Vector3{static_cast<float>(i), 0.0f, 0.0f};
            animation->frames.push_back(frame);
        }
        animation->events.push_back(new Animation_Event);
        // The name in this entry is the one Play is given below, so the entry has to be in the set
        // before that call.
        player.set.push_back(Animation_Set_Entry{{'a'}, id});
        player.Play("a", true);
    }
    const long before = Allocation_Count();
    long steps = 0;
    for (auto _ : state) {
        // The four durations add up to 0.4, forty times this step, so a long run goes through
        // every frame and round the loop many times.
        player.Advance(0.01f);
        player.Draw(r.renderer);
        ++steps;
    }
    Report_Allocations(state, before, steps);
    // The player lets go of its set before the animations it refers to by id are reset.
    player.Clear();
    Animations().Reset();
}
BENCHMARK(BM_Animation_Step_And_Draw);

}  // namespace

BENCHMARK_MAIN();
