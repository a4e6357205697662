/*
 * Turns the batch program's arguments into an Options value, with an optional sub-command word in
 * front. Parse_Options looks up each option in the Known table, sets flags itself, passes options
 * with a value to Apply, and tests combinations once everything is read. A result is handed over
 * on success alone; otherwise *error names the problem. "--shard auto" is merely noted during
 * parsing, and Resolve_Shard must run afterwards to turn it into an index and a count from the job
 * scheduler's variables.
 */
#include "batch/batch_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "contest/map_schedule.h"

namespace Batch {

namespace {

// A few characters can name a huge range, so this bounds the memory one list may ask for: 10
// million 32-bit seeds take about 40 MB, while 1-2000000000 would need about 8 GB.
constexpr std::size_t Max_Seed_List = 10000000;

// Written by hand and not derived from Known. A new option needs a line here, an entry in Known
// and, if it takes a value, a branch in Apply; defaults and limits quoted here have to follow the
// code.
const char Usage[] =
    "Usage: quarn_batch [OPTIONS]\n"
    "       quarn_batch merge [--report FILE] [--csv FILE] [--jsonl FILE] [--html FILE]\n"
    "                         [--replays DIR] PART.jsonl...\n"
    "       quarn_batch verify REPLAY...\n"
    "       quarn_batch check [--tick-timeout S] [--pilot-memory MB] [--seeds LIST] NAME.so\n"
    "       quarn_batch compare [--seeds LIST | --maps FILE] [--jobs N] [--replays DIR]\n"
    "                           [how to fly] A.so B.so\n"
    "       quarn_batch compare RUN_A.jsonl RUN_B.jsonl\n"
    "\n"
    "Flies a whole contest at full speed and writes the program's report.\n"
    "\n"
    "What to fly:\n"
    "  --dir DIR           run directory: pilots, map_list.txt, media (default: here)\n"
    "  --maps FILE         read this map list instead of DIR/map_list.txt (every line is\n"
    "                      flown; the window program flies the first 256)\n"
    "  --seeds LIST        fly these seeds instead, e.g. 1-200,42,-7\n"
    "  --pilots A.so,B.so  fly only these pilots of the run directory\n"
    "  --strict            a map-list line that is neither a number nor \"random\" is an error\n"
    "  --random-seed N     draw \"random\" maps from seed N instead of the calendar time\n"
    "  --max-flight S      end a map as skipped after S simulated seconds (default 300)\n"
    "\n"
    "How to fly (by default fairly: every pilot in a sandboxed pilot host of its own, the\n"
    "flight and the scoring where no pilot can reach them, a pilot's time its own CPU time):\n"
    "  --jobs N            maps flown at once, each in a flight process whose pilots compute\n"
    "                      side by side (default: the cores / (pilots + 1), at least 1)\n"
    "  --tick-timeout S    CPU seconds one pilot call may use, loading and Init included\n"
    "                      (default 10); a call blocked 10 times as long and 5 s more in real\n"
    "                      time ends too\n"
    "  --flight-cpu S      CPU seconds a pilot may use in a whole flight (default 300)\n"
    "  --pilot-memory MB   address space of a pilot host (default 1024)\n"
    "  --pilot-logs DIR    each flight's pilot output, at most 1 MiB (default: pilot-logs\n"
    "                      beside the report)\n"
    "  --unsandboxed       pilots in processes of their own but without the sandbox, for\n"
    "                      machines that refuse it: NOT FAIR, a pilot can reach the machine\n"
    "  --in-process        fly everything in this process, timed by the wall clock: NOT FAIR\n"
    "                      (no isolation), for a quick look at honest pilots\n"
    "  --shard K/N         fly every N-th map starting at K (K from 0) into a part file\n"
    "  --shard auto        K and N from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT, or\n"
    "                      from JOB_COMPLETION_INDEX with --shard-count N\n"
    "\n"
    "Results:\n"
    "  --report FILE       the text report (default results.txt; for a shard: none)\n"
    "  --csv FILE          one row per map and lander\n"
    "  --jsonl FILE        the same as JSON lines (a shard: default part-K-of-N.jsonl)\n"
    "  --replays DIR       a replay of every map there (DIR/map-NNNN-seed-S.replay), for\n"
    "                      quarn_replay and verify\n"
    "  --replays-drawing A.so,...  those pilots' debug drawing in the replays too (each\n"
    "                      gets the drawing callbacks as if it had the focus): a debug run,\n"
    "                      marked so in the outputs, not for official results\n"
    "  --html FILE         the contest as one web page (pictures of the maps from --replays)\n"
    "  --quiet             no pilot table and no progress on stderr\n"
    "  --help              this text\n"
    "\n"
    "A summary per pilot goes to stdout at the end, best mean score first. verify flies\n"
    "each replay again without its pilots and checks every state hash and end state.\n"
    "compare flies two pilot files (from anywhere; the run directory gives the media and\n"
    "the maps) one after the other on the same maps, or reads two earlier runs of one\n"
    "pilot each, and prints every map's difference B - A, its mean with a 95 % paired\n"
    "bootstrap interval, wins and losses, and the ten maps where they differ most (with\n"
    "their replays, DIR/a and DIR/b, when --replays is given; --pilot-logs DIR keeps the\n"
    "pilots' logs in DIR/a and DIR/b).\n"
    "Exit status: 0 done (verify: every replay checked), 1 failed, 2 bad arguments.\n";

// Takes a whole decimal number from lowest to highest, both ends included, and leaves *value alone
// on failure. "-7" and "+5" are read; "12x" and "1.5" fail because the conversion stops before the
// end of the text.
bool Parse_Int64(const std::string& text, long long lowest, long long highest, long long* value) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // Text without digits needs no test of its own: end then stays at the start, where some
    // character other than the terminator stands.
    if (errno != 0 || *end != '\0' || parsed < lowest || parsed > highest) return false;
    // strtoll skips leading blanks; an argument must be the number alone.
    if (text[0] == ' ' || text[0] == '\t' || text[0] == '\n') return false;
    *value = parsed;
    return true;
}

// Takes a positive finite number in any form strtod reads, such as "0.5" or "1e3". Zero is refused
// along with negative values, so no option read through here can mean "no limit" by 0.
bool Parse_Seconds(const std::string& text, double* value) {
    if (text.empty() || text[0] == ' ' || text[0] == '\t') return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // isfinite is needed because "inf" and "nan" convert without an error, and a NaN would also
    // slip through the comparison with 0.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0) return false;
    *value = parsed;
    return true;
}

// Gives at least one piece and keeps empty ones, so that Apply can report "A.so," as holding an
// empty name.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        // After a trailing separator start equals the text's length, which find and substr both
        // accept; the last piece is then empty.
        start = at + 1;
    }
    return parts;
}

