/*
 * Works out how much of an interrupted run's JSON lines can stand and turns it into a
 * Resume_Point. Read_Resume_Point loads the file and passes its text to Read_Resume_Text, where
 * Scan_Lines finds the cut from the order of the lines; the merge reader then parses what is kept,
 * and its header and maps are compared with the run at hand. Keep_Maps_With_Replays may shorten a
 * point already filled, and Describe_Resume words the final state. Offsets count bytes from the
 * start of the file, and entry i of map_ends belongs to entry i of maps.
 */
#include "batch/resume.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "batch/digest.h"
#include "batch/json_line.h"
#include "batch/merge.h"
#include "batch/replays.h"
#include "replay/replay_format.h"

namespace Batch {

namespace {

// Where the whole maps of the file end: the offsets after the "contest" line and after each map's
// last lander line, found line by line up to the first line that does not continue the file.
struct Scan {
    std::int64_t header_end = -1;
    std::vector<std::int64_t> map_ends;
    // Set by an "end" line in its place even when text follows it. In that case stop is set too,
    // so only both together tell that the file is complete.
    bool ended = false;
    std::string stop;  // why the scan stopped before the file's end
};

// A member's number as written; "" when it is no number.
std::string Number_Text(const Json_Value& line, const char* key) {
    const Json_Value* value = line.Get(key);
    // The text is handed back unconverted, so callers compare spellings: 1 and 1.0 count as
    // different numbers.
    return value && value->kind == Json_Value::Kind::Number ? value->text : "";
}

// Steps through the lines with landers_left as its state: above 0 only that map's next lander line
// fits, at 0 only a "map" or an "end" line does. With a header of 100 bytes and a two-lander map
// whose second lander line ends at byte 400, header_end is 100 and map_ends holds 400.
Scan Scan_Lines(const std::string& text) {
    Scan scan;
    std::size_t at = 0;
    long long landers_left = 0;
    std::string map_text;   // the "map" member of the map line being read
    int lander_number = 0;  // the "lander" its next lander line must have
    int number = 0;
    while (at < text.size()) {
        ++number;
        const std::size_t end = text.find('\n', at);
        // A last line without its newline is dropped even if its JSON is complete, so each
        // recorded offset lies just after a newline and further lines can be appended there.
        if (end == std::string::npos) {
            scan.stop = "line " + std::to_string(number) + " is cut short";
            break;
        }
        Json_Value line;
        std::string why;
        if (!Parse_Json_Line(text.substr(at, end - at), &line, &why)) {
            scan.stop = "line " + std::to_string(number) + " is unreadable (" + why + ")";
            break;
        }
        const Json_Value* type = line.Get("type");
        const std::string kind = type && type->kind == Json_Value::Kind::String ? type->text : "";
        const std::int64_t next = static_cast<std::int64_t>(end + 1);
        if (number == 1) {
            if (kind != "contest") {
                scan.stop = "line 1 is no \"contest\" line";
                break;
            }
            scan.header_end = next;
        } else if (kind == "map" && landers_left == 0) {
            map_text = Number_Text(line, "map");
            lander_number = 0;
            const Json_Value* landers = line.Get("landers");
            char* rest = nullptr;
            // The count must be a whole decimal number. A text such as 2.5 leaves ".5" in rest and
            // stops the scan; a missing or non-number member gives -1 and leaves rest null.
            landers_left = landers && landers->kind == Json_Value::Kind::Number
                               ? std::strtoll(landers->text.c_str(), &rest, 10)
                               : -1;
            if (landers_left < 0 || !rest || *rest != '\0') {
                scan.stop = "line " + std::to_string(number) + " is a map line without its count";
                break;
            }
            // A map that announces no landers is whole with its own line, as no lander line will
            // come to complete it.
            if (landers_left == 0) scan.map_ends.push_back(next);
        } else if (kind == "lander" && landers_left > 0 && Number_Text(line, "map") == map_text &&
                   Number_Text(line, "lander") == std::to_string(lander_number)) {
            // A lander line of its own map, in its place: a hole a full disk left between two
            // lines cannot join one map's lines to another's.
            ++lander_number;
            // Only the last lander line records an offset. If the text ends earlier, the map has
            // no entry and its lines fall behind the cut.
            if (--landers_left == 0) scan.map_ends.push_back(next);
        } else if (kind == "end" && landers_left == 0) {
            scan.ended = true;
            if (next != static_cast<std::int64_t>(text.size()))
                scan.stop = "text after its \"end\" line";
            break;
        } else {
            scan.stop = "line " + std::to_string(number) + " is out of place";
            break;
        }
        at = end + 1;
    }
    return scan;
}

// Why the file's header is not this run's, or "".
std::string Header_Difference(const Contest_Header& file, const Contest_Header& run) {
    // The first difference found is the one reported, so the order of these tests decides which
    // reason the user sees.
    if (file.build != run.build) return "another build of quarn_batch flew it";
    // A whole contest is shard 0 of 1.
    if (file.shards != 1 || file.shard != 0) return "it is a part of a sharded contest";
    if (file.way != run.way) return "it was flown " + file.way + ", this run is " + run.way;
    if (file.max_steps != run.max_steps) return "it was flown with another --max-flight";
    if (file.seeds != run.seeds)
        return "its map list differs (random maps are drawn again only with the --random-seed "
               "the interrupted run printed)";
    if (file.pilot_files != run.pilot_files || file.pilot_names != run.pilot_names)
        return "its pilots differ (files or the names they give)";
    if (file.pilot_hashes != run.pilot_hashes) return "its pilot files have other contents";
    // Each setting of this run must be in the file with the same value, at whatever position. A
    // setting that only the file has is not looked at.
    for (const auto& [name, value] : run.provenance.settings) {
        const auto& kept = file.provenance.settings;
        const auto same = std::find(kept.begin(), kept.end(), std::make_pair(name, value));
        if (same == kept.end()) return "it was flown under another " + name + " setting";
    }
    return "";
}

}  // namespace

// Shortens both lists together, since Kept_Bytes reads the last of map_ends for the last of maps;
// with count 0 it falls back to header_end. The ended mark is cleared because a map now has to be
// flown again. A count that removes nothing leaves the point as it is, ended mark included.
void Resume_Point::Keep_First(std::size_t count) {
    if (count >= maps.size()) return;
    maps.resize(count);
    map_ends.resize(count);
    ended = false;
}

bool Read_Resume_Text(const std::string& path, const std::string& text,
                      const Contest_Header& expected, const std::vector<Planned_Map>& planned,
                      Resume_Point* point, std::string* error) {
    *point = Resume_Point{};
    const Scan scan = Scan_Lines(text);
    // Each refusal after the reset above leaves the point empty, because it is filled only once
    // all checks have passed.
    auto refuse = [&](const std::string& why) {
        *error = path + ": " + why;
        return false;
    };
    if (scan.header_end < 0)
        return refuse("no run to resume: " +
                      (scan.stop.empty() ? std::string("the file is empty") : scan.stop));

    // The lines kept, read as merge reads a part: every row must follow the report's rule.
    const std::int64_t kept = scan.map_ends.empty() ? scan.header_end : scan.map_ends.back();
    // An end line made for the lines kept, with their digest, so that the reader takes them.
    const std::string rows = text.substr(0, static_cast<std::size_t>(kept));
    const std::string lines = rows +
                              "{\"type\":\"end\",\"maps\":" + std::to_string(scan.map_ends.size()) +
                              ",\"rows_sha256\":\"" + Sha256_Text(rows) + "\"}\n";
    Contest_Part part;
    // The reader writes its own message to *error, so its failure is passed on without going
    // through refuse.
    if (!Read_Part_Text(path, lines, "", &part, error)) return false;
    const std::string difference = Header_Difference(part.header, expected);
    if (!difference.empty()) return refuse("not this run's: " + difference);
    // Must come before the loop, which indexes planned by the position of the kept map.
    if (part.maps.size() > planned.size()) return refuse("more maps than this run flies");
    for (std::size_t i = 0; i < part.maps.size(); ++i) {
        const Map_Outcome& map = part.maps[i];
        // The lander count is compared first; the loop below runs only while in_order holds, so k
        // stays within pilot_files. Map i of the file has to be planned map i, since the run goes
        // on by position after the kept ones.
        bool in_order = map.index == planned[i].index && map.seed == planned[i].seed &&
                        map.landers.size() == expected.pilot_files.size();
        for (std::size_t k = 0; in_order && k < map.landers.size(); ++k)
            in_order = map.landers[k].number == k &&
                       expected.pilot_files[k] == map.landers[k].block.file_name;
        if (!in_order)
            return refuse("its map " + std::to_string(map.index) + " (seed " +
                          std::to_string(map.seed) + ") is not this run's map " +
                          std::to_string(i) + " with its landers in order");
    }

    point->maps = std::move(part.maps);
    point->map_ends = scan.map_ends;
    point->header_end = scan.header_end;
    // An "end" line with text after it does not count as the end of the run; that text is then
    // reported as dropped.
    point->ended = scan.ended && scan.stop.empty();
    const std::int64_t dropped = static_cast<std::int64_t>(text.size()) - kept;
    if (point->ended) {
        point->dropped.clear();  // only its "end" line goes: it is written again
    } else if (dropped > 0) {
        // An empty stop here means that the text ended on a line boundary inside a map. For a file
        // of 450 bytes whose last whole map ends at 400, the message starts with "50 bytes".
        point->dropped = std::to_string(dropped) + " bytes after its last whole map (" +
                         (scan.stop.empty() ? "a map without all its lander lines" : scan.stop) +
                         ")";
    }
    return true;
}

// When the file cannot be read, the text is not examined and the point is left untouched.
bool Read_Resume_Point(const std::string& path, const Contest_Header& expected,
                       const std::vector<Planned_Map>& planned, Resume_Point* point,
                       std::string* error) {
    std::string text;
    return Read_Whole_File(path, &text, error) &&
           Read_Resume_Text(path, text, expected, planned, point, error);
}

}  // namespace Batch

