// The contracts of quarn_batch's files, each against its cases: the CSV and JSON-lines columns
// as docs/batch-output.md names them, each holding its own value and flushed per map; the JSON
// escapes both ways; the digests against known answers and the key file's rules; and every
// refusal of merge, on parts written by the runner's own writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/digest.h"
#include "batch/json_line.h"
#include "batch/merge.h"
#include "batch/outputs.h"
#include "batch/provenance.h"
#include "contest/report.h"
#include "contest_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace Batch;
using Contest_Fixture::Flight;  // a flight whose terms follow the report's rule

// Binary mode keeps the bytes as they are on disk, which the digest checks depend on. Read while a
// writer still has the file open, it shows what has been flushed so far.
std::string Read_All(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Empty fields in the middle are kept, but an empty one at the very end is lost: "a,b," gives two
// fields. That is why a text ending in a newline yields no extra empty line. Quotes mean nothing
// here.
std::vector<std::string> Split(const std::string& line, char by) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, by)) fields.push_back(field);
    return fields;
}

// The CSV columns in the order docs/batch-output.md's table gives them.
std::vector<std::string> Documented_Csv_Columns() {
    const std::string doc = Read_All(std::string(QUARN_TEST_DIR) + "/../../docs/batch-output.md");
    // If the heading of the table is gone from the document, find gives npos and substr throws, so
    // the test fails instead of comparing against an empty list.
    const std::string table = doc.substr(doc.find("| column | meaning |"));
    std::vector<std::string> columns;
    // The table ends at the first blank line.
    std::istringstream lines(table.substr(0, table.find("\n\n")));
    const std::regex name("`([a-z_]+)`");
    for (std::string line; std::getline(lines, line);) {
        // The first cell alone, found by searching for the divider after the leading "| ". Names
        // in backquotes within the meaning column are therefore not taken for columns.
        const std::string cell = line.substr(0, line.find(" | ", 2));
        // One row may document several columns, and they are collected from left to right. The
        // iterator refers into cell, so cell has to be a named string that outlives the loop.
        for (std::sregex_iterator m(cell.begin(), cell.end(), name), end; m != end; ++m)
            columns.push_back((*m)[1]);
    }
    return columns;
}

// The header of one shard. The seeds are those of the whole contest in both shards; shard and
// shards decide which maps a part holds. The values here are what two parts must agree on to be
// joined, so the edits below change them one at a time.
Contest_Header Header(int shard, int shards) {
    Contest_Header h;
    h.build = "b1";
    h.shard = shard;
    h.shards = shards;
    h.max_steps = 90000;
    h.seeds = {5, 6};
    h.pilot_files = {"a.so", "b.so"};
    h.pilot_names = {"AI a.so", "AI b.so"};
    h.pilot_hashes = {std::string(64, '1'), std::string(64, '2')};
    h.provenance.date = "2027-01-01T05:20:39Z";
    h.provenance.settings = {{"maps", "2 from --seeds"}, {"tick_limit", "10 s a call"}};
    return h;
}

// The seeds match those in Header: 5 for map 0 and 6 for map 1. Flight works out the terms from
// the flight it builds, so these rows pass the checks that merge makes by scoring again.
Map_Outcome Map(int index) {
    Map_Outcome map;
    map.index = index;
    map.seed = index == 0 ? 5 : 6;
    map.landers = {Flight(0, "a.so", 1.5f, 20.25, Game_State::Landed),
                   Flight(1, "b.so", 40.0f, 7.5, Game_State::Crashed)};
    map.landers[0].block.flight.landing_time = 20.25;
    Game_State::Flight_Record& crashed = map.landers[1].block.flight;
    // The members are happened, time, x, y, speed and heading. Time and x repeat the flight's own
    // 7.5 and 40, so the crash lies where and when the flight ended.
    crashed.crash_contact = {true, 7.5, 40.0f, 310.25f, 12.5f, -97.5f};
    crashed.hardest_contact = crashed.crash_contact;
    crashed.left_cave = true;
    return map;
}