// Reads "K/N", or notes "auto" for Resolve_Shard without looking at the environment. "2/8" gives
// index 2 of 8, while "8/8" fails because K counts from 0. The shard is marked enabled before the
// text is checked, which does no harm because Parse_Options discards its local options on failure.
bool Parse_Shard(const std::string& text, Shard* shard) {
    shard->enabled = true;
    if (text == "auto") {
        shard->from_environment = true;
        return true;
    }
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    long long k = 0;
    long long n = 0;
    if (!Parse_Int64(text.substr(0, slash), 0, 1000000, &k) ||
        !Parse_Int64(text.substr(slash + 1), 1, 1000000, &n) || k >= n)
        return false;
    // Both numbers are at most 1000000 here, so the conversion to int loses nothing.
    shard->index = static_cast<int>(k);
    shard->count = static_cast<int>(n);
    return true;
}

// Options of a contest that compare does not take: it names the pilots and writes no files
// of its own.
const char* const Not_For_Compare[] = {"pilots", "report", "csv",        "jsonl",
                                       "html",   "shard",  "shard-count"};

// The options that take a value, and whether each is known to the sub-command.
enum class Takes { Value, Flag };
// in_merge marks the options merge accepts. compare has its own exclusion list instead, and verify
// does not use the table.
struct Option_Name {
    const char* name;
    Takes takes;
    bool in_merge;
};
// A name absent from this table is refused before Apply sees it. The takes field also decides who
// handles the option: a Flag is set in Parse_Options, a Value goes to Apply. A plain contest and
// check accept every entry.
const Option_Name Known[] = {
    {"dir", Takes::Value, false},          {"maps", Takes::Value, false},
    {"seeds", Takes::Value, false},        {"pilots", Takes::Value, false},
    {"report", Takes::Value, true},        {"csv", Takes::Value, true},
    {"jsonl", Takes::Value, true},         {"max-flight", Takes::Value, false},
    {"tick-timeout", Takes::Value, false}, {"jobs", Takes::Value, false},
    {"in-process", Takes::Flag, false},    {"strict", Takes::Flag, false},
    {"quiet", Takes::Flag, true},          {"random-seed", Takes::Value, false},
    {"shard", Takes::Value, false},        {"shard-count", Takes::Value, false},
    {"help", Takes::Flag, true},           {"replays", Takes::Value, true},
    {"html", Takes::Value, true},          {"flight-cpu", Takes::Value, false},
    {"pilot-memory", Takes::Value, false}, {"pilot-logs", Takes::Value, false},
    {"unsandboxed", Takes::Flag, false},   {"replays-drawing", Takes::Value, false},
};

