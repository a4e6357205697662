/*
 * Compares two pilots map by map, either from two finished runs or by flying both pilots on the
 * same seeds. Run_Compare chooses by file suffix; both ways end in the same path: Read_Part loads
 * each side, Pair_Runs checks that the runs match and lines up their maps, Compare_Maps works out
 * the statistics and Print_Comparison writes them. When pilots are flown, each side gets its own
 * staged run directory and child process, and hands its results back through a .jsonl file in a
 * scratch folder. Differences are B minus A, so a positive one favours B.
 */
#include "batch/compare.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "batch/batch_run.h"
#include "batch/child_process.h"
#include "batch/hosted_pilot.h"
#include "batch/map_plan.h"
#include "batch/outputs.h"
#include "batch/replays.h"
#include "platform/random.h"

namespace Batch {

namespace {

namespace fs = std::filesystem;

bool Ends_With(const std::string& text, const std::string& end, bool any_case) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char a = text[text.size() - end.size() + i];
        char b = end[i];
        if (any_case) {
            a = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
            b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
        }
        if (a != b) return false;
    }
    return true;
}

std::string Signed(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%+.2f", value);
    return text;
}

const char* Way_Words(const std::string& way) {
    return way == "refereed"      ? "fairly (refereed, every pilot sandboxed)"
           : way == "unsandboxed" ? "unsandboxed (NOT FAIR)"
                                  : "in one process (NOT FAIR)";
}

std::string Replay_Name(const Compared_Side& side, const Paired_Map& map) {
    if (side.replays.empty()) return "";
    return Replay_Path(side.replays, map.index, map.seed);
}

}  // namespace

// Checks each run's shape first, then the seeds, then the step limit, so that the last loop can
// index both runs alike. `*maps` is touched only after every check has passed.
bool Pair_Runs(const Contest_Part& a, const Contest_Part& b, std::vector<Paired_Map>* maps,
               std::string* error) {
    for (const Contest_Part* run : {&a, &b}) {
        const Contest_Header& h = run->header;
        if (h.shards != 1) {
            *error = run->path + " is shard " + std::to_string(h.shard) + " of " +
                     std::to_string(h.shards) + " of a sharded run: merge its parts first";
            return false;
        }
        if (h.pilot_files.size() != 1) {
            *error = run->path + " holds " + std::to_string(h.pilot_files.size()) +
                     " pilots; compare takes two runs of one pilot each";
            return false;
        }
    }
    const std::vector<std::int32_t>& sa = a.header.seeds;
    const std::vector<std::int32_t>& sb = b.header.seeds;
    if (sa != sb) {
        // Stops at the first seed that differs. Seeds 5, 7 against 5, 9 stop at i = 1 and name
        // that map; 5, 7 against 5, 7, 8 run off the shorter list at i = 2, and the lengths are
        // reported instead.
        std::size_t i = 0;
        while (i < sa.size() && i < sb.size() && sa[i] == sb[i]) ++i;
        *error = "the runs flew other maps: ";
        if (i < sa.size() && i < sb.size())
            *error += "map " + std::to_string(i) + " is seed " + std::to_string(sa[i]) + " in " +
                      a.path + ", seed " + std::to_string(sb[i]) + " in " + b.path;
        else
            *error += a.path + " has " + std::to_string(sa.size()) + " maps, " + b.path + " " +
                      std::to_string(sb.size());
        return false;
    }
    if (sa.empty()) {
        *error = "the runs flew no map";
        return false;
    }
    // The same map flown under another step limit can end in another state, so such scores would
    // not compare the pilots alone.
    if (a.header.max_steps != b.header.max_steps) {
        *error = "the runs were flown with another --max-flight (" +
                 std::to_string(a.header.max_steps) + " and " + std::to_string(b.header.max_steps) +
                 " steps)";
        return false;
    }
    // Each run on its own must be a whole contest: every map once, in schedule order.
    const std::vector<Contest_Part> runs[2] = {{a}, {b}};
    std::vector<const Map_Outcome*> ordered[2];
    for (int k = 0; k < 2; ++k) {
        Contest_Header header;
        // The joined header is dropped: the call is made for its check and for the outcomes in
        // schedule order, which lets index i below mean the same map in both runs.
        if (!Join_Parts(runs[k], &header, &ordered[k], error)) return false;
    }
    maps->clear();
    for (std::size_t i = 0; i < sa.size(); ++i) {
        const Flight_Outcome& fa = ordered[0][i]->landers.at(0);
        const Flight_Outcome& fb = ordered[1][i]->landers.at(0);
        Paired_Map map;
        map.index = static_cast<int>(i);
        map.seed = sa[i];
        map.state_a = fa.block.flight.state;
        map.state_b = fb.block.flight.state;
        map.score_a = fa.block.terms.score;
        map.score_b = fb.block.terms.score;
        map.difference = static_cast<double>(map.score_b) - static_cast<double>(map.score_a);
        maps->push_back(map);
    }
    return true;
}

