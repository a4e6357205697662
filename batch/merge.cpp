/*
 * Joins the part files of a sharded contest into one contest and writes its outputs. Read_Part
 * reads a file into a Contest_Part, checking line order, field types, scores and, from format 3
 * on, the digest of the rows. Join_Parts then checks that the parts belong together and that each
 * map is there once, and returns pointers to the maps in schedule order. Run_Merge drives this and
 * opens the outputs only after these checks have passed. The pointers lead into the parts, so the
 * parts must stay alive and unmoved until the last output is written.
 */
#include "batch/merge.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "batch/batch_run.h"
#include "batch/contest_page.h"
#include "batch/digest.h"
#include "batch/json_line.h"
#include "batch/provenance.h"
#include "batch/results_db.h"
#include "contest/report.h"
#include "replay/html_report.h"

namespace Batch {

namespace {

using Kind = Json_Value::Kind;

// Field readers: false when the member is missing or of another kind.
class Fields {
public:
    // Keeps a reference, so the line must outlive the reader. A value that is not an object is
    // accepted here: Get then finds nothing, and the first required field is reported as missing.
    explicit Fields(const Json_Value& object) : object_(object) {}

    bool Text(const char* key, std::string* out) {
        const Json_Value* v = Find(key, Kind::String);
        if (!v) return false;
        *out = v->text;
        return true;
    }
    // A name, from its raw bytes when it is not UTF-8 (Json_Name).
    bool Raw_Name(const char* key, std::string* out) {
        if (!Text(key, out)) return false;
        // When the KEY_bytes member is absent, the text itself is the name.
        const Json_Value* bytes = object_.Get((std::string(key) + "_bytes").c_str());
        if (!bytes) return true;
        // Two hex digits make a byte, so an odd count cannot be right.
        if (bytes->kind != Kind::String || bytes->text.size() % 2 != 0)
            return Fail(key, "has _bytes that are not hex");
        std::string raw;
        for (std::size_t i = 0; i < bytes->text.size(); i += 2) {
            // Takes lower-case digits alone; an upper-case one gives -1 and is refused. "c3"
            // becomes 12 * 16 + 3 = 195.
            const auto digit = [](char c) {
                return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            };
            const int high = digit(bytes->text[i]);
            const int low = digit(bytes->text[i + 1]);
            if (high < 0 || low < 0) return Fail(key, "has _bytes that are not hex");
            raw += static_cast<char>(high * 16 + low);
        }
        // The readable text must be what the raw bytes turn into, so a line cannot show one name
        // and carry another.
        if (Replay::Valid_Utf8(raw) != *out) return Fail(key, "differs from its _bytes");
        *out = raw;
        return true;
    }
    // Fills a fixed array of the lander block. The size test leaves room for the ending zero,
    // which the copy of size() + 1 bytes brings along.
    bool Name(const char* key, char (&out)[Game_State::Name_Capacity]) {
        std::string text;
        if (!Raw_Name(key, &text)) return false;
        if (text.size() >= Game_State::Name_Capacity) return Fail(key, "longer than 255 bytes");
        std::memcpy(out, text.c_str(), text.size() + 1);
        return true;
    }
    // Null becomes an empty text, but the member must be there: if it is absent, Text reports it
    // as missing.
    bool Optional_Text(const char* key, std::string* out) {
        const Json_Value* v = object_.Get(key);
        if (v && v->kind == Kind::Null) {
            out->clear();
            return true;
        }
        return Text(key, out);
    }
    bool Flag(const char* key, bool* out) {
        const Json_Value* v = Find(key, Kind::Bool);
        if (!v) return false;
        *out = v->boolean;
        return true;
    }
    // Both bounds are included. The value is parsed from the number's text, so a 64-bit integer
    // loses no digits on the way through a double.
    bool Integer(const char* key, long long lowest, long long highest, long long* out) {
        const Json_Value* v = Find(key, Kind::Number);
        if (!v) return false;
        return Parse_Integer(v->text, lowest, highest, out) || Fail(key, "not an integer in range");
    }
    // For counts and indexes: nothing below 0 passes, so callers can cast the result to an
    // unsigned size.
    bool Int(const char* key, int* out) {
        long long value = 0;
        if (!Integer(key, 0, std::numeric_limits<int>::max(), &value)) return false;
        *out = static_cast<int>(value);
        return true;
    }
    // A number, or null: false in *present.
    bool Optional_Double(const char* key, double* out, bool* present) {
        // An absent member counts as present here, so that Double runs and reports it as missing;
        // only an explicit null means no value.
        const Json_Value* v = object_.Get(key);
        *present = !(v && v->kind == Kind::Null);
        return !*present || Double(key, out);
    }
    // Converts the text straight to float. Going through double would round twice and could change
    // the last bit, and Row_Follows_The_Rule compares these values exactly.
    bool Float(const char* key, float* out) {
        std::string text;
        if (!Real_Text(key, &text)) return false;
        *out = std::strtof(text.c_str(), nullptr);
        return true;
    }
    bool Double(const char* key, double* out) {
        std::string text;
        if (!Real_Text(key, &text)) return false;
        *out = std::strtod(text.c_str(), nullptr);
        return true;
    }