// Checks one value and stores it in *o. It returns true for a name it has no branch for, so an
// entry added to Known as a Value without a branch here would be accepted and silently do nothing.
bool Apply(const std::string& name, const std::string& value, Options* o, std::string* error) {
    auto bad = [&](const char* why) {
        *error = "--" + name + " " + value + ": " + why;
        return false;
    };
    if (name == "dir") {
        if (value.empty()) return bad("needs a directory");
        o->dir = value;
    } else if (name == "maps" || name == "seeds") {
        // The first of the two options moves map_source away from its starting value, so repeating
        // the same option is refused as well.
        if (o->map_source != Map_Source::Run_Directory_List)
            return bad("give only one of --maps and --seeds");
        if (name == "maps") {
            if (value.empty()) return bad("needs a file");
            o->map_source = Map_Source::List_File;
            o->maps_file = value;
        } else {
            std::string why;
            // The parser gives its reason as a std::string while bad takes a C string, so the
            // message is put together here in the same form.
            if (!Parse_Seed_List(value, &o->seeds, &why)) {
                *error = "--seeds " + value + ": " + why;
                return false;
            }
            o->map_source = Map_Source::Seeds;
        }
    } else if (name == "pilots") {
        for (const std::string& pilot : Split(value, ',')) {
            if (pilot.empty()) return bad("an empty pilot name");
            if (pilot.find('/') != std::string::npos)
                return bad("pilots are file names of the run directory (use --dir)");
            // Names from a repeated --pilots are added behind the earlier ones, in the order
            // given.
            o->pilots.push_back(pilot);
        }
    } else if (name == "replays-drawing") {
        for (const std::string& pilot : Split(value, ',')) {
            if (pilot.empty()) return bad("an empty pilot name");
            if (pilot.find('/') != std::string::npos)
                return bad("pilots are file names of the run directory (use --dir)");
            o->replays_drawing.push_back(pilot);
        }
    } else if (name == "replays" || name == "html") {
        if (value.empty()) return bad(name == "html" ? "needs a file" : "needs a directory");
        (name == "html" ? o->html : o->replays) = value;
    } else if (name == "report" || name == "csv" || name == "jsonl") {
        if (value.empty()) return bad("needs a file");
        if (name == "report") {
            o->report = value;
            // By the usage text the default report is results.txt for a whole contest but none for
            // a shard, so a name the user typed has to be told apart from the default.
            o->report_given = true;
        } else if (name == "csv") {
            o->csv = value;
        } else {
            o->jsonl = value;
        }
    } else if (name == "pilot-logs") {
        if (value.empty()) return bad("needs a directory");
        o->pilot_logs = value;
    } else if (name == "pilot-memory") {
        long long mb = 0;
        if (!Parse_Int64(value, 16, 1048576, &mb)) return bad("needs 16 to 1048576 MB");
        // The upper limit is 2^20 MB, which fits an int, but the same size in bytes is 2^40:
        // scaling it needs 64-bit arithmetic.
        o->pilot_memory_mb = static_cast<int>(mb);
    } else if (name == "flight-cpu") {
        double seconds = 0.0;
        if (!Parse_Seconds(value, &seconds) || seconds > 1e9)
            return bad("needs a number of seconds above 0");
        o->flight_cpu = seconds;
    } else if (name == "max-flight" || name == "tick-timeout") {
        double seconds = 0.0;
        if (!Parse_Seconds(value, &seconds)) return bad("needs a number of seconds above 0");
        if (name == "max-flight") {
            // Counted in 0.01-second steps: at least one, and a count a 64-bit integer holds.
            if (seconds < 0.01 || seconds > 1e12) return bad("needs 0.01 to 1e12 seconds");
            // At the upper limit 1e12 seconds make 1e14 steps, against about 9.2e18 for a signed
            // 64-bit count.
            o->max_flight = seconds;
        } else {
            o->tick_timeout = seconds;
        }
    } else if (name == "jobs") {
        long long jobs = 0;
        if (!Parse_Int64(value, 1, 4096, &jobs))
            return bad("needs a number of processes, 1 to 4096");
        o->jobs = static_cast<int>(jobs);
    } else if (name == "random-seed") {
        long long seed = 0;
        if (!Parse_Int64(value, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::uint32_t>::max(), &seed))
            return bad("needs a 32-bit integer");
        // The accepted range joins the signed and the unsigned 32-bit numbers. The conversion
        // wraps modulo 2^32, so -1 and 4294967295 choose the same seed.
        o->random_seed = static_cast<std::uint32_t>(seed);
        // 0 is a valid seed, so the number alone cannot tell whether the option was given.
        o->random_seed_given = true;
    } else if (name == "shard") {
        if (!Parse_Shard(value, &o->shard)) return bad("needs K/N with 0 <= K < N, or auto");
    } else if (name == "shard-count") {
        long long n = 0;
        if (!Parse_Int64(value, 1, 1000000, &n)) return bad("needs a number of shards above 0");
        // Kept apart from shard.count, which "K/N" fills. Whether the two options belong together
        // is tested after the loop, so they may come in either order.
        o->shard.count_option = static_cast<int>(n);
    }
    return true;
}

}  // namespace

