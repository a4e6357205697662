/*
 * Writes the results of a contest: a text report, CSV rows, JSON lines and a closing table that
 * ranks the pilots. An Outputs object carries the streams and the tallies per pilot through a
 * fixed order of calls: Open writes the headers and makes one tally per pilot, Write_Map adds one
 * map to the streams and the tallies, and Finish writes the closing lines and closes the files.
 * CSV numbers are mostly rounded for people, while JSON numbers keep enough digits to be read back
 * exactly. Check_Output_Paths opens nothing and belongs before Open, which empties the files it
 * opens.
 */
#include "batch/outputs.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "contest/report.h"
#include "replay/html_report.h"

namespace Batch {

namespace {

// The column order is fixed by the prints in Write_Csv_Row and by Csv_Ending; a column added or
// moved here has to be added or moved there too, since nothing checks that the two agree.
const char Csv_Header[] =
    "map,seed,skipped,lander,pilot_file,ai_name,end_state,distance_term,time_term,"
    "collision_term,update_penalty,landing_bonus,fuel_bonus,score,distance_m,progress,"
    "flight_time_s,fuel_left,impact_speed_total,longest_update_ms,steps,failure_kind,failure,"
    "update_clock,crash_time_s,crash_x,crash_y,crash_speed,crash_heading_deg,"
    "hardest_contact_time_s,hardest_contact_x,hardest_contact_y,hardest_contact_speed,"
    "hardest_contact_heading_deg,landing_time_s,left_cave,exceptions\n";

// Text with a comma, a quote or a line break is put in quotes and its own quotes are doubled, so
// a"b becomes "a""b". Other text is returned unchanged, so an empty string gives an empty field.
std::string Csv_Field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Formats with `digits` significant digits. JSON has no literal for NaN or infinity, so these come
// back as strings with their quotes already in place; callers must not quote the result again.
std::string Number(double value, int digits) {
    if (std::isnan(value)) return "\"nan\"";
    if (std::isinf(value)) return value > 0 ? "\"inf\"" : "\"-inf\"";
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// Two decimals, for the CSV columns people read. The JSON lines use Exact_Float and Exact_Double
// instead, so nothing is lost there.
std::string Short(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The five fields of a contact (time, x, y, speed, heading), each after a comma; empty
// fields when there was none.
std::string Csv_Contact(const Game_State::Contact_Record& contact) {
    // Five commas make five empty fields, which keeps the later columns in place.
    if (!contact.happened) return ",,,,,";
    char text[160];
    std::snprintf(text, sizeof text, ",%s,%s,%s,%s,%s", Short(contact.time).c_str(),
                  Short(contact.x).c_str(), Short(contact.y).c_str(), Short(contact.speed).c_str(),
                  Short(contact.heading).c_str());
    return text;
}

// The fields that tell why the flight ended, each after a comma.
std::string Csv_Ending(const Game_State::Flight_Record& r) {
    // Twelve is five fields for each of the two contacts, plus landing time and left_cave. It must
    // match the number of commas the other branch writes, or the exceptions column shifts.
    if (!r.ending_known) return std::string(12, ',');
    // A negative landing_time means there was no landing and leaves the field empty; 0.0 is still
    // written as a time.
    return Csv_Contact(r.crash_contact) + Csv_Contact(r.hardest_contact) + "," +
           (r.landing_time >= 0.0 ? Short(r.landing_time) : std::string()) + "," +
           (r.left_cave ? "1" : "0");
}

// A contact that did not happen keeps its five members with null values. That differs from
// Json_Ending leaving them out altogether, which means the ending was never recorded.
std::string Json_Contact(const char* key, const Game_State::Contact_Record& contact) {
    const std::string k = key;
    if (!contact.happened)
        return "\"" + k + "_time_s\":null,\"" + k + "_x\":null,\"" + k + "_y\":null,\"" + k +
               "_speed\":null,\"" + k + "_heading_deg\":null,";
    // Time is printed as a double and the other four as floats, each with the digits its type
    // needs. The trailing comma means another member must follow.
    return "\"" + k + "_time_s\":" + Exact_Double(contact.time) + ",\"" + k +
           "_x\":" + Exact_Float(contact.x) + ",\"" + k + "_y\":" + Exact_Float(contact.y) + ",\"" +
           k + "_speed\":" + Exact_Float(contact.speed) + ",\"" + k +
           "_heading_deg\":" + Exact_Float(contact.heading) + ",";
}

// The members that tell why the flight ended, each followed by a comma; none when the row
// was read from outputs that did not record them.
std::string Json_Ending(const Game_State::Flight_Record& r) {
    if (!r.ending_known) return "";
    return Json_Contact("crash", r.crash_contact) +
           Json_Contact("hardest_contact", r.hardest_contact) +
           "\"landing_time_s\":" + (r.landing_time >= 0.0 ? Exact_Double(r.landing_time) : "null") +
           ",\"left_cave\":" + (r.left_cave ? "true" : "false") + ",";
}

// Opens one output for writing, emptying a file that already exists. On failure *error gets the
// path and the system's reason.
bool Open_File(const std::string& path, std::FILE** file, std::string* error) {
    // An empty path is an output nobody asked for: it counts as success and leaves *file as it
    // was.
    if (path.empty()) return true;
    *file = std::fopen(path.c_str(), "w");
    if (*file) return true;
    *error = path + ": " + std::strerror(errno);
    return false;
}

// Writes one flight as one CSV line, in several prints that together follow Csv_Header. File name,
// AI name and failure text go through Csv_Field because they may hold commas or quotes.
void Write_Csv_Row(std::FILE* csv, const Map_Outcome& map, const Flight_Outcome& f,
                   const char* clock) {
    const Game_State::Score_Terms& t = f.block.terms;
    const Game_State::Flight_Record& r = f.block.flight;
    std::fprintf(csv, "%d,%" PRId32 ",%d,%" PRIu32 ",%s,%s,%s,", map.index, map.seed,
                 map.skipped ? 1 : 0, f.number, Csv_Field(f.block.file_name).c_str(),
                 Csv_Field(f.block.ai_name).c_str(), State_Name(r.state));
    std::fprintf(csv, "%s,%s,%s,%s,%s,%s,%s,", Short(t.distance_term).c_str(),
                 Short(t.time_term).c_str(), Short(t.collision_term).c_str(),
                 Short(t.update_penalty).c_str(), Short(t.landing_bonus).c_str(),
                 Short(t.fuel_bonus).c_str(), Short(t.score).c_str());
    // This print ends without a comma after the clock, because Csv_Ending starts each of its
    // fields with one. Progress keeps six significant digits where its neighbours have two
    // decimals.
    std::fprintf(csv, "%s,%s,%s,%s,%s,%.3f,%" PRId64 ",%s,%s,%s", Short(t.distance).c_str(),
                 Number(t.progress, 6).c_str(), Short(r.flight_time).c_str(),
                 Short(t.fuel_left).c_str(), Short(r.impact_speed_total).c_str(), t.longest_update,
                 f.steps, f.failure_kind.c_str(), Csv_Field(f.failure).c_str(), clock);
    std::fprintf(csv, "%s,%" PRIu32 "\n", Csv_Ending(r).c_str(), f.exceptions);
}

// Writes one flight as one JSON object on a line of its own. The map's index, seed and skipped
// flag are repeated here, so the line can be understood without the map line before it.
void Write_Json_Lander(std::FILE* out, const Map_Outcome& map, const Flight_Outcome& f) {
    const Game_State::Score_Terms& t = f.block.terms;
    const Game_State::Flight_Record& r = f.block.flight;
    std::fprintf(out, "{\"type\":\"lander\",\"map\":%d,\"seed\":%" PRId32 ",\"skipped\":%s,",
                 map.index, map.seed, map.skipped ? "true" : "false");
    std::fprintf(out, "\"lander\":%" PRIu32 ",%s,%s,%s,", f.number,
                 Json_Name("pilot_file", f.block.file_name).c_str(),
                 Json_Name("ai_name", f.block.ai_name).c_str(),
                 Json_Name("total_name", f.block.total_name).c_str());
    // Empty failure texts become null without quotes; otherwise Json_String supplies the quotes.
    // The temporary strings behind c_str() live until the whole call has ended, so passing them
    // this way is valid.
    std::fprintf(out, "\"end_state\":\"%s\",\"failed\":%s,\"failure_kind\":%s,\"failure\":%s,",
                 State_Name(r.state), f.failed ? "true" : "false",
                 f.failure_kind.empty() ? "null" : Json_String(f.failure_kind).c_str(),
                 f.failure.empty() ? "null" : Json_String(f.failure).c_str());
    std::fprintf(out,
                 "\"score\":%s,\"distance_term\":%s,\"time_term\":%s,\"collision_term\":%s,"
                 "\"update_penalty\":%s,\"landing_bonus\":%s,\"fuel_bonus\":%s,",
                 Exact_Float(t.score).c_str(), Exact_Float(t.distance_term).c_str(),
                 Exact_Float(t.time_term).c_str(), Exact_Float(t.collision_term).c_str(),
                 Exact_Float(t.update_penalty).c_str(), Exact_Float(t.landing_bonus).c_str(),
                 Exact_Float(t.fuel_bonus).c_str());
    std::fprintf(out,
                 "\"distance\":%s,\"progress\":%s,\"near_goal\":%s,\"fuel_left\":%s,"
                 "\"longest_update_ms\":%s,\"steps\":%" PRId64 ",",
                 Exact_Float(t.distance).c_str(), Exact_Float(t.progress).c_str(),
                 t.near_goal ? "true" : "false", Exact_Float(t.fuel_left).c_str(),
                 Exact_Double(t.longest_update).c_str(), f.steps);
    // Adds either nothing or complete members that each end in a comma, so the line stays valid
    // JSON whichever it is; the x member must come right after it.
    std::fputs(Json_Ending(r).c_str(), out);
    std::fprintf(out,
                 "\"x\":%s,\"y\":%s,\"flight_time\":%s,\"fuel\":%s,\"impact_speed_total\":%s,"
                 "\"longest_tick\":%" PRId64 ",\"exceptions\":%" PRIu32 "}\n",
                 Exact_Float(r.position.x).c_str(), Exact_Float(r.position.y).c_str(),
                 Exact_Double(r.flight_time).c_str(), Exact_Double(r.fuel).c_str(),
                 Exact_Double(r.impact_speed_total).c_str(), r.longest_tick, f.exceptions);
}

}  // namespace

// The names appear in both the CSV and the JSON rows. A number outside the three known states
// gives "Unknown" instead of failing.
const char* State_Name(std::int32_t state) {
    switch (state) {
        case Game_State::Flying:
            return "Flying";
        case Game_State::Crashed:
            return "Crashed";
        case Game_State::Landed:
            return "Landed";
    }
    return "Unknown";
}

// Writes a name as a JSON member. When the text is not valid UTF-8, the readable form differs from
// the real bytes, so a second member, the key with "_bytes" added, carries those bytes in hex.
std::string Json_Name(const char* key, const std::string& text) {
    std::string member = Json_String(key) + ":" + Json_String(text);
    if (Replay::Valid_Utf8(text) == text) return member;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : text) {
        // A byte 0xE9 gives 0xE and then 0x9, so "e9". The cast matters where char is signed:
        // without it such a byte would be negative and index outside the digits.
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return member + "," + Json_String(std::string(key) + "_bytes") + ":\"" + hex + "\"";
}

// Returns the text with its surrounding quotes. It goes through Valid_Utf8 first, so names that
// must survive byte for byte need Json_Name instead.
std::string Json_String(const std::string& raw) {
    const std::string text = Replay::Valid_Utf8(raw);
    std::string out = "\"";
    for (char c : text) {
        // Unsigned, so that the bytes of multi-byte UTF-8 characters are 0x80 or more and pass
        // through; as negative chars they would be below 0x20 and be escaped as control
        // characters.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Nine significant digits are enough to get the same float back from its text, and seventeen do
// the same for a double.
std::string Exact_Float(float value) { return Number(value, 9); }
std::string Exact_Double(double value) { return Number(value, 17); }

// Closes what is still open when Finish was not reached, for example after Open failed on its
// second file. Finish clears the pointers, so nothing is closed twice.
Outputs::~Outputs() {
    for (std::FILE* file : {report_, csv_, jsonl_})
        if (file) std::fclose(file);
}

// Call once, before Write_Map. It stops at the first file that cannot be opened; files opened
// before that stay with the object until its destructor.
bool Outputs::Open(const std::string& report, const std::string& csv, const std::string& jsonl,
                   const Contest_Header& header, std::string* error) {
    if (!Open_File(report, &report_, error) || !Open_File(csv, &csv_, error) ||
        !Open_File(jsonl, &jsonl_, error))
        return false;
    // One tally per pilot in header order, so a flight's lander number is the index of its tally
    // in summary_.
    for (std::size_t i = 0; i < header.pilot_files.size(); ++i) {
        Pilot_Summary pilot;
        pilot.file = header.pilot_files[i];
        pilot.ai_name = i < header.pilot_names.size() ? header.pilot_names[i] : "";
        summary_.push_back(pilot);
    }
    way_ = header.way;
    drawing_files_ = header.drawing_files;
    if (csv_) std::fputs(Csv_Header, csv_);
    // The first JSON line describes the whole contest: build, shard, seeds, pilots and their
    // hashes. It is pieced together from several prints, and only the last one ends the line.
    if (jsonl_) {
        std::fprintf(jsonl_,
                     "{\"type\":\"contest\",\"format\":%d,\"build\":%s,\"shard\":%d,\"shards\":%d,"
                     "\"max_steps\":%" PRId64 ",\"way\":%s,\"update_clock\":%s,\"seeds\":[",
                     // Rows merged from parts that did not record why flights ended keep
                     // the format that says so.
                     header.format >= Json_Format ? Json_Format : 2,
                     Json_String(header.build).c_str(), header.shard, header.shards,
                     header.max_steps, Json_String(header.way).c_str(),
                     Json_String(Update_Clock(header.way)).c_str());
        for (std::size_t i = 0; i < header.seeds.size(); ++i)
            std::fprintf(jsonl_, "%s%" PRId32, i ? "," : "", header.seeds[i]);
        std::fprintf(jsonl_, "],\"pilots\":[");
        for (std::size_t i = 0; i < header.pilot_files.size(); ++i) {
            std::fprintf(jsonl_, "%s{%s,%s,\"hash\":\"%016" PRIx64 "\"}", i ? "," : "",
                         Json_Name("file", header.pilot_files[i]).c_str(),
                         Json_Name("ai_name", header.pilot_names[i]).c_str(),
                         header.pilot_hashes[i]);
        }
        std::fprintf(jsonl_, "],\"debug_run\":%s", header.drawing_files.empty() ? "false" : "true");
        // The list of drawing files is present only when debug_run is true.
        if (!header.drawing_files.empty()) {
            std::fprintf(jsonl_, ",\"replays_drawing\":[");
            for (std::size_t i = 0; i < header.drawing_files.size(); ++i)
                std::fprintf(jsonl_, "%s%s", i ? "," : "",
                             Json_String(header.drawing_files[i]).c_str());
            std::fprintf(jsonl_, "]");
        }
        std::fprintf(jsonl_, "}\n");
        // Hands the header to the system at once, so it is in the file before any map has been
        // flown.
        std::fflush(jsonl_);
    }
    return true;
}

// Adds one finished map to the outputs and the tallies. Maps are written in the order of the
// calls, and the running total and maps_ grow with each, so each map must be passed exactly once.
void Outputs::Write_Map(const Map_Outcome& map) {
    Game_State::Write_Map_Heading(report_, map.seed, !map.skipped);
    for (const Flight_Outcome& f : map.landers) {
        Game_State::Write_Lander_Block(report_, f.block);
        // This total is kept outside the object, under the total name and file name, and Finish
        // has it written to the report.
        Game_State::Add_To_Running_Total(f.block.total_name, f.block.file_name,
                                         f.block.terms.score);
    }
    Game_State::Write_Map_Closing(report_);

    // The map line comes before its lander lines and says how many of them follow.
    if (jsonl_) {
        std::fprintf(jsonl_,
                     "{\"type\":\"map\",\"map\":%d,\"seed\":%" PRId32
                     ",\"skipped\":%s,\"landers\":%zu}\n",
                     map.index, map.seed, map.skipped ? "true" : "false", map.landers.size());
    }
    for (const Flight_Outcome& f : map.landers) {
        if (csv_) Write_Csv_Row(csv_, map, f, Update_Clock(way_));
        if (jsonl_) Write_Json_Lander(jsonl_, map, f);
        // A lander number without a tally still gets its rows but is left out of the summary.
        if (f.number < summary_.size()) {
            Pilot_Summary& pilot = summary_[f.number];
            ++pilot.maps;
            if (f.failed) ++pilot.failed;
            pilot.exceptions += f.exceptions;
            // Counts flights with at least one exception, while pilot.exceptions adds them all up:
            // flights with 3, 0 and 2 exceptions give 5 exceptions in 2 maps.
            if (f.exceptions > 0) ++pilot.maps_with_exceptions;
            switch (f.block.flight.state) {
                case Game_State::Landed:
                    ++pilot.landed;
                    break;
                case Game_State::Crashed:
                    ++pilot.crashed;
                    break;
                // Any state other than landed or crashed is counted as flying, so the three counts
                // always add up to pilot.maps.
                default:
                    ++pilot.flying;
                    break;
            }
            pilot.total += f.block.terms.score;
        }
    }
    // Flushed after each map, so a run that stops early has already handed over the rows of the
    // maps before.
    for (std::FILE* file : {csv_, jsonl_})
        if (file) std::fflush(file);
    ++maps_;
}

// Call once, after the last map. The end line records how many maps were written, which lets a
// reader tell a complete file from one cut short.
bool Outputs::Finish(std::string* error) {
    Game_State::Write_Running_Total(report_);
    if (jsonl_) std::fprintf(jsonl_, "{\"type\":\"end\",\"maps\":%d}\n", maps_);
    bool ok = true;
    for (std::FILE** file : {&report_, &csv_, &jsonl_}) {
        if (!*file) continue;
        // ferror reports a write that failed earlier; fclose can still fail while writing out what
        // was buffered, for instance on a full disk. One bad file does not stop the loop from
        // handling the others.
        if (std::ferror(*file) || std::fclose(*file) != 0) {
            ok = false;
            *error = "a results file could not be written completely";
        }
        *file = nullptr;
    }
    return ok;
}

// Turns each path into its real location, then refuses two outputs that share one and places that
// cannot be written. Two streams on one file would overwrite each other's text.
bool Check_Output_Paths(const std::vector<Output_Path>& outputs, std::string* error) {
    namespace fs = std::filesystem;
    std::vector<std::pair<const Output_Path*, fs::path>> real;
    for (const Output_Path& output : outputs) {
        // Outputs that were not asked for are skipped, so several empty paths do not count as the
        // same file.
        if (output.path.empty()) continue;
        std::error_code ec;
        fs::path path = fs::absolute(output.path, ec);
        // A link to a file not yet made names that file too.
        for (int links = 0; links < 40 && fs::is_symlink(path, ec); ++links) {
            // A relative target is resolved against the folder of the link, not the current one.
            // The limit of 40 steps ends the loop when links point at each other.
            const fs::path target = fs::read_symlink(path, ec);
            path = target.is_absolute() ? target : path.parent_path() / target;
        }
        // The weak form accepts a file that does not exist yet, and removes "." and ".." so that
        // a.csv and ./a.csv compare equal.
        path = fs::weakly_canonical(path, ec);
        if (ec) {
            *error = std::string(output.option) + " " + output.path + ": " + ec.message();
            return false;
        }
        for (const auto& [other, other_path] : real) {
            if (other_path == path) {
                *error = std::string(other->option) + " " + other->path + " and " + output.option +
                         " " + output.path + " name one file (" + path.string() +
                         "): each output needs a file of its own";
                return false;
            }
        }
        // The folder must be writable even when the file exists; an existing file must be writable
        // as well.
        const fs::path folder = path.parent_path();
        const char* problem = nullptr;
        if (fs::is_directory(path, ec))
            problem = "is a folder";
        else if (!fs::is_directory(folder, ec))
            problem = "its folder does not exist";
        else if (access(folder.c_str(), W_OK) != 0 ||
                 (fs::exists(path, ec) && access(path.c_str(), W_OK) != 0))
            problem = "cannot be written";
        if (problem) {
            *error = std::string(output.option) + " " + output.path + ": " + problem;
            return false;
        }
        real.emplace_back(&output, path);
    }
    return true;
}

// Returns indexes into summary, best mean score first. A total of 90 over 3 maps is a mean of 30
// and ranks behind 50 from a single map, so these two give the order 1, 0.
std::vector<std::size_t> Ranking(const std::vector<Pilot_Summary>& summary) {
    const auto mean = [&](std::size_t i) {
        const Pilot_Summary& p = summary[i];
        // A pilot without maps has a mean of 0, which avoids dividing by zero and ranks it above
        // pilots with a negative mean.
        return p.maps ? static_cast<double>(p.total) / p.maps : 0.0;
    };
    std::vector<std::size_t> order(summary.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort leaves pilots with equal means in contest order, so the same results always
    // give the same table.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return mean(a) > mean(b); });
    return order;
}

// Any way other than "in-process" is taken as measured in CPU time. The CSV column and the JSON
// contest line both take their text from here.
const char* Update_Clock(const std::string& way) {
    return way == "in-process" ? "wall clock" : "pilot CPU time";
}

std::string Joined(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) text += (text.empty() ? "" : ", ") + file;
    return text;
}

void Print_Summary(std::FILE* out, const std::vector<Pilot_Summary>& summary,
                   const std::string& way, const std::vector<std::string>& drawing_files) {
    // The starting widths are the lengths of the headings "pilot file" and "AI name", so a column
    // is never narrower than its heading.
    std::size_t file_width = 10;
    std::size_t name_width = 7;
    for (const Pilot_Summary& p : summary) {
        file_width = std::max(file_width, p.file.size());
        name_width = std::max(name_width, p.ai_name.size());
    }
    // Caps the padding at 40. Longer names are still printed whole and only push their own row to
    // the right.
    const int fw = static_cast<int>(std::min<std::size_t>(file_width, 40));
    const int nw = static_cast<int>(std::min<std::size_t>(name_width, 40));
    std::fprintf(out, "%-*s  %-*s  %5s  %6s  %7s  %6s  %6s  %10s  %12s\n", fw, "pilot file", nw,
                 "AI name", "maps", "landed", "crashed", "flying", "failed", "mean score",
                 "total score");
    for (std::size_t place : Ranking(summary)) {
        const Pilot_Summary& p = summary[place];
        const double mean = p.maps ? static_cast<double>(p.total) / p.maps : 0.0;
        std::fprintf(out, "%-*s  %-*s  %5d  %6d  %7d  %6d  %6d  %10.2f  %12.2f\n", fw,
                     p.file.c_str(), nw, p.ai_name.c_str(), p.maps, p.landed, p.crashed, p.flying,
                     p.failed, mean, static_cast<double>(p.total));
    }
    // A second pass in the same ranking, so the exception notes follow the table and pilots
    // without exceptions get none.
    for (std::size_t place : Ranking(summary)) {
        const Pilot_Summary& p = summary[place];
        if (p.exceptions == 0) continue;
        std::fprintf(out,
                     "%s (%s): %" PRIu64
                     " Python exceptions in %d of its %d maps (the first "
                     "of each flight is in its pilot log)\n",
                     p.file.c_str(), p.ai_name.c_str(), p.exceptions, p.maps_with_exceptions,
                     p.maps);
    }
    // Every way other than "refereed" is marked NOT FAIR, including a value not known here, which
    // is described as one process.
    std::fprintf(out, "Flown %s; update times are %s.\n",
                 way == "refereed"      ? "fairly (refereed, every pilot sandboxed)"
                 : way == "unsandboxed" ? "unsandboxed (NOT FAIR)"
                                        : "in one process (NOT FAIR)",
                 way == "in-process" ? "wall-clock time" : "each pilot's own CPU time");
    if (!drawing_files.empty())
        std::fprintf(out,
                     "DEBUG RUN, not for official results: the drawing of %s was recorded "
                     "(--replays-drawing), and a pilot may fly differently when it can draw.\n",
                     Joined(drawing_files).c_str());
    std::fflush(out);
}

}  // namespace Batch