Comparison Compare_Maps(std::vector<Paired_Map> maps) {
    Comparison c;
    c.maps = std::move(maps);
    const std::size_t n = c.maps.size();
    // With no maps the means would divide by zero and the draw below would take a remainder by
    // zero.
    if (n == 0) return c;
    double sum_a = 0.0, sum_b = 0.0, sum = 0.0;
    for (const Paired_Map& m : c.maps) {
        sum_a += m.score_a;
        sum_b += m.score_b;
        sum += m.difference;
        if (m.score_b > m.score_a)
            ++c.b_higher;
        else if (m.score_b < m.score_a)
            ++c.b_lower;
        else
            ++c.ties;
    }
    const double count = static_cast<double>(n);
    c.mean_a = sum_a / count;
    c.mean_b = sum_b / count;
    c.mean_difference = sum / count;

    // Paired: a resample draws whole maps, each with both pilots' scores on it.
    Orvane::Platform::Splitmix64 generator(Compare_Bootstrap_Seed);
    // One mean per resample, drawn from a generator with a fixed seed, so the same maps in the
    // same order give the same interval on each run.
    std::vector<double> means(Compare_Resamples);
    for (double& mean : means) {
        double resample = 0.0;
        // Draws n maps with replacement: of maps 0, 1, 2 a resample may take 2, 0, 2 and average
        // those three differences. The remainder favours low indices by far too little to matter
        // while n is tiny against the generator's 64-bit range.
        for (std::size_t i = 0; i < n; ++i) resample += c.maps[generator.Next() % n].difference;
        mean = resample / count;
    }
    std::sort(means.begin(), means.end());
    // Cuts 2.5 % of the sorted means off each end. With 1000 resamples these would be indices 25
    // and 974, leaving 25 means outside on either side. Multiplying before dividing matters, as 25
    // / 1000 alone is zero in integers.
    c.low = means[Compare_Resamples * 25 / 1000];
    c.high = means[Compare_Resamples * 975 / 1000 - 1];

    // Maps with equal scores stay out of the list, so it may come out shorter than
    // Compare_Most_Different, or empty.
    for (std::size_t i = 0; i < n; ++i)
        if (c.maps[i].difference != 0.0) c.most_different.push_back(i);
    // Sorted by size whatever the sign, equal sizes staying in map order: differences +2, -5, 0,
    // +2 give indices 1, 0, 3.
    std::stable_sort(c.most_different.begin(), c.most_different.end(),
                     [&](std::size_t x, std::size_t y) {
                         return std::fabs(c.maps[x].difference) > std::fabs(c.maps[y].difference);
                     });
    // Without the test, resize would pad a short list with zeros, each of which would name map 0.
    if (c.most_different.size() > Compare_Most_Different)
        c.most_different.resize(Compare_Most_Different);
    return c;
}