    // Static because the seeds of the header are bare numbers, not members of an object.
    static bool Parse_Integer(const std::string& text, long long lowest, long long highest,
                              long long* out) {
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // make a good number fail.
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        // The end test refuses what JSON allows but an integer is not: "1.5" stops at the point
        // and "1e3" at the e.
        if (errno != 0 || *end != '\0' || value < lowest || value > highest) return false;
        *out = value;
        return true;
    }

    // The message of the last failed read, to be used after a method has returned false.
    std::string error;

private:
    const Json_Value* Find(const char* key, Kind kind) {
        const Json_Value* v = object_.Get(key);
        if (!v) {
            Fail(key, "missing");
            return nullptr;
        }
        if (v->kind != kind) {
            Fail(key, "of the wrong kind");
            return nullptr;
        }
        return v;
    }
    // Finite numbers only: no flight gives any other, and a row's figures are summed and drawn.
    bool Real_Text(const char* key, std::string* out) {
        const Json_Value* v = object_.Get(key);
        // Tested before Find, so that a text such as "nan" gets this message and not the one for a
        // wrong kind.
        if (v && v->kind == Kind::String) return Fail(key, "is not a finite number");
        v = Find(key, Kind::Number);
        if (!v) return false;
        // A number can be well formed and still too large: "1e999" turns into infinity here.
        if (!std::isfinite(std::strtod(v->text.c_str(), nullptr)))
            return Fail(key, "is not a finite number");
        *out = v->text;
        return true;
    }
    bool Fail(const char* key, const char* why) {
        error = std::string("\"") + key + "\" " + why;
        return false;
    }

