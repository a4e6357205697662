// The main loop: frame times from the counter, one stack update and one message per frame,
// and the two ways it ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/app_globals.h"
#include "app/app_window.h"
#include "app/game_state.h"
#include "app/main_loop.h"
#include "platform/counter.h"
#include "platform/null/null_window.h"
#include "platform/services.h"
#include "support/scripted_counter.h"

namespace {

using namespace Orvane;

struct Frame_Log {
    std::vector<double> seconds;
    std::vector<int> pumps_before_update;
    int exits = 0;
    int deletes = 0;
};

constexpr int Backstop_Frame = 100;

class Scripted_State : public Game_State_Base {
public:
    Scripted_State(Frame_Log* log, Platform::Null_Window* window) : log_(log), window_(window) {}
    ~Scripted_State() override { ++log_->deletes; }
    void Enter(Renderer*) override {}
    void Update(double seconds) override {
        log_->seconds.push_back(seconds);
        log_->pumps_before_update.push_back(window_->Pump_Count());
        const int frame = static_cast<int>(log_->seconds.size());
        if (frame == finish_in_frame) finished = true;
        if (frame == quit_in_frame) window_->Request_Quit();
        // A loop that misses the quit flag ends here, and the test fails on its counts
        // instead of running forever.
        if (frame == Backstop_Frame) finished = true;
    }
    void Exit() override { ++log_->exits; }

    int finish_in_frame = -1;
    int quit_in_frame = -1;

private:
    Frame_Log* log_;
    Platform::Null_Window* window_;
};

class Main_Loop_Test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_App_Globals();
        Platform::Services services;
        services.window = &device;
        Platform::Install_Services(services);
        Platform::Install_Counter(&counter);
        window.Create("Quarn Lander", 100, 100, 1280, 800, nullptr);
    }
    void TearDown() override {
        stack.Reset();
        Reset_App_Globals();
    }
    Scripted_State* Push_State() {
        auto* state = new Scripted_State(&log, &device);
        stack.Push_Initial(state, context);
        return state;
    }

    Platform::Null_Window device;
    Test_Support::Scripted_Counter counter{1000};  // the scripted readings in turn
    App_Window window;
    Game_State_Manager stack;
    Frame_Log log;
    Renderer* const context = reinterpret_cast<Renderer*>(0x99);
};

TEST_F(Main_Loop_Test, Frame_Time_Is_The_Counter_Difference_Of_Consecutive_Frames) {
    Scripted_State* state = Push_State();
    state->finish_in_frame = 4;
    counter.readings = {1500, 1750, 3750, 3751, 3751};

    const std::int64_t frames = Run_Main_Loop(window, stack, context, 1000);

    // Four updates; the fifth frame finds the stack empty and still pumps its message.
    ASSERT_EQ(log.seconds.size(), 4u);
    EXPECT_DOUBLE_EQ(log.seconds[0], 0.5);  // from the start-up reading
    EXPECT_DOUBLE_EQ(log.seconds[1], 0.25);
    EXPECT_DOUBLE_EQ(log.seconds[2], 2.0);  // not limited here
    EXPECT_DOUBLE_EQ(log.seconds[3], 0.001);
    EXPECT_EQ(log.pumps_before_update, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(device.Pump_Count(), 5);
    EXPECT_EQ(log.exits, 1);
    EXPECT_EQ(log.deletes, 1);
    EXPECT_EQ(counter.next, 5u);
}

TEST_F(Main_Loop_Test, Quit_Ends_The_Loop_After_Finishing_That_Frame) {
    Scripted_State* state = Push_State();
    state->quit_in_frame = 2;  // the window is closed during the second frame
    counter.readings = {10, 20, 30, 40};

    const std::int64_t frames = Run_Main_Loop(window, stack, context, 0);

    // The third frame sees the flag at its top and still updates and pumps.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(log.seconds.size(), 3u);
    EXPECT_EQ(device.Pump_Count(), 3);
    // The state stays on the stack, neither exited nor deleted.
    EXPECT_EQ(log.exits, 0);
    EXPECT_EQ(log.deletes, 0);
    EXPECT_EQ(stack.Top(), state);
}

TEST_F(Main_Loop_Test, Quit_Before_The_First_Frame_Still_Runs_One_Frame) {
    Push_State();
    device.Request_Quit();
    counter.readings = {5};
    EXPECT_EQ(Run_Main_Loop(window, stack, context, 5), 1);
    ASSERT_EQ(log.seconds.size(), 1u);
    EXPECT_EQ(log.seconds[0], 0.0);
    EXPECT_EQ(device.Pump_Count(), 1);
}

TEST_F(Main_Loop_Test, Empty_Stack_Ends_After_One_Frame) {
    counter.readings = {1};
    EXPECT_EQ(Run_Main_Loop(window, stack, context, 0), 1);
    EXPECT_EQ(device.Pump_Count(), 1);
}

TEST_F(Main_Loop_Test, Failed_Counter_Reading_Gives_A_Zero_Frame) {
    Scripted_State* state = Push_State();
    state->finish_in_frame = 2;
    counter.fail = true;
    Run_Main_Loop(window, stack, context, 777);
    EXPECT_EQ(log.seconds, (std::vector<double>{0.0, 0.0}));
}

// Without a picture the loop sleeps after each frame until the next step is due, counted from
// the frame's own reading; a frame that overran its step does not sleep.
std::vector<double> sleeps;
double Step_Due() { return 0.01; }
void Record_Sleep(double seconds) { sleeps.push_back(seconds); }

TEST_F(Main_Loop_Test, Without_A_Picture_Each_Frame_Sleeps_Until_The_Next_Step_Is_Due) {
    Scripted_State* state = Push_State();
    state->finish_in_frame = 3;
    sleeps.clear();
    // Frame start, frame end, ...: the counter runs at 1000 ticks per second here.
    counter.readings = {100, 104, 114, 130, 130, 135};
    const Frame_Pacing pacing{Step_Due, Record_Sleep};
    EXPECT_EQ(Run_Main_Loop(window, stack, context, 90, &pacing), 4);
    // The first frame took 4 ms: 6 ms left; the second took 16 ms: no wait; the third 5 ms;
    // the fourth finds the stack empty and ends the loop without a wait.
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_NEAR(sleeps[0], 0.006, 1e-12);
    EXPECT_NEAR(sleeps[1], 0.005, 1e-12);
    EXPECT_EQ(log.seconds, (std::vector<double>{0.01, 0.014, 0.016}));
}

}  // namespace