// Takes the shortest run of trailing path parts that tells the two apart: runs/x/fox.so and
// runs/y/fox.so both give fox.so at k = 1, then x/fox.so and y/fox.so at k = 2. Paths that are the
// same after normalising run through the whole loop and return two equal labels.
std::vector<std::string> Distinct_Labels(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& path) {
        std::vector<std::string> names;
        for (const fs::path& part : fs::path(path).lexically_normal())
            if (!part.empty()) names.push_back(part.string());
        return names;
    };
    const std::vector<std::string> pa = parts(a), pb = parts(b);
    std::string la, lb;
    for (std::size_t k = 1; k <= std::max(pa.size(), pb.size()); ++k) {
        auto grow = [k](const std::vector<std::string>& names, std::string* label) {
            if (k > names.size()) return;
            // The root part is already a slash, so it goes in front without another one, giving
            // /x/fox.so and not //x/fox.so.
            const std::string& name = names[names.size() - k];
            *label = label->empty() ? name : name == "/" ? "/" + *label : name + "/" + *label;
        };
        grow(pa, &la);
        grow(pb, &lb);
        if (la != lb) break;
    }
    return {la, lb};
}

void Print_Comparison(std::FILE* out, const Compared_Side& a, const Compared_Side& b,
                      const Comparison& c) {
    const Contest_Header& ha = a.run.header;
    const Contest_Header& hb = b.run.header;
    // Names come from pilots and files: no control byte reaches the terminal.
    const auto clean = [](const std::string& text) {
        return Clean_Text(text.c_str(), text.size() + 1, text.size());
    };
    std::fprintf(out, "A: %s (AI name \"%s\")\nB: %s (AI name \"%s\")\n", clean(a.label).c_str(),
                 clean(a.ai_name).c_str(), clean(b.label).c_str(), clean(b.ai_name).c_str());
    if (ha.way == hb.way) {
        std::fprintf(out, "%zu maps, both flown %s.\n\n", c.maps.size(), Way_Words(ha.way));
    } else {
        std::fprintf(out,
                     "%zu maps; A flown %s, B flown %s: their calls were timed by other "
                     "clocks.\n\n",
                     c.maps.size(), Way_Words(ha.way), Way_Words(hb.way));
    }
    std::fprintf(out, "%5s  %11s  %-7s  %9s  %-7s  %9s  %9s\n", "map", "seed", "A end", "A score",
                 "B end", "B score", "B - A");
    // B - A is rounded on its own, so it can look off by 0.01: scores 1.004 and 2.006 print as
    // 1.00 and 2.01 with a difference of +1.00.
    for (const Paired_Map& m : c.maps) {
        std::fprintf(out, "%5d  %11" PRId32 "  %-7s  %9.2f  %-7s  %9.2f  %9s\n", m.index, m.seed,
                     State_Name(m.state_a), static_cast<double>(m.score_a), State_Name(m.state_b),
                     static_cast<double>(m.score_b), Signed(m.difference).c_str());
    }
    std::fprintf(out, "\nMean score: A %.2f, B %.2f.\n", c.mean_a, c.mean_b);
    std::fprintf(out,
                 "Mean difference B - A: %s, 95 %% paired bootstrap interval [%s, %s] (%d "
                 "resamples of the %zu maps, generator seed 0x%" PRIx64 ").\n",
                 Signed(c.mean_difference).c_str(), Signed(c.low).c_str(), Signed(c.high).c_str(),
                 Compare_Resamples, c.maps.size(), Compare_Bootstrap_Seed);
    std::fprintf(out, "B scored higher on %d map%s, lower on %d, the same on %d.\n", c.b_higher,
                 c.b_higher == 1 ? "" : "s", c.b_lower, c.ties);
    if (c.most_different.empty()) {
        std::fprintf(out, "A and B scored the same on every map.\n");
    } else {
        std::fprintf(out, "\nThe %zu maps where they differ most:\n", c.most_different.size());
        // One side with replays is enough for the column; the other side then prints an empty
        // name.
        const bool replays = !a.replays.empty() || !b.replays.empty();
        std::fprintf(out, "%5s  %11s  %9s  %9s  %9s%s\n", "map", "seed", "A score", "B score",
                     "B - A", replays ? "  replays (A, B)" : "");
        for (std::size_t i : c.most_different) {
            const Paired_Map& m = c.maps[i];
            std::fprintf(out, "%5d  %11" PRId32 "  %9.2f  %9.2f  %9s", m.index, m.seed,
                         static_cast<double>(m.score_a), static_cast<double>(m.score_b),
                         Signed(m.difference).c_str());
            if (replays)
                std::fprintf(out, "  %s  %s", Replay_Name(a, m).c_str(), Replay_Name(b, m).c_str());
            std::fprintf(out, "\n");
        }
    }
    std::fflush(out);
}