// Shares its syntax with the window program's --seeds and differs in the limit.
bool Parse_Seed_List(const std::string& text, std::vector<std::int32_t>* seeds,
                     std::string* error) {
    // One seed per map: a list longer than any contest is a typing error.
    return Game_State::Parse_Seed_List(text, Max_Seed_List, seeds, error);
}

// Works in three steps: the sub-command word, the loop over options and operands, then the tests
// of combinations. Those tests come last so that the order of the options does not matter. A
// sub-command counts only as the first argument; "--quiet merge" is a plain contest with an
// unexpected operand.
bool Parse_Options(const std::vector<std::string>& arguments, Options* options,
                   std::string* error) {
    Options o;
    std::size_t i = 1;
    // verify has a loop of its own and returns from it, so the options in Known, such as --quiet,
    // are unknown to it.
    if (arguments.size() > 1 && arguments[1] == "verify") {
        // Every argument is a replay file, but --help; "--" ends the options.
        o.verify = true;
        bool operands = false;
        for (i = 2; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            if (!operands && argument == "--") {
                operands = true;
            } else if (!operands && argument == "--help") {
                o.help = true;
            } else if (!operands && argument.size() > 1 && argument[0] == '-') {
                *error = "unknown option \"" + argument + "\" for verify (see --help)";
                return false;
            } else {
                // Reached by plain names, by a single "-" and, after "--", by anything at all,
                // which lets a file named "-x.replay" be given.
                o.files.push_back(argument);
            }
        }
        if (!o.help && o.files.empty()) {
            *error = "verify needs the replay files";
            return false;
        }
        *options = o;
        return true;
    }
    if (arguments.size() > 1 && arguments[1] == "merge") {
        o.merge = true;
        i = 2;
    } else if (arguments.size() > 1 && arguments[1] == "check") {
        o.check = true;
        i = 2;
    } else if (arguments.size() > 1 && arguments[1] == "compare") {
        o.compare = true;
        i = 2;
    }
    bool only_operands = false;
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Two dashes make an option; "-h" or a single "-" is treated as an operand.
        if (only_operands || argument.size() < 2 || argument.compare(0, 2, "--") != 0 ||
            argument == "--") {
            // The first "--" is dropped and ends the options; a later one is an operand like any
            // other.
            if (argument == "--" && !only_operands) {
                only_operands = true;
                continue;
            }
            // check and compare collect into files, merge into parts, and a plain contest takes no
            // operands. How many there must be is tested after the loop.
            if (o.check || o.compare) {
                o.files.push_back(argument);
                continue;
            }
            if (!o.merge) {
                *error = "unexpected argument \"" + argument + "\" (see --help)";
                return false;
            }
            o.parts.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        // In "--jobs=4" the '=' is at index 6, so the name is the 4 characters from index 2. The
        // first '=' splits, so a value may contain more of them.
        const std::string name =
            argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const Option_Name* known = nullptr;
        // The names in the table are unique, so running on after a match cannot change the result.
        for (const Option_Name& candidate : Known)
            if (name == candidate.name) known = &candidate;
        const bool not_for_compare =
            o.compare && std::find(std::begin(Not_For_Compare), std::end(Not_For_Compare), name) !=
                             std::end(Not_For_Compare);
        // A name that exists but does not fit the sub-command gets the same message as an unknown
        // one, with the sub-command added.
        if (!known || (o.merge && !known->in_merge) || not_for_compare) {
            *error = "unknown option \"" + argument + "\"" +
                     (o.merge     ? " for merge"
                      : o.compare ? " for compare"
                                  : "") +
                     " (see --help)";
            return false;
        }
        std::string value;
        if (known->takes == Takes::Flag) {
            // Even "--quiet=" is refused: the '=' counts, not whether text follows it.
            if (equals != std::string::npos) {
                *error = "--" + name + " takes no value";
                return false;
            }
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Taken without a look at its first characters, so "--random-seed -1" works, and
            // "--csv --quiet" names a file "--quiet".
            value = arguments[++i];
        } else {
            *error = "--" + name + " needs a value";
            return false;
        }
        // Flags do not pass through Apply, so each one in Known needs its line here.
        if (name == "help") o.help = true;
        if (name == "in-process") o.in_process = true;
        if (name == "strict") o.strict = true;
        if (name == "quiet") o.quiet = true;
        if (name == "unsandboxed") o.unsandboxed = true;
        if (known->takes == Takes::Value && !Apply(name, value, &o, error)) return false;
    }
    // Comes before the tests of combinations, so "check --help" works without a pilot file. Errors
    // found inside the loop still win over --help.
    if (o.help) {
        *options = o;
        return true;
    }
    if (o.check && o.files.size() != 1) {
        *error = "check needs one pilot file of the run directory";
        return false;
    }
    // Reads files[0], which the count test above has made sure of.
    if (o.check && o.files[0].find('/') != std::string::npos) {
        *error =
            "check: " + o.files[0] + ": a pilot is a file name of the run directory (use --dir)";
        return false;
    }
    // Just the number is checked; whether the two are pilots or earlier runs is not decided here.
    if (o.compare && o.files.size() != 2) {
        *error = "compare needs two pilot files (A.so B.so) or two runs (A.jsonl B.jsonl)";
        return false;
    }
    if (o.in_process && o.unsandboxed) {
        *error = "--in-process and --unsandboxed are two ways of flying: give one";
        return false;
    }
    if (o.merge && o.parts.empty()) {
        *error = "merge needs the part files";
        return false;
    }
    // 0 stands for "not given", since the option itself accepts 1 and up. "--shard 1/4
    // --shard-count 4" is refused because the count is already in the first option.
    if (o.shard.count_option && !o.shard.from_environment) {
        *error = "--shard-count goes with --shard auto";
        return false;
    }
    if (!o.replays_drawing.empty() && o.replays.empty()) {
        *error = "--replays-drawing records into the replays: give --replays DIR too";
        return false;
    }
    if (!o.replays_drawing.empty() && o.in_process) {
        *error =
            "--replays-drawing takes the drawing from the pilots' hosts: not with "
            "--in-process";
        return false;
    }
    // "--jobs 1" passes, as it asks for what --in-process does in any case.
    if (o.in_process && o.jobs > 1) {
        *error = "--in-process flies one flight at a time: leave out --jobs";
        return false;
    }
    *options = o;
    return true;
}

