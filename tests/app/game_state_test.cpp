// The game-state stack: entering, updating, finishing, replacing and deleting states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_state.h"

namespace {

using Orvane::Game_State_Base;
using Orvane::Game_State_Manager;
using Orvane::Renderer;

// Writes every call (and its own deletion) into a shared log.
class Logged_State : public Game_State_Base {
public:
    // The log and the stack are borrowed: both must outlive the state, whose destructor still
    // writes to the log.
    Logged_State(std::string name, std::vector<std::string>* log, Game_State_Manager* stack)
        : name_(std::move(name)), log_(log), stack_(stack) {}
    ~Logged_State() override { log_->push_back(name_ + ".delete"); }

    void Enter(Renderer* context) override {
        log_->push_back(name_ + ".enter");
        entered_with = context;
        // Tells the two ways in apart: a pushed state is entered before it is on the stack
        // (false), a replacement after (true).
        top_when_entered = stack_->Top() == this;
        // Raises the flag before the first Update, to show that the stack looks at it again right
        // after entering a replacement.
        if (finish_on_enter) finished = true;
    }
    void Update(double seconds) override {
        log_->push_back(name_ + ".update");
        last_seconds = seconds;
        if (finish_on_update) finished = true;
    }
    void Exit() override { log_->push_back(name_ + ".exit"); }

    Renderer* entered_with = nullptr;
    bool top_when_entered = false;
    bool finish_on_enter = false;
    bool finish_on_update = false;
    double last_seconds = 0.0;

private:
    std::string name_;
    std::vector<std::string>* log_;
    Game_State_Manager* stack_;
};

using Log = std::vector<std::string>;

class Game_State_Stack : public ::testing::Test {
protected:
    // Deletes the states left over while the log still exists. Members are destroyed in reverse
    // order, so `log` goes before `stack`, and a state deleted after that would write into a
    // destroyed vector.
    void TearDown() override { stack.Reset(); }
    // The caller owns the new state until the stack takes it, by a push or as a replacement; from
    // then on the stack deletes it.
    Logged_State* Make(const char* name) { return new Logged_State(name, &log, &stack); }