namespace Batch {

bool Keep_Maps_With_Replays(const std::string& dir, Resume_Point* point, std::string* error) {
    namespace fs = std::filesystem;
    // The error_code overloads report failures through ec instead of throwing, and the loop stops
    // at the first one.
    std::error_code ec;
    for (fs::directory_iterator part(dir + "/.parts", ec), end; !ec && part != end;
         part.increment(ec)) {
        if (!fs::remove(part->path(), ec) || ec) break;
    }
    // A missing .parts directory is fine: there is nothing to remove.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        *error =
            dir + "/.parts: the interrupted run's replay parts cannot be removed: " + ec.message();
        return false;
    }
    for (std::size_t i = 0; i < point->maps.size(); ++i) {
        const Map_Outcome& map = point->maps[i];
        Replay::Replay_File replay;
        std::string why;
        // The fields of replay are looked at only after a successful read. They must name the same
        // seed, map index and lander count, so a readable replay of another map does not pass.
        if (!Replay::Read_Replay_File(Replay_Path(dir, map.index, map.seed), &replay, &why) ||
            replay.seed != map.seed || replay.map_index != static_cast<std::uint32_t>(map.index) ||
            replay.landers.size() != map.landers.size()) {
            point->Keep_First(i);
            point->dropped += std::string(point->dropped.empty() ? "" : "; ") +
                              "the maps from map " + std::to_string(map.index) +
                              " on, whose replay is missing or cut short";
            break;
        }
    }
    return true;
}

// The subtraction is unsigned and relies on planned being at least the number of kept maps, which
// Read_Resume_Text ensures for the schedule it was given. With 3 of 10 maps kept, it speaks of the
// other 7.
std::string Describe_Resume(const Resume_Point& point, std::size_t planned) {
    std::string text = "resuming: " + std::to_string(point.maps.size()) + " of " +
                       std::to_string(planned) + " maps were flown; flying the other " +
                       std::to_string(planned - point.maps.size());
    if (!point.dropped.empty()) text += "; cut off " + point.dropped;
    return text;
}

}  // namespace Batch