// Fills index and count for "--shard auto" and does nothing for other shards. The variables are
// read through lookup, which returns null for one that is not set, so a caller can supply values
// without touching the real environment.
bool Resolve_Shard(Shard* shard, const char* (*lookup)(const char* name), std::string* error) {
    if (!shard->enabled || !shard->from_environment) return true;
    // Has three outcomes: true with a number, false with *error empty when the variable is not
    // set, and false with *error filled when its text is unusable. The branches below tell the
    // last two apart by looking at *error.
    auto read = [&](const char* variable, long long lowest, long long* value) {
        const char* text = lookup(variable);
        if (!text) return false;
        if (!Parse_Int64(text, lowest, 1000000, value)) {
            *error = std::string("--shard auto: ") + variable + "=\"" + text + "\" is not a number";
            return false;
        }
        return true;
    };
    long long k = 0;
    long long n = 0;
    // Text left from an earlier call would make an unset variable look like a malformed one.
    error->clear();
    // Tried first, so these variables win when both schedulers' variables are set. A malformed
    // task id ends the call instead of falling back to the other scheduler.
    if (read("SLURM_ARRAY_TASK_ID", 0, &k)) {
        if (!read("SLURM_ARRAY_TASK_COUNT", 1, &n)) {
            if (error->empty()) *error = "--shard auto: SLURM_ARRAY_TASK_COUNT is not set";
            return false;
        }
        // An array given as 0-(N-1) numbers its tasks from 0; "--array=1-4" from 1.
        const char* min_text = lookup("SLURM_ARRAY_TASK_MIN");
        long long min = 0;
        // With "--array=1-4" task 3 has the minimum 1, so k becomes 2 of 4. If the minimum is
        // unset or unreadable, k stays as it is.
        if (min_text && Parse_Int64(min_text, 0, 1000000, &min)) k -= min;
    } else if (!error->empty()) {
        return false;
    } else if (read("JOB_COMPLETION_INDEX", 0, &k)) {
        // This variable gives an index from 0 but no total, so the total has to come from
        // --shard-count.
        n = shard->count_option;
        if (n == 0) {
            *error = "--shard auto with JOB_COMPLETION_INDEX needs --shard-count N";
            return false;
        }
    } else {
        if (error->empty())
            *error = "--shard auto: neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX is set";
        return false;
    }
    // Catches numbering that does not fit 0 to n - 1 even after the shift. "--array=0-6:2" has 4
    // tasks with the ids 0, 2, 4 and 6, and task 6 is refused here.
    if (k < 0 || k >= n) {
        *error = "--shard auto: task " + std::to_string(k) + " is not below the task count " +
                 std::to_string(n);
        return false;
    }
    shard->index = static_cast<int>(k);
    shard->count = static_cast<int>(n);
    return true;
}

const char* Usage_Text() { return Usage; }

}  // namespace Batch
