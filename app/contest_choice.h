// What the command line chose to fly (app/app_options.h), set up for the contest state: the run
// directory entered, the pilots checked and put into the contest's lineup, and the state that
// flies the chosen maps. Without options none of this is used: the program pushes the contest
// state itself, which reads map_list.txt and loads every pilot of the working directory.
#pragma once

#include <string>

#include "app/app_options.h"
#include "contest/contest_state.h"
#include "contest/plugin_loader.h"

namespace Orvane {

// Enters the run directory, makes a --maps path absolute against the directory the program
// was started in (and checks that it can be read), and opens each pilot named by --pilots as
// the loader would (then frees it again): a file that is no usable pilot is refused with the
// loader's reason. The named pilots become the lineup of `contest`. False with the message in
// *error (the program prints it and ends with status 2); the working directory may then have
// changed.
bool Prepare_Contest_Choice(App_Options* options, Game_State::Contest& contest, std::string* error);

// Why the loader refuses a pilot file, in words ("" when it is usable).
std::string Pilot_Refusal(const Game_State::Plugin_Check& check);

// The contest state flying the maps the options chose: the same as the program's contest
// state but for its schedule, which comes from the seeds or the other map list.
class Chosen_Maps_State : public Game_State::Test_Brain_State {
public:
    explicit Chosen_Maps_State(const App_Options& options) : options_(options) {}
    void Enter(Renderer* context) override;

private:
    App_Options options_;
};

}  // namespace Orvane
