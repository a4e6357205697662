/*
 * Walks the arguments once from left to right, splits each into a name and a value, and hands the
 * pair to Apply, which checks it and stores it in a local App_Options. The caller's options are
 * assigned after a complete, successful walk, so a failure leaves them untouched and fills *error
 * instead. Seed texts are passed on to the Game_State parsers rather than read here.
 */
#include "app/app_options.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "contest/map_schedule.h"

namespace Orvane {

namespace {

const char Usage[] =
    "Usage: quarn_lander [OPTIONS]\n"
    "\n"
    "Runs the contest of the run directory in a window (quarn_lander_headless: the same\n"
    "without one, in real time): every pilot (*.so) there flies every map of its\n"
    "map_list.txt, and each map's scores go to results.txt. The options narrow that down,\n"
    "for example to watch one map:\n"
    "  quarn_lander --seed 7 --pilots mine.so\n"
    "\n"
    "  --seed N            fly the one map of seed N\n"
    "  --seeds LIST        fly these seeds, e.g. 1-20,42,-7 (at most 256 maps)\n"
    "  --maps FILE         read this map list instead of map_list.txt\n"
    "  --pilots A.so,B.so  fly only these pilots of the run directory, in this order\n"
    "  --dir DIR           the run directory: pilots, map_list.txt, media, config.txt, and\n"
    "                      results.txt (default: here)\n"
    "  --help              this text\n"
    "\n"
    "Keys: Escape ends the contest, Space moves the focus to the next pilot (it draws its\n"
    "debug lines), C follow / overview, X / V or the mouse wheel zoom, the key left of 1\n"
    "skips the map.\n"
    "Exit status: 0 done, 2 bad arguments or pilots, 5 no graphics device (no display),\n"
    "128 + N ended by signal N.\n";

// Empty pieces are kept: "a.so,,b.so" gives "a.so", "" and "b.so", and an empty text gives one
// empty piece. Apply relies on this to refuse a doubled or trailing comma.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// What *o already holds matters: an earlier map choice or pilot name can make this option a
// conflict. A name outside the chain falls through to true, so the caller must refuse unknown
// names first.
bool Apply(const std::string& name, const std::string& value, App_Options* o, std::string* error) {
    auto bad = [&](const std::string& why) {
        *error = "--" + name + " " + value + ": " + why;
        return false;
    };
    if (name == "dir") {
        if (value.empty()) return bad("needs a directory");
        o->dir = value;
    } else if (name == "seed" || name == "seeds" || name == "maps") {
        // The choice leaves Map_List once one of the three options succeeds, so the same option
        // given twice is refused too. --dir has no such test: its last value wins.
        if (o->maps != Map_Choice::Map_List)
            return bad("give only one of --seed, --seeds and --maps");
        if (name == "maps") {
            if (value.empty()) return bad("needs a file");
            o->maps = Map_Choice::List_File;
            o->maps_file = value;
        } else if (name == "seed") {
            std::int32_t seed = 0;
            if (!Game_State::Parse_Seed(value, &seed))
                return bad("needs one 32-bit seed (see --seeds)");
            // A single map option gets past the check above, so the vector is empty here and ends
            // up holding just this seed.
            o->seeds.push_back(seed);
            o->maps = Map_Choice::Seeds;
        } else {
            std::string why;
            if (!Game_State::Parse_Seed_List(
                    value, static_cast<std::size_t>(Game_State::Max_Map_Seeds), &o->seeds, &why))
                return bad(why);
            o->maps = Map_Choice::Seeds;
        }
    } else if (name == "pilots") {
        for (const std::string& pilot : Split(value, ',')) {
            if (pilot.empty()) return bad("an empty pilot name");
            if (pilot.find('/') != std::string::npos)
                return bad("pilots are file names of the run directory (use --dir)");
            // The search also covers names from an earlier --pilots, since repeated options add to
            // one list.
            for (const std::string& earlier : o->pilots)
                if (earlier == pilot) return bad(pilot + " is named twice");
            o->pilots.push_back(pilot);
        }
    }
    return true;
}

}  // namespace

bool Parse_App_Options(const std::vector<std::string>& arguments, App_Options* options,
                       std::string* error) {
    App_Options o;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The length test also turns away a bare "--", which would leave an empty name.
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
            *error = "unexpected argument \"" + argument + "\" (see --help)";
            return false;
        }
        const std::size_t equals = argument.find('=');
        // For "--seeds=1-3" the '=' is at index 7, so the name is the 5 characters from index 2.
        const std::string name =
            argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (name == "help") {
            if (equals != std::string::npos) {
                *error = "--help takes no value";
                return false;
            }
            // The walk goes on after --help, so a bad argument behind it still fails the call.
            o.help = true;
            continue;
        }
        // These names must match the branches of Apply; a new option needs both.
        if (name != "seed" && name != "seeds" && name != "maps" && name != "pilots" &&
            name != "dir") {
            *error = "unknown option \"" + argument + "\" (see --help)";
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value whatever it looks like, which lets "--seed -7" work.
            // Advancing i keeps it from being read again as an option.
            value = arguments[++i];
        } else {
            *error = "--" + name + " needs a value";
            return false;
        }
        if (!Apply(name, value, &o, error)) return false;
    }
    *options = o;
    return true;
}

const char* App_Usage_Text() { return Usage; }

}  // namespace Orvane