// The JSON lines of one shard as the runner writes them, keyed when a key is given.
std::string Part_Text(int shard, int shards, const std::string& key = "") {
    Temp_Dir dir;
    const std::string path = dir.File("part.jsonl");
    {
        // The inner scope ends the writer before the file is read back below.
        Outputs outputs;
        std::string error;
        EXPECT_TRUE(outputs.Open("", "", path, Header(shard, shards), key, &error)) << error;
        // A shard takes every shards-th map starting at its own number: shard 1 of 2 writes map 1
        // alone. Such a part has five lines: contest, map, two landers and the end line, which is
        // what the line numbers in the expected messages count.
        for (int m = shard; m < 2; m += shards) outputs.Write_Map(Map(m));
        EXPECT_TRUE(outputs.Finish(&error)) << error;
    }
    // The running total lives outside the writer, so it is reset to let the next part made in this
    // process start from the same state.
    Game_State::Reset_Running_Total();
    return Read_All(path);
}

// Expects the text to be found. If the writer's format changed, an edit that hits nothing would
// otherwise leave the part intact and hide why its case fails. The first match alone is replaced,
// so callers have to know which line comes first.
std::string Replace_First(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each column holds its own value, in the documented order, and a map's rows are in both files
// before the next map is written.
TEST(Batch_Contracts, Csv_And_Jsonl_Columns_As_Documented_Flushed_Per_Map) {
    Temp_Dir dir;
    Outputs outputs;
    std::string error;
    ASSERT_TRUE(
        outputs.Open("", dir.File("rows.csv"), dir.File("rows.jsonl"), Header(0, 1), "", &error))
        << error;
    Map_Outcome map = Map(0);
    Flight_Outcome& f = map.landers[0];
    Game_State::Score_Terms& t = f.block.terms;
    // These terms do not add up to the score: they sum to 1.5, not 61.5. The writer must copy what
    // it is given, so a value that it worked out again would show, and the differing numbers
    // reveal two swapped columns.
    t = {false, 7.25f, 0.125f, 1.25f,  true,   50.0f, -2.5f,
         9.75f, 6.5f,  -3.75f, 11.125, -50.0f, 61.5f};
    f.block.flight.flight_time = 8.5;
    f.block.flight.impact_speed_total = 10.5;
    f.steps = 1234;
    f.failed = true;
    f.failure_kind = "timeout";
    // The comma forces quotes in the CSV field.
    f.failure = "slow, very";
    // A hardest contact without a crash: the crash fields must come out empty in the CSV and null
    // in the JSON while these are filled in.
    f.block.flight.hardest_contact = {true, 3.25, 101.5f, 220.75f, 4.125f, -45.5f};
    f.block.flight.landing_time = 8.5;
    f.exceptions = 7;
    // Finish is not called until the end of the test, so the reads below see the rows only if
    // Write_Map flushed them.
    outputs.Write_Map(map);

    const std::vector<std::string> columns = Documented_Csv_Columns();
    const std::vector<std::string> csv = Split(Read_All(dir.File("rows.csv")), '\n');
    ASSERT_EQ(csv.size(), 3u) << "header and one map's two rows, flushed";
    EXPECT_EQ(Split(csv[0], ','), columns);
    // A row ends in a field (left_cave) that is never empty, so splitting keeps every field.
    std::vector<std::string> row = Split(csv[1], ',');
    // The failure text holds a comma and is quoted: join its two halves.
    const std::size_t failure_at = static_cast<std::size_t>(
        std::find(columns.begin(), columns.end(), "failure") - columns.begin());
    // One field more than there are columns, because Split cuts the quoted failure text at its
    // comma.
    ASSERT_EQ(row.size(), columns.size() + 1) << csv[1];
    row[failure_at] += "," + row[failure_at + 1];
    row.erase(row.begin() + static_cast<long>(failure_at) + 1);
    // Most figures have two decimals; progress and longest_update_ms have three. 4.125 is exactly
    // halfway between two results and is expected as 4.12, the even one.
    const std::pair<const char*, const char*> expected[] = {
        {"map", "0"},
        {"seed", "5"},
        {"skipped", "0"},
        {"lander", "0"},
        {"pilot_file", "a.so"},
        {"ai_name", "AI a.so"},
        {"end_state", "Landed"},
        {"distance_term", "1.25"},
        {"time_term", "-2.50"},
        {"collision_term", "-3.75"},
        {"update_penalty", "-50.00"},
        {"landing_bonus", "50.00"},
        {"fuel_bonus", "6.50"},
        {"score", "61.50"},
        {"distance_m", "7.25"},
        {"progress", "0.125"},
        {"flight_time_s", "8.50"},
        {"fuel_left", "9.75"},
        {"impact_speed_total", "10.50"},
        {"longest_update_ms", "11.125"},
        {"steps", "1234"},
        {"failure_kind", "timeout"},
        {"failure", "\"slow, very\""},
        {"update_clock", "pilot CPU time"},
        {"crash_time_s", ""},
        {"crash_x", ""},
        {"crash_y", ""},
        {"crash_speed", ""},
        {"crash_heading_deg", ""},
        {"hardest_contact_time_s", "3.25"},
        {"hardest_contact_x", "101.50"},
        {"hardest_contact_y", "220.75"},
        {"hardest_contact_speed", "4.12"},
        {"hardest_contact_heading_deg", "-45.50"},
        {"landing_time_s", "8.50"},
        {"left_cave", "0"},
        {"exceptions", "7"},
    };
    // Has to hold before the loop, which uses one index for all three lists. A column added to the
    // document without an expected value here stops the test at this line.
    ASSERT_EQ(std::size(expected), columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(columns[c], expected[c].first);
        EXPECT_EQ(row[c], expected[c].second) << "CSV column " << columns[c];
    }

    // The JSON lander line: the same values under the documented names, exactly.
    const std::vector<std::string> jsonl = Split(Read_All(dir.File("rows.jsonl")), '\n');
    // The end line is not there yet, since the writer has not finished.
    ASSERT_EQ(jsonl.size(), 4u) << "contest, map and two lander lines, flushed";
    Json_Value contest;
    ASSERT_TRUE(Parse_Json_Line(jsonl[0], &contest, &error)) << error;
    // Get gives a null pointer for a member that is absent, so presence is asserted before the
    // value is read.
    ASSERT_NE(contest.Get("format"), nullptr);
    EXPECT_EQ(contest.Get("format")->text, "3")
        << "the format with digests, provenance and endings";
    Json_Value lander;
    ASSERT_TRUE(Parse_Json_Line(jsonl[2], &lander, &error)) << error;
    // Here the numbers are exact where the CSV rounds: 4.125 instead of 4.12. Some names differ as
    // well, such as distance for distance_m. x and fuel were not overwritten above and still hold
    // what Flight set, 1.5 and 61.25.
    const std::pair<const char*, const char*> json[] = {
        {"map", "0"},
        {"seed", "5"},
        {"lander", "0"},
        {"pilot_file", "a.so"},
        {"ai_name", "AI a.so"},
        {"total_name", "AI a.so"},
        {"end_state", "Landed"},
        {"failure_kind", "timeout"},
        {"failure", "slow, very"},
        {"score", "61.5"},
        {"distance_term", "1.25"},
        {"time_term", "-2.5"},
        {"collision_term", "-3.75"},
        {"update_penalty", "-50"},
        {"landing_bonus", "50"},
        {"fuel_bonus", "6.5"},
        {"distance", "7.25"},
        {"progress", "0.125"},
        {"fuel_left", "9.75"},
        {"longest_update_ms", "11.125"},
        {"steps", "1234"},
        {"x", "1.5"},
        {"flight_time", "8.5"},
        {"fuel", "61.25"},
        {"impact_speed_total", "10.5"},
        {"hardest_contact_time_s", "3.25"},
        {"hardest_contact_x", "101.5"},
        {"hardest_contact_y", "220.75"},
        {"hardest_contact_speed", "4.125"},
        {"hardest_contact_heading_deg", "-45.5"},
        {"landing_time_s", "8.5"},
        {"exceptions", "7"},
    };
    for (const auto& [key, value] : json) {
        const Json_Value* member = lander.Get(key);
        ASSERT_NE(member, nullptr) << key;
        // The text of a number is compared as written, so "-50.0" in place of "-50" would fail.
        EXPECT_EQ(member->text, value) << "JSON member " << key;
    }
    for (const char* flag : {"failed", "near_goal"}) {
        ASSERT_NE(lander.Get(flag), nullptr) << flag;
        EXPECT_TRUE(lander.Get(flag)->boolean) << flag;
    }
    for (const char* none :
         {"crash_time_s", "crash_x", "crash_y", "crash_speed", "crash_heading_deg"}) {
        ASSERT_NE(lander.Get(none), nullptr) << none;
        // The members must be there and be null. Leaving them out would not do, because merge
        // refuses a format 3 row that lacks a member of its ending.
        EXPECT_EQ(lander.Get(none)->kind, Json_Value::Kind::Null) << none;
    }
    ASSERT_NE(lander.Get("left_cave"), nullptr);
    // The kind is checked as well, since a false value alone would not show that the member was
    // written as a Bool.
    EXPECT_EQ(lander.Get("left_cave")->kind, Json_Value::Kind::Bool);
    EXPECT_FALSE(lander.Get("left_cave")->boolean);
    EXPECT_TRUE(outputs.Finish(&error)) << error;
    Game_State::Reset_Running_Total();
}

// Written: control bytes and DEL as \u escapes, quotes and backslashes escaped, UTF-8 kept.
// Read: every escape, \u of each UTF-8 length (surrogate pairs for four bytes).
TEST(Batch_Contracts, Json_Escapes_Both_Ways) {
    // The first text is given its length because a plain literal would stop at the zero byte. In
    // the last one, 0xFF and the 0xC3 with nothing after it are each replaced by U+FFFD. Space and
    // "~" are the two ends of the ASCII range that needs no escape.
    const std::pair<std::string, std::string> written[] = {
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x1f", "\"\\u001F\""},
        {"\x7f", "\"\\u007F\""},
        {"\n\t", "\"\\u000A\\u0009\""},
        {"\"q\\", "\"\\\"q\\\\\""},
        {" ~", "\" ~\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x80\""},
        {"a\xFF\xC3", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& [text, json] : written) EXPECT_EQ(Json_String(text), json) << json;

    // The code points sit at the edges where the UTF-8 length changes: 7F and 80, 7FF and 800. For
    // the pair, D83D gives 3D and DE80 gives 280, so 10000 + 3D * 400 + 280 = 1F680 in hex,
    // written as four bytes.
    const std::pair<std::string, std::string> read[] = {
        {"\"\\u0041\\u007f\"", "A\x7f"},
        {"\"\\u0080\"", "\xC2\x80"},
        {"\"\\u07FF\"", "\xDF\xBF"},
        {"\"\\u0800\"", "\xE0\xA0\x80"},
        {"\"\\uFFFD\"", "\xEF\xBF\xBD"},
        {"\"\\uD83D\\uDE80\"", "\xF0\x9F\x9A\x80"},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
    };
    for (const auto& [json, text] : read) {
        Json_Value value;
        std::string error;
        ASSERT_TRUE(Parse_Json_Line(json, &value, &error)) << json << ": " << error;
        EXPECT_EQ(value.text, text) << json;
    }
    // In order: a high surrogate alone, a low one alone, a high one followed by an ordinary
    // letter, a raw control byte and an escape that JSON does not have.
    for (const char* refused :
         {"\"\\uD83D\"", "\"\\uDE80\"", "\"\\uD83Dx\"", "\"\x01\"", "\"\\x\""}) {
        Json_Value value;
        std::string error;
        EXPECT_FALSE(Parse_Json_Line(refused, &value, &error)) << refused;
    }
}

// The end line's rows_sha256 made again for the edited lines before it, as a tamperer
// without the key can.
std::string Redigest(const std::string& text) {
    // The digest covers everything before the end line, including the last newline, but not the
    // end line itself. The text must therefore still have its end line.
    const std::size_t end = text.rfind("{\"type\":\"end\"");
    const std::string digest = "\"rows_sha256\":\"" + Sha256_Text(text.substr(0, end)) + "\"";
    // The replacement is confined to the end line. An HMAC there is left as it was, so a keyed
    // part treated this way has a correct digest and a stale HMAC.
    return text.substr(0, end) + std::regex_replace(text.substr(end),
                                                    std::regex("\"rows_sha256\":\"[0-9a-f]*\""),
                                                    digest);
}

// A part as format 2 wrote it: no provenance, 16-digit pilot hashes, no digests.
std::string As_Format_2(std::string text) {
    // The members for endings and exceptions stay in the rows; the tests that need them gone
    // remove them afterwards.
    text = Replace_First(text, "\"format\":3", "\"format\":2");
    // The dot does not match a newline, so the greedy match stays on the contest line and runs to
    // its closing braces. One brace is put back to close the contest object.
    text = std::regex_replace(text, std::regex(",\"provenance\":\\{.*\\}\\}\n"), "}\n",
                              std::regex_constants::format_first_only);
    // Keeps the first 16 of the 64 digits.
    text = std::regex_replace(text, std::regex("\"hash\":\"([0-9a-f]{16})[0-9a-f]{48}\""),
                              "\"hash\":\"$1\"");
    return std::regex_replace(text, std::regex(",\"rows_sha256\":\"[0-9a-f]*\""), "");
}

// SHA-256 and HMAC-SHA-256 against published answers; a key file's rules.
TEST(Batch_Contracts, Digests_And_Key_Files) {
    EXPECT_EQ(Sha256_Text("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The message is added in two pieces, so the result must not depend on where the pieces are
    // divided.
    Row_Digest keyed("Jefe");
    keyed.Add("what do ya ");
    keyed.Add("want for nothing?");
    EXPECT_EQ(keyed.Hmac_Hex(), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    Temp_Dir dir;
    struct Case {
        const char* content;
        unsigned mode;
        bool read;
        const char* said;  // in the error, or the warning
    } const cases[] = {
        {"secret\n", 0600, true, ""},
        {"secret\n", 0644, true, "may be read by others"},
        {"", 0600, false, "the key file is empty"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("key");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        // The mode is set explicitly for each case: the path is reused, and an existing file keeps
        // its old mode when it is written again.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        std::string key, warning, error;
        EXPECT_EQ(Read_Key_File(path, &key, &warning, &error), c.read) << c.content;
        // A key that was read can come with a warning, and a refused one with an error, so the
        // text is looked for in whichever applies.
        EXPECT_NE((c.read ? warning : error).find(c.said), std::string::npos) << warning << error;
        if (c.read) {
            // A key file with and without a final newline gives two different keys, so sharing one
            // between machines means sharing its bytes.
            EXPECT_EQ(key, c.content) << "the bytes exactly, line end included";
        }
    }
    std::string key, warning, error;
    // A directory is refused for its kind, before its contents matter.
    EXPECT_FALSE(Read_Key_File(dir.Path(), &key, &warning, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    std::string hex;
    EXPECT_FALSE(Sha256_File(dir.File("absent.so"), &hex, &error));
    EXPECT_NE(error.find("absent.so: cannot be read for its SHA-256"), std::string::npos) << error;
    // The build's digest made in a process of its own is the executable's.
    ASSERT_TRUE(Sha256_File("/proc/self/exe", &hex, &error)) << error;
    // /proc/self/exe is the running test program, so the digest from the separate process can be
    // compared with the one just made here. Start has to come before Finish, which hands over the
    // result.
    Build_Hash build;
    build.Start();
    std::string made;
    ASSERT_TRUE(build.Finish(&made, &error)) << error;
    EXPECT_EQ(made, hex);
}

// Two shards written by the runner merge; each edit below is refused, naming what is wrong:
// the digest catches an edit left as it is, the row checks an edit whose digest was made
// again, and the HMAC (with --key) any edit by someone without the key.
TEST(Batch_Contracts, Merge_Refuses_Every_Edit) {
    const std::string first = Part_Text(0, 2);
    const std::string second = Part_Text(1, 2);
    // Does what merge does: reads both parts with the key, then joins them. Reading stops at the
    // first part refused, so the error names that one. The joined maps are pointers to outcomes
    // held elsewhere, so they are not handed out of the lambda.
    const auto join = [](const std::string& a, const std::string& b, const std::string& key,
                         std::string* error) {
        std::vector<Contest_Part> parts(2);
        if (!Read_Part_Text("a.jsonl", a, key, &parts[0], error) ||
            !Read_Part_Text("b.jsonl", b, key, &parts[1], error))
            return false;
        Contest_Header header;
        std::vector<const Map_Outcome*> maps;
        return Join_Parts(parts, &header, &maps, error);
    };
    std::string error;
    // The untouched parts have to merge first, or the refusals below would prove nothing about the
    // edits.
    ASSERT_TRUE(join(first, second, "", &error)) << error;
    ASSERT_TRUE(join(As_Format_2(first), As_Format_2(second), "", &error))
        << "parts of format 2 still merge: " << error;
    // The newline belongs to the key, as it does when a key is read from a file.
    const std::string key = "k\n";
    const std::string first_keyed = Part_Text(0, 2, key);
    const std::string second_keyed = Part_Text(1, 2, key);
    ASSERT_TRUE(join(first_keyed, second_keyed, key, &error)) << error;
    ASSERT_TRUE(join(first_keyed, second_keyed, "", &error)) << "unchecked without --key";
    {
        // Why each flight ended reads back exactly; a part written before it was recorded
        // reads without it, and says so.
        Contest_Part part;
        ASSERT_TRUE(Read_Part_Text("b.jsonl", second, "", &part, &error)) << error;
        // Shard 1 holds one map, so it stands at position 0 although its index in the contest is
        // 1.
        const Game_State::Flight_Record& crashed = part.maps.at(0).landers.at(1).block.flight;
        // Kept in a variable because sent refers into it; a temporary would be gone by the next
        // line.
        const Map_Outcome sent_map = Map(1);
        const Game_State::Flight_Record& sent = sent_map.landers[1].block.flight;
        EXPECT_TRUE(crashed.ending_known);
        EXPECT_TRUE(crashed.crash_contact.happened);
        // Exact equality: time, place and heading must survive the way through decimal text
        // without losing a bit.
        EXPECT_EQ(crashed.crash_contact.time, sent.crash_contact.time);
        EXPECT_EQ(crashed.crash_contact.y, sent.crash_contact.y);
        EXPECT_EQ(crashed.crash_contact.heading, sent.crash_contact.heading);
        EXPECT_EQ(crashed.hardest_contact.speed, sent.hardest_contact.speed);
        EXPECT_TRUE(crashed.left_cave);
        EXPECT_EQ(part.maps[0].landers[0].block.flight.landing_time, 20.25);
        EXPECT_FALSE(part.maps[0].landers[0].block.flight.crash_contact.happened);
        // Format 2 may lack these members, while a format 3 row without them is refused, as a case
        // further down shows. With the digest gone as well, the text can be cut without making a
        // new one.
        std::string old = As_Format_2(second);
        // The ending's members lie between "steps" and "x" on each lander line.
        for (std::size_t at; (at = old.find("\"crash_time_s\"")) != std::string::npos;)
            old.erase(at, old.find("\"x\":", at) - at);
        // Guards the loop above: had the members been written in another order, left_cave might
        // have stayed behind.
        ASSERT_EQ(old.find("left_cave"), std::string::npos) << old;
        ASSERT_TRUE(Read_Part_Text("b.jsonl", old, "", &part, &error)) << error;
        EXPECT_FALSE(part.maps.at(0).landers.at(1).block.flight.ending_known);
    }
    {
        // A name that is not UTF-8 reads back as its raw bytes.
        std::vector<Contest_Part> parts(2);
        const std::string raw = "b\xFF.so";
        // The first match is in the pilot list of the contest line, which is why the header's name
        // is checked below. The part is read but not joined, since its pilots now differ from
        // those of the first shard.
        const std::string bad_name =
            Redigest(Replace_First(second, "\"ai_name\":\"AI b.so\"", Json_Name("ai_name", raw)));
        ASSERT_TRUE(Read_Part_Text("b.jsonl", bad_name, "", &parts[1], &error)) << error;
        EXPECT_EQ(parts[1].header.pilot_names[1], raw);
    }
    {
        // A lander's exception count reads back; a part of format 2 has none, read as 0.
        Contest_Part counted, older;
        ASSERT_TRUE(Read_Part_Text(
            "b.jsonl", Redigest(Replace_First(second, "\"exceptions\":0}", "\"exceptions\":41}")),
            "", &counted, &error))
            << error;
        // The edit hit the first match, the lander at position 0; the digest was made again so
        // that the changed count is what gets read.
        EXPECT_EQ(counted.maps.at(0).landers.at(0).exceptions, 41u);
        std::string format_2 = As_Format_2(second);
        // The 16 characters replaced are the whole of the member with its comma and the closing
        // brace, which is put back.
        for (std::size_t at; (at = format_2.find(",\"exceptions\":0}")) != std::string::npos;)
            format_2.replace(at, 16, "}");
        ASSERT_TRUE(Read_Part_Text("b.jsonl", format_2, "", &older, &error)) << error;
        EXPECT_EQ(older.maps.at(0).landers.at(0).exceptions, 0u);
    }

    const std::string score = "\"score\":" + Exact_Float(Map(1).landers[1].block.terms.score);
    const std::string time =
        "\"time_term\":" + Exact_Float(Map(1).landers[1].block.terms.time_term);
    // Runs from the first lander line to the end of the text; the case that loses a line cuts it
    // at its first newline. With that line gone the end line moves up to 4, which is where the
    // refusal is reported.
    const std::string lander_line = second.substr(second.find("{\"type\":\"lander\""));
    struct Case {
        const char* what;
        // Edits wrapped in Redigest get past the digest, so another check has to catch them. Those
        // without it either test the digest itself or break something noticed while the lines are
        // read, before the digest on the end line is compared.
        std::string edited_second;
        // A piece of the message. It ties the refusal to its cause, so a part turned away for some
        // other reason fails the case.
        const char* named;
        std::string key = "";
        // The first part, for cases where it cannot be the plain one. Under a key it must carry an
        // HMAC by that key, or a.jsonl would be refused before the edited part is looked at.
        std::string edited_first = "";
    };
    // The row checks work in layers. A raised score no longer follows from its terms; with
    // time_term raised too, that term no longer follows from the flight; and a crash renamed a
    // landing leaves a collision_term that does not fit the end state. Edits to the contest line
    // pass as a part on their own and are caught when the two headers are compared, as with the
    // build, max_steps or tick_limit.
    const Case cases[] = {
        // A figure that no row check covers, edited.
        {"a line edited, the digest left",
         Replace_First(second, "\"longest_tick\":0,", "\"longest_tick\":7,"),
         "b.jsonl: line 5: digest check failed"},
        {"a lander line lost, the digest left",
         Replace_First(second, lander_line.substr(0, lander_line.find('\n') + 1), ""),
         "b.jsonl: line 4: the part ends in the middle of a map"},
        {"a map lost, its count mended, the digest left",
         Replace_First(Replace_First(second,
                                     second.substr(second.find("{\"type\":\"map\""),
                                                   second.find("{\"type\":\"end\"") -
                                                       second.find("{\"type\":\"map\"")),
                                     ""),
                       "\"maps\":1", "\"maps\":0"),
         "digest check failed"},
        {"no digest", Replace_First(second, ",\"rows_sha256\"", ",\"x\""),
         "has no \"rows_sha256\""},
        {"a score raised", Redigest(Replace_First(second, score, "\"score\":537.34")),
         "b.jsonl: line 4: \"score\" does not follow"},
        {"a score and a term raised together",
         Redigest(Replace_First(Replace_First(second, score, "\"score\":537.34"), time,
                                "\"time_term\":500")),
         "\"time_term\" does not follow"},
        {"a crash made a landing", Redigest(Replace_First(second, "\"Crashed\"", "\"Landed\"")),
         "\"collision_term\" does not follow"},
        {"a score that is not a number",
         Redigest(Replace_First(second, score, "\"score\":\"nan\"")),
         "\"score\" is not a finite number"},
        {"a score out of range", Redigest(Replace_First(second, score, "\"score\":1e999")),
         "\"score\" is not a finite number"},
        {"another build", Redigest(Replace_First(second, "\"build\":\"b1\"", "\"build\":\"b2\"")),
         "another build"},
        {"another max-flight",
         Redigest(Replace_First(second, "\"max_steps\":90000", "\"max_steps\":90001")),
         "another --max-flight"},
        {"another pilot file",
         Redigest(Replace_First(second, "\"hash\":\"" + std::string(64, '2'),
                                "\"hash\":\"" + std::string(63, '2') + "3")),
         "pilot file b.so has other contents"},
        {"a hash that is no SHA-256",
         Redigest(Replace_First(second, "\"hash\":\"" + std::string(64, '2'), "\"hash\":\"22")),
         "is not the SHA-256 its format writes"},
        {"another tick limit",
         Redigest(Replace_First(second, "\"tick_limit\":\"10 s", "\"tick_limit\":\"99 s")),
         "another setting tick_limit (\"99 s a call\" here, \"10 s a call\" there)"},
        {"shard equal to shards", Redigest(Replace_First(second, "\"shard\":1,", "\"shard\":2,")),
         "shard 2 of 2"},
        {"another shard count", Redigest(Replace_First(second, "\"shards\":2", "\"shards\":3")),
         "another shard count"},
        {"the first shard twice", first, "shard 0 is given twice"},
        {"cut short", second.substr(0, second.rfind("{\"type\":\"end\"")), "cut short"},
        {"a map of another seed", Redigest(Replace_First(second, "\"seed\":6", "\"seed\":7")),
         "does not belong to its shard"},
        {"raw bytes that differ from the name",
         Redigest(Replace_First(second, "\"ai_name\":\"AI b.so\"",
                                "\"ai_name\":\"AI b.so\",\"ai_name_bytes\":\"41ff\"")),
         "\"ai_name\" differs from its _bytes"},
        {"a pilot renamed",
         Redigest(Replace_First(second, "\"ai_name\":\"AI b.so\"", "\"ai_name\":\"B\"")),
         "other pilots"},
        {"half a contact taken out", Replace_First(second, "\"crash_x\":40,", "\"crash_x\":null,"),
         "\"crash_x\" is null beside \"crash_time_s\""},
        {"a format-3 row without why it ended", Replace_First(second, "\"left_cave\":true,", ""),
         "\"left_cave\" missing"},
        {"a format from the future", Replace_First(second, "\"format\":3", "\"format\":4"),
         "\"format\" not an integer in range"},
        {"a negative exception count",
         Replace_First(second, "\"exceptions\":0}", "\"exceptions\":-1}"),
         "\"exceptions\" not an integer in range"},
        {"a debug run without its pilots",
         Replace_First(second, "\"debug_run\":false", "\"debug_run\":true"),
         "\"debug_run\" and \"replays_drawing\" do not agree"},
        {"a format 2 part beside a format 3 one", As_Format_2(second), "parts of format 2 and 3"},
        {"under --key: a part without an HMAC", second, "b.jsonl: line 5: HMAC check failed", key,
         first_keyed},
        {"under --key: a line edited, the digest made again",
         Redigest(Replace_First(second_keyed, "\"longest_tick\":0,", "\"longest_tick\":7,")),
         "b.jsonl: line 5: HMAC check failed: \"rows_hmac\" is not that", key, first_keyed},
        {"under --key: another key", Part_Text(1, 2, "other"), "HMAC check failed", key,
         first_keyed},
        {"under --key: a part of format 2", As_Format_2(second), "carries no HMAC", key,
         As_Format_2(first)},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the message searched below was made by this join.
        error.clear();
        // A case that brings no first part of its own is joined with the plain first shard.
        EXPECT_FALSE(
            join(c.edited_first.empty() ? first : c.edited_first, c.edited_second, c.key, &error))
            << c.what;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