    const Json_Value& object_;
};

// What merge needs of a part's provenance: its date and the rules it was flown under.
bool Read_Provenance(const Json_Value* record, Contest_Header* header, std::string* why) {
    // The record pointer is null when the header has no provenance; that ends in the same message
    // as a record without its date.
    const Json_Value* date = record ? record->Get("date") : nullptr;
    const Json_Value* settings = record ? record->Get("settings") : nullptr;
    if (!date || date->kind != Kind::String || !settings || settings->kind != Kind::Object) {
        *why = "\"provenance\" missing, or without its date and settings";
        return false;
    }
    header->provenance.date = date->text;
    // Settings keep the order of the line. Join_Parts compares them position by position, so the
    // order is part of what must agree.
    for (const auto& [key, value] : settings->members) {
        if (value.kind != Kind::String) {
            *why = "the setting \"" + key + "\" is not a text";
            return false;
        }
        header->provenance.settings.emplace_back(key, value.text);
    }
    return true;
}

// Appends to the lists of *header, so it needs a fresh one, which Read_Part_Text provides. The
// format is settled before the pilots are read, since it decides which kind of hash they must
// have.
bool Read_Header(const Json_Value& line, Contest_Header* header, std::string* why) {
    Fields f(line);
    long long format = 0;
    const Json_Value* seeds = line.Get("seeds");
    const Json_Value* pilots = line.Get("pilots");
    // Parts written before the way of flying was recorded were refereed by workers of their
    // own build: "way" is read when it is there.
    if (const Json_Value* way = line.Get("way")) {
        if (way->kind != Kind::String ||
            (way->text != "refereed" && way->text != "unsandboxed" && way->text != "in-process")) {
            *why = "\"way\" is not a way of flying";
            return false;
        }
        header->way = way->text;
    }
    // Format 3 on: whether the part is a debug run, and whose drawing it recorded.
    if (const Json_Value* debug = line.Get("debug_run")) {
        // The two members must say the same: a debug run lists at least one file, and a run that
        // is not one has no "replays_drawing" at all.
        const Json_Value* drawing = line.Get("replays_drawing");
        if (debug->kind != Kind::Bool || (debug->boolean != (drawing != nullptr)) ||
            (drawing && (drawing->kind != Kind::Array || drawing->items.empty()))) {
            *why = "\"debug_run\" and \"replays_drawing\" do not agree";
            return false;
        }
        for (const Json_Value& file : drawing ? drawing->items : std::vector<Json_Value>{}) {
            if (file.kind != Kind::String || file.text.empty()) {
                *why = "\"replays_drawing\" holds what is no file name";
                return false;
            }
            header->drawing_files.push_back(file.text);
        }
    }
    // The upper bound Json_Format refuses a part written in a later format than this build knows.
    if (!f.Integer("format", 1, Json_Format, &format) || !f.Text("build", &header->build) ||
        !f.Int("shard", &header->shard) || !f.Int("shards", &header->shards) ||
        !f.Integer("max_steps", 1, std::numeric_limits<std::int64_t>::max(),
                   reinterpret_cast<long long*>(&header->max_steps))) {
        *why = f.error;
        return false;
    }
    header->format = static_cast<int>(format);
    // Join_Parts relies on this: shards is at least 1, so it can be a divisor and a step, and
    // shard lies in 0 to shards - 1, so it can index a table of that size. Shard 3 of 3 is
    // refused.
    if (header->shards < 1 || header->shard >= header->shards) {
        *why = "shard " + std::to_string(header->shard) + " of " + std::to_string(header->shards);
        return false;
    }
    if (!seeds || seeds->kind != Kind::Array || !pilots || pilots->kind != Kind::Array) {
        *why = "\"seeds\" or \"pilots\" missing";
        return false;
    }
    for (const Json_Value& seed : seeds->items) {
        long long value = 0;
        if (seed.kind != Kind::Number ||
            !Fields::Parse_Integer(seed.text, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max(), &value)) {
            *why = "a seed that is not a 32-bit integer";
            return false;
        }
        header->seeds.push_back(static_cast<std::int32_t>(value));
    }
    // The three pilot lists grow together, so one index names the same pilot in each of them.
    for (const Json_Value& pilot : pilots->items) {
        Fields p(pilot);
        std::string file;
        std::string name;
        std::string hash;
        if (!p.Raw_Name("file", &file) || !p.Raw_Name("ai_name", &name) || !p.Text("hash", &hash)) {
            *why = "a pilot: " + p.error;
            return false;
        }
        // SHA-256 from format 3 on; the 16 hex digits of FNV-1a before.
        const bool well_formed =
            header->format >= 3 ? Is_Sha256_Hex(hash)
                                : hash.size() == 16 && hash.find_first_not_of("0123456789abcdef") ==
                                                           std::string::npos;
        if (!well_formed) {
            *why = "a pilot's \"hash\" is not the " +
                   std::string(header->format >= 3 ? "SHA-256" : "16-digit hash") +
                   " its format writes";
            return false;
        }
        header->pilot_files.push_back(file);
        header->pilot_names.push_back(name);
        header->pilot_hashes.push_back(hash);
    }
    // Earlier formats leave the date and settings empty; Run_Merge fills in settings of its own
    // for them.
    if (header->format >= 3) return Read_Provenance(line.Get("provenance"), header, why);
    return true;
}

// A row's terms must be those the report's rule gives its end state, and its score their sum
// in the report's order: an edited score, term or end state is refused. The rule is applied
// to a record with the row's values at the row's distance from the goal (the goal and start
// of its map are not in the row); the distance term is checked against the row's progress.
bool Row_Follows_The_Rule(const Flight_Outcome& flight, std::string* why) {
    // With the goal at the origin and the craft at (distance, 0, 0), the rule sees the row's own
    // distance although the real places are unknown. Only the distance term depends on where the
    // flight began, so it is not taken from this call but worked out from progress.
    const Game_State::Score_Terms& t = flight.block.terms;
    const Game_State::Flight_Record& r = flight.block.flight;
    Game_State::Flight_Record record = r;
    record.position = Orvane::Vector3{t.distance, 0.0f, 0.0f};
    // The rule is asked twice, with the shortest and the longest possible tick, and the second
    // call is used for its update_penalty alone. Whether that penalty applies is decided below
    // from the row's longest_update.
    record.longest_tick = 0;
    const Orvane::Vector3 goal{0.0f, 0.0f, 0.0f};
    // Kept at least 1 from the goal, so the two do not fall together: distance 3 puts the start at
    // 6, distance 0 at 1.
    const Orvane::Vector3 start{std::max(1.0f, 2.0f * t.distance), 0.0f, 0.0f};
    const Game_State::Score_Terms rule = Game_State::Score_Flight(record, goal, start);
    record.longest_tick = std::numeric_limits<std::int64_t>::max();
    const float slow_penalty = Game_State::Score_Flight(record, goal, start).update_penalty;
    // Squaring would lose the sign, so a flight that ended farther away is handled in a straight
    // line: progress 0.5 gives 25, progress -0.5 gives -50.
    const float distance_term =
        t.progress >= 0.0f ? 100.0f * t.progress * t.progress : 100.0f * t.progress;
    const float update_penalty =
        t.longest_update > Game_State::Slow_Tick_Milliseconds ? slow_penalty : 0.0f;
    // Adding floats in another order can change the last bit, and the score is compared exactly,
    // so the order of this sum must not be altered.
    const float sum = t.time_term + t.distance_term + t.fuel_bonus + t.collision_term +
                      t.update_penalty + t.landing_bonus;
    // The tests run in this order and the first mismatch is the one named. There is no tolerance:
    // the terms were read back from their text as floats and must come out equal.
    const char* wrong = nullptr;
    if (t.distance < 0.0f || t.progress > 1.0f)
        wrong = "distance or progress";
    else if (t.near_goal != rule.near_goal)
        wrong = "near_goal";
    else if (t.distance_term != distance_term)
        wrong = "distance_term";
    else if (t.time_term != rule.time_term)
        wrong = "time_term";
    else if (t.fuel_left != rule.fuel_left)
        wrong = "fuel_left";
    else if (t.fuel_bonus != rule.fuel_bonus)
        wrong = "fuel_bonus";
    else if (t.landing_bonus != rule.landing_bonus)
        wrong = "landing_bonus";
    else if (t.collision_term != rule.collision_term)
        wrong = "collision_term";
    else if (t.update_penalty != update_penalty)
        wrong = "update_penalty";
    else if (t.score != sum)
        wrong = "score";
    if (!wrong) return true;
    *why = std::string("\"") + wrong + "\" does not follow from the row's end (" +
           State_Name(r.state) + ") by the report's rule";
    return false;
}

// A contact's five members (KEY_time_s, KEY_x, KEY_y, KEY_speed, KEY_heading_deg): all
// numbers, or all null for none.
bool Read_Contact(Fields& f, const std::string& key, Game_State::Contact_Record* contact) {
    // The time decides whether there was a contact; the other four members must then agree with
    // it.
    bool present = false;
    if (!f.Optional_Double((key + "_time_s").c_str(), &contact->time, &present)) return false;
    contact->happened = present;
    const char* names[] = {"_x", "_y", "_speed", "_heading_deg"};
    float* values[] = {&contact->x, &contact->y, &contact->speed, &contact->heading};
    // Each member is read first as an optional double, to tell a number from null, and then as a
    // float straight from its text, which avoids a second rounding.
    for (int i = 0; i < 4; ++i) {
        const std::string name = key + names[i];
        double value = 0.0;
        bool here = false;
        if (!f.Optional_Double(name.c_str(), &value, &here)) return false;
        // A mixture is refused, such as a time with a null speed, since half a contact could not
        // be told from a whole one later.
        if (here != present) {
            f.error = "\"" + name + "\" is ";
            f.error += here ? "a number" : "null";
            f.error += " beside \"" + key + "_time_s\"";
            return false;
        }
        if (here && !f.Float(name.c_str(), values[i])) return false;
    }
    return true;
}

// The members that tell why the flight ended (format 3 on).
bool Read_Ending(Fields& f, Game_State::Flight_Record* r) {
    bool landed = false;
    if (!Read_Contact(f, "crash", &r->crash_contact) ||
        !Read_Contact(f, "hardest_contact", &r->hardest_contact) ||
        !f.Optional_Double("landing_time_s", &r->landing_time, &landed) ||
        !f.Flag("left_cave", &r->left_cave))
        return false;
    // -1 marks a flight without a landing. A negative number in the row would look the same, so
    // the next test refuses it.
    if (!landed) r->landing_time = -1.0;
    if (landed && r->landing_time < 0.0) {
        f.error = "\"landing_time_s\" is below 0";
        return false;
    }
    return true;
}

// Fills *flight from one row and then holds it against the scoring rule. After a failure *flight
// may be partly filled, and the caller drops it.
bool Read_Lander(const Json_Value& line, int format, Flight_Outcome* flight, std::string* why) {
    Fields f(line);
    Game_State::Lander_Block& b = flight->block;
    Game_State::Score_Terms& t = b.terms;
    Game_State::Flight_Record& r = b.flight;
    std::string state;
    long long number = 0;
    // The chain stops at the first field that fails, so f.error names that field.
    bool ok = f.Integer("lander", 0, std::numeric_limits<std::uint32_t>::max(), &number) &&
              f.Name("pilot_file", b.file_name) && f.Name("ai_name", b.ai_name) &&
              f.Name("total_name", b.total_name) && f.Text("end_state", &state) &&
              f.Flag("failed", &flight->failed) &&
              f.Optional_Text("failure_kind", &flight->failure_kind) &&
              f.Optional_Text("failure", &flight->failure) && f.Float("score", &t.score) &&
              f.Float("distance_term", &t.distance_term) && f.Float("time_term", &t.time_term) &&
              f.Float("collision_term", &t.collision_term) &&
              f.Float("update_penalty", &t.update_penalty) &&
              f.Float("landing_bonus", &t.landing_bonus) && f.Float("fuel_bonus", &t.fuel_bonus) &&
              f.Float("distance", &t.distance) && f.Float("progress", &t.progress) &&
              f.Flag("near_goal", &t.near_goal) && f.Float("fuel_left", &t.fuel_left) &&
              f.Double("longest_update_ms", &t.longest_update) &&
              f.Integer("steps", 0, std::numeric_limits<std::int64_t>::max(),
                        reinterpret_cast<long long*>(&flight->steps)) &&
              f.Float("x", &r.position.x) && f.Float("y", &r.position.y) &&
              f.Double("flight_time", &r.flight_time) && f.Double("fuel", &r.fuel) &&
              f.Double("impact_speed_total", &r.impact_speed_total) &&
              f.Integer("longest_tick", std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max(),
                        reinterpret_cast<long long*>(&r.longest_tick));
    // Older rows do not tell why a flight ended; the flag lets later code tell "unknown" from "no
    // contact".
    r.ending_known = format >= 3;
    if (ok && r.ending_known) ok = Read_Ending(f, &r);
    // Format 3 on: the Python exceptions of the flight (earlier parts counted none).
    long long exceptions = 0;
    // The member stays optional in any format: without it the count remains 0.
    if (ok && line.Get("exceptions"))
        ok = f.Integer("exceptions", 0, std::numeric_limits<std::uint32_t>::max(), &exceptions);
    flight->exceptions = static_cast<std::uint32_t>(exceptions);
    if (!ok) {
        *why = f.error;
        return false;
    }
    if (!Game_State::State_From_Name(state, &r.state)) {
        *why = "\"end_state\" " + state + " is no lander state";
        return false;
    }
    // The row has no member for this, so it is taken from the end state.
    t.crashed = r.state == Game_State::Crashed;
    flight->number = static_cast<std::uint32_t>(number);
    // Comes last, because it needs the state and all the terms in place.
    return Row_Follows_The_Rule(*flight, why);
}

// Gives an empty text for a line that is no object or has no text as its type, which the caller
// then refuses as unknown.
std::string Type_Of(const Json_Value& line) {
    const Json_Value* type = line.Get("type");
    return type && type->kind == Kind::String ? type->text : "";
}

// The digests of the "end" line against those of the lines before it.
bool Check_Digests(const Json_Value& end, Contest_Part* part, Row_Digest* digest, bool keyed,
                   std::string* why) {
    const Json_Value* sha = end.Get("rows_sha256");
    const Json_Value* hmac = end.Get("rows_hmac");
    // Set before any return, so that Run_Merge can say that an HMAC went unchecked when no key was
    // given.
    part->has_hmac = hmac != nullptr;
    const int format = part->header.format;
    // Formats before 3 have no digest. They pass without a key, but are refused with one, since a
    // merge with a key must not let in rows it could not check.
    if (format < 3) {
        if (keyed) {
            *why = "a part of format " + std::to_string(format) +
                   " carries no HMAC of its rows, and --key merges only parts that do";
            return false;
        }
        return true;
    }
    if (!sha || sha->kind != Kind::String || !Is_Sha256_Hex(sha->text)) {
        *why = "the \"end\" line has no \"rows_sha256\"";
        return false;
    }
    // Kept for the merged record, which lists it beside the part's path.
    part->rows_sha256 = sha->text;
    // The plain digest comes first and needs no key: it finds lines that were damaged or lost. The
    // HMAC after it also shows that the writer held the key.
    if (!Same_Digest(digest->Sha256_Hex(), sha->text)) {
        *why =
            "digest check failed: the lines before the \"end\" line are not those its "
            "\"rows_sha256\" was made from (a line edited, added or lost)";
        return false;
    }
    if (!keyed) return true;
    if (!hmac || hmac->kind != Kind::String || !Is_Sha256_Hex(hmac->text)) {
        *why =
            "HMAC check failed: the \"end\" line has no \"rows_hmac\" (its shard was not "
            "flown with --key)";
        return false;
    }
    if (!Same_Digest(digest->Hmac_Hex(), hmac->text)) {
        *why =
            "HMAC check failed: \"rows_hmac\" is not that of its lines under this key "
            "(another key, or lines changed by someone without the key)";
        return false;
    }
    return true;
}

}  // namespace

bool Read_Part_Text(const std::string& path, const std::string& text, const std::string& key,
                    Contest_Part* part, std::string* error) {
    *part = Contest_Part{};
    // The digest takes the key from the start, because the HMAC is built up line by line along
    // with the SHA-256.
    Row_Digest digest(key);
    part->path = path;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool ended = false;
    // Lander lines still due for the current map. A map line with "landers" 3 sets it to 3, the
    // next three lines must be landers, and only at 0 may another map or the end follow.
    std::size_t landers_left = 0;
    auto fail = [&](const std::string& why) {
        *error = path + ": line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (ended) return fail("text after the \"end\" line");
        Json_Value value;
        std::string why;
        if (!Parse_Json_Line(line, &value, &why)) return fail(why);
        // The type is needed before digesting: the "end" line holds the digests, so it cannot be
        // part of what they cover.
        const std::string type = Type_Of(value);
        // Every line before the "end" line, with its line end, as the writer digested it.
        if (type != "end") digest.Add(line + "\n");
        // The header must come first because later lines depend on it, for the format and the
        // number of pilots. A second "contest" line ends in the error for an unknown type.
        if (number == 1) {
            if (type != "contest")
                return fail("not a part file of quarn_batch (no \"contest\" line)");
            if (!Read_Header(value, &part->header, &why)) return fail(why);
            continue;
        }
        if (type == "map") {
            if (landers_left) return fail("a map line where a lander line was due");
            Fields f(value);
            Map_Outcome map;
            long long seed = 0;
            long long landers = 0;
            if (!f.Int("map", &map.index) ||
                !f.Integer("seed", std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max(), &seed) ||
                !f.Flag("skipped", &map.skipped) ||
                !f.Integer("landers", 0, static_cast<long long>(part->header.pilot_files.size()),
                           &landers))
                return fail(f.error);
            map.seed = static_cast<std::int32_t>(seed);
            part->maps.push_back(map);
            landers_left = static_cast<std::size_t>(landers);
        } else if (type == "lander") {
            // Also guards maps.back() below: the count is above 0 only after a map has been
            // stored.
            if (!landers_left) return fail("a lander line outside its map");
            Flight_Outcome flight;
            if (!Read_Lander(value, part->header.format, &flight, &why)) return fail(why);
            part->maps.back().landers.push_back(flight);
            --landers_left;
        } else if (type == "end") {
            if (landers_left) return fail("the part ends in the middle of a map");
            Fields f(value);
            int maps = 0;
            if (!f.Int("maps", &maps)) return fail(f.error);
            // Whole maps missing from the middle would leave the order of lines intact, so the
            // count is compared as well. This is the one such check that parts before format 3
            // have here.
            if (static_cast<std::size_t>(maps) != part->maps.size())
                return fail("the \"end\" line counts " + std::to_string(maps) +
                            " maps, the part holds " + std::to_string(part->maps.size()));
            // An empty key means no key was given, and the HMAC is then not compared.
            if (!Check_Digests(value, part, &digest, !key.empty(), &why)) return fail(why);
            ended = true;
        } else {
            return fail("a line of unknown type");
        }
    }
    // An empty file gives no line at all, so it gets its own message without a line number.
    if (number == 0) {
        *error = path + ": empty";
        return false;
    }
    // Without an "end" line the digests were not checked either, so the rows read so far must not
    // be used.
    if (!ended) {
        *error = path + ": cut short (no \"end\" line): was its shard still running?";
        return false;
    }
    return true;
}

