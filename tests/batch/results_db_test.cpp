// The results database on its own: hostile names stored and read back as given, a contest
// appended twice stored once, files that are no results database of this version refused and
// left as they were, and a contest that fails half-way leaving nothing behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/results_db.h"
#include "contest_fixture.h"

namespace {

using namespace Contest_Fixture;
using Batch::Results_Append;

std::vector<const Batch::Map_Outcome*> Pointers(const std::vector<Batch::Map_Outcome>& maps) {
    std::vector<const Batch::Map_Outcome*> pointers;
    for (const Batch::Map_Outcome& map : maps) pointers.push_back(&map);
    return pointers;
}

// Every row of `sql`, its columns as the bytes SQLite holds (text or blob), joined by '|'.
std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const void* bytes = sqlite3_column_blob(statement, c);
            const int size = sqlite3_column_bytes(statement, c);
            row += (c ? "|" : "") +
                   std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// A file's bytes; "" for a folder.
std::string File_Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Counts(const std::string& path) {
    return Rows(path,
                "SELECT (SELECT count(*) FROM contests) || ' ' || (SELECT count(*) FROM pilots) "
                "|| ' ' || (SELECT count(*) FROM maps) || ' ' || (SELECT count(*) FROM flights)")
        .at(0);
}

TEST(Results_Database_Test, Hostile_Names_Are_Stored_And_Read_Back_As_Given) {
    Temp_Dir dir;
    const std::string path = dir.File("league.db");
    // A quote that would end an SQL string, control bytes, and bytes that are not UTF-8.
    const std::string file = "x'); DROP TABLE pilots;--.so";
    // A name's text is fit for a terminal: every control character (C0, DEL, C1) and every byte
    // that is not UTF-8 becomes U+FFFD (R); its bytes are as given.
    const std::string name = std::string("\x01\x1b[31m\"Bell\a\x7f \xc2\x9b") + "\xff\xfe\xc3";
    const std::string total = "caf\xc3\xa9 \xe2\x82";
    const std::string R = "\xef\xbf\xbd";
    const std::string name_text = R + R + "[31m\"Bell" + R + R + " " + R + R + R + R;
    const std::string total_text = "caf\xc3\xa9 " + R + R;
    Batch::Contest_Header header = Header();
    header.pilot_files[1] = file;
    header.pilot_names[1] = name;
    std::vector<Batch::Map_Outcome> maps = {Map(0), Map(1), Map(2)};
    for (Batch::Map_Outcome& map : maps) {
        Game_State::Copy_Name(map.landers[1].block.file_name, file.c_str());
        Game_State::Copy_Name(map.landers[1].block.total_name, total.c_str());
        map.landers[1].failed = true;
        map.landers[1].failure_kind = "signal";
        map.landers[1].failure = "killed by signal 11 (SIGSEGV) during Tick \xff";
    }

    Results_Append appended;
    std::string error;
    ASSERT_TRUE(Batch::Append_To_Results_Database(path, header, Pointers(maps), &appended, &error))
        << error;
    EXPECT_TRUE(appended.added);
    EXPECT_EQ(appended.contest_id, 1);
    EXPECT_EQ(appended.digest.size(), 64u);
    EXPECT_EQ(Counts(path), "1 2 3 6");

    const std::vector<std::string> pilots =
        Rows(path,
             "SELECT file, file_bytes, ai_name, ai_name_bytes, hash FROM pilots "
             "WHERE lander = 1");
    ASSERT_EQ(pilots.size(), 1u);
    EXPECT_EQ(pilots[0],
              file + "|" + file + "|" + name_text + "|" + name + "|" + std::string(64, '2'));
    EXPECT_EQ(Rows(path,
                   "SELECT DISTINCT total_name, total_name_bytes, failure_kind, failure, "
                   "end_state FROM flights WHERE lander = 1"),
              std::vector<std::string>{total_text + "|" + total +
                                       "|signal|killed by signal 11 (SIGSEGV) during Tick " + R +
                                       "|Crashed"});
    // Scores at full precision, a flight that did not fail without failure words.
    char exact[40];
    std::snprintf(exact, sizeof exact, "%.17g",
                  static_cast<double>(maps[2].landers[0].block.terms.score));
    EXPECT_EQ(Rows(path,
                   "SELECT printf('%.17g', score), failure IS NULL FROM flights "
                   "WHERE map = 2 AND lander = 0"),
              std::vector<std::string>{std::string(exact) + "|1"});

    // The same contest again adds nothing; another one (one pilot file changed) is added.
    ASSERT_TRUE(Batch::Append_To_Results_Database(path, header, Pointers(maps), &appended, &error))
        << error;
    EXPECT_FALSE(appended.added);
    EXPECT_EQ(appended.contest_id, 1);
    EXPECT_EQ(Counts(path), "1 2 3 6");
    EXPECT_NE(Batch::Describe_Append(path, appended).find("holds this contest already"),
              std::string::npos);
    header.pilot_hashes[0] = std::string(64, '3');
    ASSERT_TRUE(Batch::Append_To_Results_Database(path, header, Pointers(maps), &appended, &error))
        << error;
    EXPECT_TRUE(appended.added);
    EXPECT_EQ(appended.contest_id, 2);
    EXPECT_EQ(Counts(path), "2 4 6 12");
}

TEST(Results_Database_Test, Files_That_Are_No_Results_Database_Of_This_Version_Are_Refused) {
    Temp_Dir dir;
    const std::vector<Batch::Map_Outcome> maps = {Map(0)};
    auto sqlite_file = [&](const std::string& name, const char* sql) {
        const std::string path = dir.File(name);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return path;
    };
    Results_Append appended;
    std::string error;
    const std::string ours = dir.File("ours.db");
    ASSERT_TRUE(
        Batch::Append_To_Results_Database(ours, Header(), Pointers(maps), &appended, &error))
        << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ours.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 9", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const std::pair<std::string, const char*> cases[] = {
        {dir.Write("text.db", std::string(4096, 'x')), "file is not a database"},
        {sqlite_file("other.db", "CREATE TABLE scores (x)"),
         "an SQLite database that is not a results database of quarn_batch"},
        {ours, "a results database of schema version 9; this quarn_batch writes version 1"},
        {dir.Path(), "unable to open database file"},
    };
    for (const auto& [path, named] : cases) {
        const std::string before = File_Bytes(path);
        error.clear();
        EXPECT_FALSE(
            Batch::Append_To_Results_Database(path, Header(), Pointers(maps), &appended, &error))
            << path;
        EXPECT_EQ(error, path + ": " + named);
        EXPECT_EQ(File_Bytes(path), before) << path << " is left as it was";
    }
}

// Two flights numbered alike break the table's key in the contest's last map: the contest's
// rows already inserted go with it, and the database holds what it held.
TEST(Results_Database_Test, A_Contest_That_Fails_Half_Way_Leaves_Nothing) {
    Temp_Dir dir;
    const std::string path = dir.File("league.db");
    std::vector<Batch::Map_Outcome> maps = {Map(0), Map(1)};
    Results_Append appended;
    std::string error;
    ASSERT_TRUE(
        Batch::Append_To_Results_Database(path, Header(), Pointers(maps), &appended, &error))
        << error;
    maps[1].landers[1].number = 0;
    maps[0].landers[0].block.terms.score += 1.0f;  // another contest
    EXPECT_FALSE(
        Batch::Append_To_Results_Database(path, Header(), Pointers(maps), &appended, &error));
    EXPECT_NE(error.find(path + ": UNIQUE constraint failed: flights.contest, flights.map, "
                                "flights.lander"),
              std::string::npos)
        << error;
    EXPECT_EQ(Counts(path), "1 2 2 4");
}

}  // namespace