    Game_State_Manager stack;
    Log log;
    // A made-up address that is passed along and compared; no Renderer stands behind it, so a
    // state here must not dereference it.
    Renderer* const context = reinterpret_cast<Renderer*>(0x1234);
};

TEST_F(Game_State_Stack, Empty_Stack_Reports_False) {
    EXPECT_FALSE(stack.Update(0.1, context));
    stack.Push_Initial(nullptr, context);  // ignored
    EXPECT_TRUE(stack.Is_Empty());
}

TEST_F(Game_State_Stack, Push_Enters_Before_Appending_Then_Updates_Only_The_Top) {
    Logged_State* a = Make("a");
    stack.Push_Initial(a, context);
    EXPECT_EQ(a->entered_with, context);
    EXPECT_FALSE(a->top_when_entered);  // entered first, appended after
    Logged_State* b = Make("b");
    stack.Push_Initial(b, context);

    EXPECT_TRUE(stack.Update(0.25, context));
    EXPECT_TRUE(stack.Update(0.5, context));
    // "a" gets no update while "b" lies above it, though both stay on the stack, as the depth of 2
    // shows.
    EXPECT_EQ(log, (Log{"a.enter", "b.enter", "b.update", "b.update"}));
    EXPECT_EQ(b->last_seconds, 0.5);
    EXPECT_EQ(stack.Depth(), 2u);
}

TEST_F(Game_State_Stack, Finished_State_Is_Exited_And_Deleted_On_The_Next_Update) {
    Logged_State* a = Make("a");
    a->finish_on_update = true;
    stack.Push_Initial(a, context);

    // The frame that sets the flag runs normally; the next one removes the state first.
    EXPECT_TRUE(stack.Update(0.1, context));
    EXPECT_EQ(log, (Log{"a.enter", "a.update"}));
    // Removing the last state leaves the stack empty, so this call already reports false.
    EXPECT_FALSE(stack.Update(0.1, context));
    EXPECT_EQ(log, (Log{"a.enter", "a.update", "a.exit", "a.delete"}));
    EXPECT_TRUE(stack.Is_Empty());
}

TEST_F(Game_State_Stack, Replacement_Happens_Within_One_Update) {
    Logged_State* a = Make("a");
    stack.Push_Initial(a, context);
    Logged_State* b = Make("b");
    // Set from outside after the push, so the next Update finds it before "a" is updated; the log
    // below therefore has no "a.update".
    a->next_state = b;
    // Drops the entries of the pushes, so the comparison covers the Update under test alone.
    log.clear();

    EXPECT_TRUE(stack.Update(0.75, context));
    EXPECT_EQ(log, (Log{"a.exit", "a.delete", "b.enter", "b.update"}));
    EXPECT_TRUE(b->top_when_entered);  // appended first, entered after
    EXPECT_EQ(b->entered_with, context);
    EXPECT_EQ(b->last_seconds, 0.75);
    EXPECT_EQ(stack.Top(), b);
    EXPECT_EQ(stack.Depth(), 1u);
}

TEST_F(Game_State_Stack, Replacement_Flags_Are_Looked_At_In_The_Same_Update) {
    Logged_State* a = Make("a");
    stack.Push_Initial(a, context);
    Logged_State* b = Make("b");
    b->finish_on_enter = true;
    a->next_state = b;
    log.clear();

    // "b" finishes while being entered, so the same call removes it without an update and reports
    // the empty stack.
    EXPECT_FALSE(stack.Update(0.1, context));
    EXPECT_EQ(log, (Log{"a.exit", "a.delete", "b.enter", "b.exit", "b.delete"}));

    // A chain of replacements runs through to the last one.
    Logged_State* c = Make("c");
    stack.Push_Initial(c, context);
    Logged_State* d = Make("d");
    Logged_State* e = Make("e");
    c->next_state = d;
    // Given before "d" is entered, so "d" is entered and left again without an update, and "e" is
    // the one that gets the frame.
    d->next_state = e;
    log.clear();
    EXPECT_TRUE(stack.Update(0.1, context));
    EXPECT_EQ(log,
              (Log{"c.exit", "c.delete", "d.enter", "d.exit", "d.delete", "e.enter", "e.update"}));
}

TEST_F(Game_State_Stack, Finished_Wins_Over_Next_State) {
    Logged_State* a = Make("a");
    stack.Push_Initial(a, context);
    Logged_State* b = Make("b");
    a->next_state = b;
    // With both set, the state is removed and its replacement ignored: "b" is neither entered nor
    // deleted by the stack.
    a->finished = true;
    log.clear();

    EXPECT_FALSE(stack.Update(0.1, context));
    EXPECT_EQ(log, (Log{"a.exit", "a.delete"}));
    EXPECT_TRUE(stack.Is_Empty());
    delete b;  // never pushed: still its creator's
}

TEST_F(Game_State_Stack, Lower_State_Resumes_Without_A_Second_Enter) {
    Logged_State* lower = Make("lower");
    stack.Push_Initial(lower, context);
    Logged_State* upper = Make("upper");
    stack.Push_Initial(upper, context);
    upper->finished = true;
    log.clear();

    EXPECT_TRUE(stack.Update(0.3, context));
    // The state below is updated in the same call that removes the upper one, so no frame is lost,
    // and "lower.enter" does not appear again.
    EXPECT_EQ(log, (Log{"upper.exit", "upper.delete", "lower.update"}));
    EXPECT_EQ(lower->last_seconds, 0.3);
    EXPECT_EQ(stack.Top(), lower);
}

TEST_F(Game_State_Stack, Reset_Deletes_Without_Exit) {
    stack.Push_Initial(Make("a"), context);
    stack.Push_Initial(Make("b"), context);
    log.clear();
    stack.Reset();
    // Deletion runs from the top down. States that must release something in Exit do not get that
    // chance here.
    EXPECT_EQ(log, (Log{"b.delete", "a.delete"}));
    EXPECT_TRUE(stack.Is_Empty());
}

TEST(Game_States, Is_One_Process_Wide_Stack) {
    // Two calls must give the same object, so the addresses are compared.
    EXPECT_EQ(&Orvane::Game_States(), &Orvane::Game_States());
    EXPECT_TRUE(Orvane::Game_States().Is_Empty());
}

}  // namespace