bool Read_Whole_File(const std::string& path, std::string* text, std::string* error) {
    // Binary mode, so that line ends are not translated on platforms that do so and the digest
    // sees the bytes as written.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    return true;
}

bool Read_Part(const std::string& path, const std::string& key, Contest_Part* part,
               std::string* error) {
    std::string text;
    return Read_Whole_File(path, &text, error) && Read_Part_Text(path, text, key, part, error);
}

// On success *maps holds pointers into `parts`, one for each seed in the order of the map list.
// After a failure it may be partly filled and must not be used.
bool Join_Parts(const std::vector<Contest_Part>& parts, Contest_Header* header,
                std::vector<const Map_Outcome*>* maps, std::string* error) {
    if (parts.empty()) {
        *error = "no part given";
        return false;
    }
    const Contest_Part& first = parts.front();
    const Contest_Header& h = first.header;
    // One place per shard, to find doubles and gaps and to walk the parts by shard number whatever
    // order they were given in.
    std::vector<const Contest_Part*> by_shard(static_cast<std::size_t>(h.shards), nullptr);
    // The first part is compared with itself too; that passes, and it takes its place in by_shard
    // like the others.
    for (const Contest_Part& part : parts) {
        const Contest_Header& p = part.header;
        auto differs = [&](const std::string& what) {
            *error = part.path + " and " + first.path + " are not parts of one contest: " + what;
            return false;
        };
        if (p.format != h.format)
            return differs("parts of format " + std::to_string(p.format) + " and " +
                           std::to_string(h.format) +
                           " (parts of one contest come from one build)");
        if (p.build != h.build) return differs("another build of quarn_batch");
        if (p.shards != h.shards) return differs("another shard count");
        if (p.seeds != h.seeds) return differs("another map list");
        // Equal file lists mean equal numbers of pilots, so the loop over the hashes below can use
        // one index for both parts.
        if (p.pilot_files != h.pilot_files || p.pilot_names != h.pilot_names)
            return differs("other pilots");
        for (std::size_t k = 0; k < h.pilot_hashes.size(); ++k) {
            if (p.pilot_hashes[k] != h.pilot_hashes[k])
                return differs("pilot file " + h.pilot_files[k] + " has other contents (hash " +
                               p.pilot_hashes[k] + " here, " + h.pilot_hashes[k] + " there)");
        }
        if (p.max_steps != h.max_steps) return differs("another --max-flight");
        const auto& ours = p.provenance.settings;
        const auto& theirs = h.provenance.settings;
        // Runs to the longer list, so a setting that only one part has counts as a difference:
        // with 3 settings here and 2 there, the third is reported with "none" for the other side.
        for (std::size_t k = 0; k < std::max(ours.size(), theirs.size()); ++k) {
            if (k < ours.size() && k < theirs.size() && ours[k] == theirs[k]) continue;
            const std::string name = k < ours.size() ? ours[k].first : theirs[k].first;
            const auto value = [&](const std::vector<std::pair<std::string, std::string>>& of) {
                for (const auto& [key, text] : of)
                    if (key == name) return "\"" + text + "\"";
                return std::string("none");
            };
            return differs("another setting " + name + " (" + value(ours) + " here, " +
                           value(theirs) + " there)");
        }
        // A reference to the place in the table, so that assigning to it below records the part.
        const Contest_Part*& slot = by_shard[static_cast<std::size_t>(p.shard)];
        if (slot) {
            *error = "shard " + std::to_string(p.shard) + " is given twice: " + slot->path +
                     " and " + part.path;
            return false;
        }
        slot = &part;
    }
    for (std::size_t k = 0; k < by_shard.size(); ++k) {
        if (!by_shard[k]) {
            *error =
                "shard " + std::to_string(k) + " of " + std::to_string(h.shards) + " is missing";
            return false;
        }
    }

    maps->assign(h.seeds.size(), nullptr);
    const std::size_t pilots = h.pilot_files.size();
    for (const Contest_Part* part : by_shard) {
        std::size_t expected = 0;
        // A shard holds every shards-th map from its own number on. With 10 seeds and 3 shards,
        // shard 0 has maps 0, 3, 6 and 9, shard 1 has 1, 4 and 7, and shard 2 has 2, 5 and 8.
        for (std::size_t i = static_cast<std::size_t>(part->header.shard); i < h.seeds.size();
             i += static_cast<std::size_t>(h.shards))
            ++expected;
        if (part->maps.size() != expected) {
            *error = part->path + ": holds " + std::to_string(part->maps.size()) +
                     " maps, its shard has " + std::to_string(expected);
            return false;
        }
        for (const Map_Outcome& map : part->maps) {
            const auto index = static_cast<std::size_t>(map.index);
            // The range test must stay first, as the later ones use the index on both lists. A map
            // given twice finds its place taken. Since each part has the expected count and none
            // repeats, no null is left in *maps at the end.
            if (index >= h.seeds.size() ||
                static_cast<int>(index % static_cast<std::size_t>(h.shards)) !=
                    part->header.shard ||
                (*maps)[index] || map.seed != h.seeds[index] || map.landers.size() != pilots) {
                *error = part->path + ": map " + std::to_string(map.index) +
                         " does not belong to its shard (index, seed or landers)";
                return false;
            }
            // Landers must stand in the order of the header's pilots, so that place k means the
            // same pilot on each map.
            for (std::size_t k = 0; k < pilots; ++k) {
                if (map.landers[k].number != k ||
                    h.pilot_files[k] != map.landers[k].block.file_name) {
                    *error = part->path + ": map " + std::to_string(map.index) +
                             ": landers out of order";
                    return false;
                }
            }
            (*maps)[index] = &map;
        }
    }
    *header = h;
    // Parts flown in different ways merge into a contest as fair as its least fair part.
    auto unfairness = [](const std::string& way) {
        // Ranks the ways of flying, so "in-process" in one part outweighs "refereed" in the rest.
        // A way that is empty ranks with "refereed".
        return way == "in-process" ? 2 : way == "unsandboxed" ? 1 : 0;
    };
    for (const Contest_Part& part : parts)
        if (unfairness(part.header.way) > unfairness(header->way)) header->way = part.header.way;
    // A contest with a debug part is a debug run: the pilots drawn in any part.
    for (const Contest_Part& part : parts)
        for (const std::string& file : part.header.drawing_files)
            if (std::find(header->drawing_files.begin(), header->drawing_files.end(), file) ==
                header->drawing_files.end())
                header->drawing_files.push_back(file);
    // The joined header describes a whole contest, shard 0 of 1, and no longer the part it was
    // copied from.
    header->shard = 0;
    header->shards = 1;
    return true;
}