namespace {

int Compare_Error(int status, const std::string& message) {
    std::fprintf(stderr, "quarn_batch compare: %s\n", message.c_str());
    return status;
}

std::string Current_Directory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// A run directory for one pilot: every entry of the media's run directory linked, but its
// libraries (other pilots) and the pilot's own module and data; then copies of the pilot, its
// NAME.py and its NAME.data folder. False with the reason in *error.
bool Stage_Run_Directory(const std::string& media, const std::string& pilot,
                         const std::string& stage, std::string* error) {
    std::error_code ec;
    const fs::path file = fs::path(pilot);
    const std::string name = file.filename().string();
    // Drops the three characters of ".so", fox.so becoming fox. This relies on the suffix check in
    // Run_Compare, since a name under three characters would make the length wrap round.
    const std::string stem = name.substr(0, name.size() - 3);
    fs::create_directory(stage, ec);
    if (ec) {
        *error = stage + ": " + ec.message();
        return false;
    }
    for (fs::directory_iterator it(media, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // The pilot's own names are left free even when it comes from another folder. A link under
        // one of them would make a file copy below fail, or let the data folder's copy write
        // through it into `media`.
        if (Ends_With(entry, ".so", true) || entry == stem + ".py" || entry == stem + ".data")
            continue;
        // The link stores this path as it is, so `media` has to be absolute; a relative one would
        // be looked up from the stage folder.
        fs::create_symlink(it->path(), fs::path(stage) / entry, ec);
        if (ec) break;
    }
    if (ec) {
        *error = media + ": cannot link the run directory's files: " + ec.message();
        return false;
    }
    const fs::path folder = file.parent_path();
    fs::copy_file(file, fs::path(stage) / name, ec);
    if (ec) {
        *error = pilot + ": " + ec.message();
        return false;
    }
    for (const std::string& beside : {stem + ".py", stem + ".data"}) {
        const fs::path source = folder / beside;
        if (!fs::exists(source, ec)) continue;
        fs::copy(source, fs::path(stage) / beside, fs::copy_options::recursive, ec);
        if (ec) {
            *error = source.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Flies `options` (one pilot of its run directory) as a contest in a child process; the
// child's stdout goes to stderr. False with how it ended in *error.
bool Fly_Side(const Options& options, std::string* error) {
    const pid_t pid = Start_Child([&] { return Run_Contest(options); });
    if (pid < 0) {
        *error = std::string("cannot start the run: ") + std::strerror(errno);
        return false;
    }
    int status = 0;
    // Waits for this child by its id and with no time limit. A signal may interrupt the call while
    // the child still runs, hence the retry on EINTR.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            *error = std::string("cannot wait for the run: ") + std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == Status_Done) return true;
    Child_End end;
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = end.exited ? 0 : WTERMSIG(status);
    *error = "its run " + end.Describe();
    return false;
}

bool Make_Folder(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!ec) return true;
    *error = path + ": " + ec.message();
    return false;
}

// Removes the scratch folder when the comparison ends, however it ends.
struct Scratch {
    std::string path;
    ~Scratch() {
        std::error_code ec;
        // remove_all deletes links without following them, so the files of the real run directory
        // stay. An error is dropped, as a destructor should not throw.
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

int Compare_Runs(const Options& options, const std::string& a, const std::string& b) {
    if (options.map_source != Map_Source::Run_Directory_List || !options.dir.empty() ||
        options.jobs || options.in_process || options.unsandboxed || !options.replays.empty() ||
        !options.pilot_logs.empty() || options.random_seed_given ||
        options.max_flight != Default_Max_Flight)
        return Compare_Error(Status_Bad_Usage,
                             "two earlier runs are compared as they were flown: give no options "
                             "for flying");
    Compared_Side sides[2];
    std::string error;
    for (int k = 0; k < 2; ++k) {
        // A file that cannot be read is bad usage here, since the user named it; in Compare_Pilots
        // the files come from the runs just flown, and the same failure is Status_Failed.
        if (!Read_Part(k == 0 ? a : b, "", &sides[k].run, &error))
            return Compare_Error(Status_Bad_Usage, error);
    }
    std::vector<Paired_Map> maps;
    if (!Pair_Runs(sides[0].run, sides[1].run, &maps, &error))
        return Compare_Error(Status_Bad_Usage, error);
    // Index 0 is valid only because Pair_Runs has refused runs without exactly one pilot file, so
    // this must stay after it.
    const std::string& file_a = sides[0].run.header.pilot_files[0];
    const std::string& file_b = sides[1].run.header.pilot_files[0];
    const std::vector<std::string> runs = Distinct_Labels(a, b);
    for (int k = 0; k < 2; ++k) {
        const std::string& file = k == 0 ? file_a : file_b;
        // When both runs flew a pilot file of the same name, the run tells them apart: "fox.so of
        // old.jsonl" and "fox.so of new.jsonl".
        sides[k].label =
            file_a != file_b ? file : file + " of " + runs[static_cast<std::size_t>(k)];
        sides[k].ai_name = sides[k].run.header.pilot_names[0];
    }
    Print_Comparison(stdout, sides[0], sides[1], Compare_Maps(std::move(maps)));
    return Status_Done;
}

int Compare_Pilots(const Options& options, const std::string& a, const std::string& b) {
    const std::string start = Current_Directory();
    const std::string media = options.dir.empty() ? start : Absolute_Path(start, options.dir);
    std::string error;
    const std::string paths[2] = {Absolute_Path(start, a), Absolute_Path(start, b)};
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            return Compare_Error(Status_Bad_Usage, path + ": no such pilot file");
    }

    // The maps, resolved once: both pilots fly the same seeds, random lines included.
    Options planning = options;
    if (planning.map_source == Map_Source::List_File)
        planning.maps_file = Absolute_Path(start, planning.maps_file);
    Map_Plan plan;
    if (!Plan_Maps(planning, media + "/map_list.txt",
                   static_cast<std::uint32_t>(std::time(nullptr)), &plan, &error))
        return Compare_Error(Status_Bad_Usage, error);
    for (const std::string& note : plan.notes)
        std::fprintf(stderr, "quarn_batch compare: %s\n", note.c_str());
    if (plan.seeds.empty()) return Compare_Error(Status_Bad_Usage, "no map to fly");

    char folder[] = "/tmp/quarn-compare-XXXXXX";
    if (!mkdtemp(folder))
        return Compare_Error(Status_Failed,
                             std::string("cannot make a scratch folder: ") + std::strerror(errno));
    // Declared here so that every later return removes the folder. The children forked below hold
    // a copy of this object too, but leave through _exit, which runs no destructors, so they do
    // not delete the folder under the parent.
    Scratch scratch{folder};
    const std::string maps_file = scratch.path + "/maps.txt";
    {
        std::ofstream list(maps_file);
        for (std::int32_t seed : plan.seeds) list << seed << "\n";
        // Stream errors stick, so this one test covers the writes above as well; the block then
        // closes the file before a run reads it.
        if (!list.flush()) return Compare_Error(Status_Failed, maps_file + ": cannot be written");
    }
    // An empty option must come back empty from Absolute_Path, as the tests below and in the loop
    // take empty to mean not asked for.
    const std::string replays = Absolute_Path(start, options.replays);
    const std::string logs = Absolute_Path(start, options.pilot_logs);
    if ((!replays.empty() && !Make_Folder(replays, &error)) ||
        (!logs.empty() && !Make_Folder(logs, &error)))
        return Compare_Error(Status_Failed, error);

    const std::vector<std::string> labels = Distinct_Labels(paths[0], paths[1]);
    Compared_Side sides[2];
    // Fly_Side waits for its child, so B starts only after A has ended and the two runs do not
    // compete for the processor.
    for (int k = 0; k < 2; ++k) {
        const std::string side = k == 0 ? "a" : "b";
        const std::string stage = scratch.path + "/" + side;
        if (!Stage_Run_Directory(media, paths[k], stage, &error))
            return Compare_Error(Status_Failed, error);
        Options run = options;
        run.dir = stage;
        run.map_source = Map_Source::List_File;
        run.maps_file = maps_file;
        run.seeds.clear();
        run.strict = false;
        run.pilots = {fs::path(paths[k]).filename().string()};
        run.report = scratch.path + "/" + side + ".txt";
        run.report_given = true;
        // The child's memory is gone when it exits, so this file is how the outcomes reach
        // Read_Part below.
        run.jsonl = scratch.path + "/" + side + ".jsonl";
        // Cleared because both runs would otherwise write to the same two files.
        run.csv.clear();
        run.html.clear();
        run.replays = replays;  // DIR/a and DIR/b
        if (!replays.empty()) {
            run.replays += '/';
            run.replays += side;
        }
        // Logs that were not asked for go to the scratch folder and vanish with it.
        run.pilot_logs = (logs.empty() ? scratch.path : logs) + "/" + side;
        sides[k].label = labels[static_cast<std::size_t>(k)];
        sides[k].replays = run.replays;
        std::fprintf(stderr, "quarn_batch compare: flying %s: %s on %zu maps\n", k == 0 ? "A" : "B",
                     sides[k].label.c_str(), plan.seeds.size());
        if (!Fly_Side(run, &error))
            return Compare_Error(Status_Failed, std::string("flying ") + (k == 0 ? "A" : "B") +
                                                    " (" + sides[k].label + "): " + error);
        if (!Read_Part(run.jsonl, "", &sides[k].run, &error))
            return Compare_Error(Status_Failed, error);
        sides[k].ai_name = sides[k].run.header.pilot_names.at(0);
    }
    std::vector<Paired_Map> maps;
    if (!Pair_Runs(sides[0].run, sides[1].run, &maps, &error))
        return Compare_Error(Status_Failed, error);
    Print_Comparison(stdout, sides[0], sides[1], Compare_Maps(std::move(maps)));
    return Status_Done;
}

}  // namespace

int Run_Compare(const Options& options) {
    const std::string& a = options.files.at(0);
    const std::string& b = options.files.at(1);
    // Case counts here, so FOX.SO is refused, though the staging treats it as a library. A mixed
    // pair, one .so and one .jsonl, matches neither test and ends in the usage error.
    const bool runs = Ends_With(a, ".jsonl", false) && Ends_With(b, ".jsonl", false);
    const bool pilots = Ends_With(a, ".so", false) && Ends_With(b, ".so", false);
    if (runs) return Compare_Runs(options, a, b);
    if (pilots) return Compare_Pilots(options, a, b);
    return Compare_Error(Status_Bad_Usage,
                         "compare takes two pilots (NAME.so) or two earlier runs (--jsonl "
                         "files, .jsonl): " +
                             a + " and " + b);
}

}  // namespace Batch
