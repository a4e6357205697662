/*
 * Applies the parsed options in two stages. Prepare_Contest_Choice enters the run directory, tests
 * the map list and the pilots from there, and can still refuse them with a message.
 * Chosen_Maps_State::Enter later fills the schedule, starts the map and opens the report, with its
 * relative file names resolved in the directory entered before.
 */
#include "app/contest_choice.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "contest/map_schedule.h"
#include "contest/plugin_loader.h"
#include "contest/report.h"
#include "platform/shared_library.h"

namespace Orvane {

namespace {

const char Results_File[] = "results.txt";

std::string Working_Directory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

}  // namespace

std::string Pilot_Refusal(const Game_State::Plugin_Check& check) {
    using Game_State::Plugin_Verdict;
    // Each case returns, so the text after the switch is left for a verdict value not listed here.
    switch (check.verdict) {
        case Plugin_Verdict::Usable:
            return "";
        case Plugin_Verdict::Not_Plugin_Name:
            return "the name does not end in \".so\" after at least one character";
        case Plugin_Verdict::Name_Too_Long:
            return "the name has 256 characters or more";
        case Plugin_Verdict::Not_Loadable:
            return "not a loadable library: " + check.detail;
        case Plugin_Verdict::Missing_Export:
            return "no export \"" + check.detail + "\"";
    }
    return "refused";
}

bool Prepare_Contest_Choice(App_Options* options, Game_State::Contest& contest,
                            std::string* error) {
    // Taken before chdir, because a relative --maps path counts from here: started in "/runs",
    // "short.txt" becomes "/runs/short.txt" and survives the change of directory.
    const std::string start = Working_Directory();
    if (!options->dir.empty() && chdir(options->dir.c_str()) != 0) {
        *error = "--dir " + options->dir + ": " + std::strerror(errno);
        return false;
    }
    if (options->maps == Map_Choice::List_File) {
        if (options->maps_file[0] != '/') options->maps_file = start + "/" + options->maps_file;
        // Opened just to learn that it can be read, while *error can still carry the reason; Enter
        // reads the contents.
        std::FILE* file = std::fopen(options->maps_file.c_str(), "r");
        if (!file) {
            *error = "--maps " + options->maps_file + ": " + std::strerror(errno);
            return false;
        }
        std::fclose(file);
    }
    for (const std::string& pilot : options->pilots) {
        Game_State::Lander_Entry entry;
        const Game_State::Plugin_Check check = Game_State::Open_Plugin(pilot, &entry);
        if (check.verdict != Game_State::Plugin_Verdict::Usable) {
            *error = "--pilots: " + pilot + " is not a usable pilot: " + Pilot_Refusal(check);
            return false;
        }
        // The library was opened for the verdict alone, so its handle is given back at once.
        Platform::Free_Library(entry.module);
    }
    // Set after every named pilot passed. Without --pilots the list is empty, which stands for
    // every pilot.
    contest.lineup.files = options->pilots;
    return true;
}

// The schedule is filled between the scene set-up and Start_Map, so that the first map already
// comes from the chosen seeds or list.
void Chosen_Maps_State::Enter(Renderer* context) {
    Game_State::Set_Up_Contest_Scene(context);
    Game_State::Contest& contest = Game_State::Contest_Data();
    Game_State::Map_Schedule& schedule = contest.schedule;
    if (options_.maps == Map_Choice::Seeds) {
        // The options hold at most Max_Map_Seeds seeds; the guard keeps the array safe anyway.
        schedule.count = 0;
        schedule.current = 0;
        for (const std::int32_t seed : options_.seeds) {
            if (schedule.count == Game_State::Max_Map_Seeds) break;
            schedule.seeds[schedule.count++] = seed;
        }
    } else {
        const char* list =
            options_.maps == Map_Choice::List_File ? options_.maps_file.c_str() : "map_list.txt";
        Game_State::Read_Map_Schedule(list, &schedule);
    }
    Start_Map();
    Game_State::Open_Report(Results_File);
}

}  // namespace Orvane