// Faults in the options, the key or the parts return Status_Bad_Usage; faults while the outputs
// are made return Status_Failed. The parts are fully read and joined before the first output is
// opened, so a bad part leaves no half-written report.
int Run_Merge(const Options& options) {
    std::vector<Contest_Part> parts(options.parts.size());
    std::string error;
    // Takes the message from `error`, so it must be called after a step that has set it.
    const auto refuse = [&](int status) {
        std::fprintf(stderr, "quarn_batch merge: %s\n", error.c_str());
        return status;
    };
    const std::string record_path = Contest_Json_Beside(options.report);
    if (!Check_Output_Paths({{"--report", options.report},
                             {"--csv", options.csv},
                             {"--jsonl", options.jsonl},
                             {"--html", options.html},
                             {"contest.json (beside --report)", record_path},
                             {"--sqlite", options.sqlite}},
                            &error))
        return refuse(Status_Bad_Usage);
    std::string key;
    if (!options.key_file.empty() && !Load_Key(options.key_file, &key, &error))
        return refuse(Status_Bad_Usage);
    // The list has its full size from the start and is not changed after this loop, so the
    // pointers Join_Parts takes into it stay valid.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!Read_Part(options.parts[i], key, &parts[i], &error)) return refuse(Status_Bad_Usage);
    Contest_Header header;
    std::vector<const Map_Outcome*> maps;
    if (!Join_Parts(parts, &header, &maps, &error)) return refuse(Status_Bad_Usage);
    if (key.empty() &&
        std::any_of(parts.begin(), parts.end(), [](const Contest_Part& p) { return p.has_hmac; }))
        std::fprintf(stderr,
                     "quarn_batch merge: the parts carry an HMAC of their rows, not checked "
                     "without --key\n");
    if (header.format < 3)
        std::fprintf(stderr,
                     "quarn_batch merge: parts of format %d record no digest of their rows and "
                     "16-digit pilot hashes: their rows are checked, not their bytes\n",
                     header.format);

    // A reference into the header, so what is set here also reaches Outputs and the database
    // through it.
    Provenance& record = header.provenance;
    // A copy, taken before Start_Provenance gets the record to fill, so that the contest's own
    // settings can be put back afterwards.
    std::vector<std::pair<std::string, std::string>> settings = record.settings;
    if (!Start_Provenance(options.command, &record, &error)) return refuse(Status_Failed);
    record.shard = "merged from " + std::to_string(parts.size()) + " parts";
    // Parts before format 3 carry no settings, so the two facts the header does hold stand in for
    // them.
    if (settings.empty())
        settings = {{"maps", std::to_string(header.seeds.size()) + " maps"},
                    {"max_flight", Max_Flight_Text(header.max_steps)}};
    record.settings = settings;
    record.way = header.way;
    record.clock = Update_Clock(header.way);
    record.guarantee = Way_Guarantee(header.way);
    // Rebuilt from the header, whose hashes Join_Parts has found equal in all the parts.
    record.pilots.clear();
    for (std::size_t i = 0; i < header.pilot_files.size(); ++i)
        record.pilots.emplace_back(header.pilot_files[i], header.pilot_hashes[i]);
    // Lists the parts in the order of the command line, not by shard. For parts before format 3
    // the date and digest are empty.
    for (const Contest_Part& part : parts)
        record.parts.push_back(
            {part.path,
             std::to_string(part.header.shard) + " of " + std::to_string(part.header.shards),
             part.header.provenance.date, part.rows_sha256});
    // Must be set while the key is still held, before Forget_Key.
    record.keyed = !key.empty();

    Outputs outputs;
    if (!outputs.Open(options.report, options.csv, options.jsonl, header, key, &error))
        return refuse(Status_Failed);
    // Opening the outputs was the last use of the key here, so it is dropped before the long work
    // of writing.
    Forget_Key(&key);
    if (!record_path.empty() && !Write_Provenance_File(record_path, record, &error))
        return refuse(Status_Failed);
    for (const Contest_Part& part : parts) {
        if (!part.header.drawing_files.empty())
            std::fprintf(stderr,
                         "quarn_batch merge: %s is a debug run (--replays-drawing %s): the "
                         "merged contest is one too, not for official results\n",
                         part.path.c_str(), Joined(part.header.drawing_files).c_str());
    }
    // Goes by the schedule, not by part: with two shards the rows come from part 0, then part 1,
    // then part 0 again.
    for (const Map_Outcome* map : maps) outputs.Write_Map(*map);
    // From here on each output is tried only if the ones before it succeeded, so a failed page
    // leaves the database without this contest.
    bool written = outputs.Finish(&error);
    if (written && !options.html.empty()) {
        Contest_Page_Sources sources;
        sources.replay_dir = options.replays;
        sources.log_dir = Pilot_Logs_Beside(options.html);
        sources.provenance = Provenance_Items(record);
        // Uses the summary and so must follow the loop that writes the maps.
        written = Write_Contest_Page(options.html, outputs.Summary(), maps, sources, &error);
    }
    Results_Append appended;
    if (written && !options.sqlite.empty()) {
        written = Append_To_Results_Database(options.sqlite, header, maps, &appended, &error);
        if (written)
            std::fprintf(stderr, "quarn_batch merge: %s\n",
                         Describe_Append(options.sqlite, appended).c_str());
    }
    // Done before the failure check, so the running total is reset on both ways out.
    Game_State::Reset_Running_Total();
    if (!written) return refuse(Status_Failed);
    // Quiet drops this line alone; the summary still goes to standard output, and the warnings
    // above are printed too.
    if (!options.quiet)
        std::fprintf(stderr, "quarn_batch merge: %zu parts, %zu maps\n", parts.size(), maps.size());
    Print_Summary(stdout, outputs.Summary(), outputs.Way(), record, outputs.Drawing_Files());
    return Status_Done;
}

}  // namespace Batch
