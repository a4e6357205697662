/*
 * Appends the results of a contest to an SQLite database in such a way that the same contest is
 * stored once. Append_To_Results_Database identifies the contest by a digest of its header and map
 * lines, takes the write lock, creates or checks the schema, looks the digest up and inserts the
 * rows if it is new. All of that happens in one transaction, which Database rolls back when it is
 * destroyed before Commit succeeded. The error text comes from the connection, so it has to be
 * read while the Database is still open.
 */
#include "batch/results_db.h"

#include <sqlite3.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "batch/digest.h"
#include "replay/html_report.h"

namespace Batch {

namespace {

// "QRDB": tells our databases from other SQLite files.
constexpr int Application_Id = 0x51524442;

// Rows hang on each other through foreign keys: a flight needs its map and its pilot, and these
// need their contest, so parents are inserted first. The statements have no IF NOT EXISTS and fail
// on a file that already has these tables; Use_Schema runs them only on an empty one.
const char Schema[] = R"sql(CREATE TABLE contests (
    contest INTEGER PRIMARY KEY,
    digest TEXT NOT NULL UNIQUE,
    appended TEXT NOT NULL,
    build TEXT NOT NULL,
    way TEXT NOT NULL,
    update_clock TEXT NOT NULL,
    max_steps INTEGER NOT NULL,
    maps INTEGER NOT NULL,
    pilots INTEGER NOT NULL
);
CREATE TABLE pilots (
    contest INTEGER NOT NULL REFERENCES contests,
    lander INTEGER NOT NULL,
    file TEXT NOT NULL,
    file_bytes BLOB NOT NULL,
    ai_name TEXT NOT NULL,
    ai_name_bytes BLOB NOT NULL,
    hash TEXT NOT NULL,
    PRIMARY KEY (contest, lander)
);
CREATE INDEX pilots_by_hash ON pilots (hash);
CREATE TABLE maps (
    contest INTEGER NOT NULL REFERENCES contests,
    map INTEGER NOT NULL,
    seed INTEGER NOT NULL,
    skipped INTEGER NOT NULL,
    PRIMARY KEY (contest, map)
);
CREATE TABLE flights (
    contest INTEGER NOT NULL,
    map INTEGER NOT NULL,
    lander INTEGER NOT NULL,
    total_name TEXT NOT NULL,
    total_name_bytes BLOB NOT NULL,
    end_state TEXT NOT NULL,
    failed INTEGER NOT NULL,
    failure_kind TEXT,
    failure TEXT,
    score REAL NOT NULL,
    distance_term REAL NOT NULL,
    time_term REAL NOT NULL,
    collision_term REAL NOT NULL,
    update_penalty REAL NOT NULL,
    landing_bonus REAL NOT NULL,
    fuel_bonus REAL NOT NULL,
    distance_m REAL NOT NULL,
    progress REAL NOT NULL,
    near_goal INTEGER NOT NULL,
    flight_time_s REAL NOT NULL,
    fuel_left REAL NOT NULL,
    impact_speed_total REAL NOT NULL,
    longest_update_ms REAL NOT NULL,
    steps INTEGER NOT NULL,
    PRIMARY KEY (contest, map, lander),
    FOREIGN KEY (contest, map) REFERENCES maps,
    FOREIGN KEY (contest, lander) REFERENCES pilots
);
)sql";

// A name or message fit for a terminal: valid UTF-8 (Valid_Utf8) with every control character
// (C0, DEL, C1) replaced by U+FFFD, so that a query printing it cannot drive the terminal.
std::string Display_Text(const std::string& raw) {
    // Repairing the text first lets the loop rely on well-formed sequences, in which 0xC2 can only
    // be a lead byte. C2 9B is U+009B, a C1 control, so both bytes give one replacement character;
    // C2 A9 is a printable sign and passes through. Newlines and tabs are replaced too.
    const std::string text = Replay::Valid_Utf8(raw);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            out += "\xEF\xBF\xBD";
            if (c1) ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

// One prepared statement; its values bound by position from 1, in the order of the calls.
class Statement {
public:
    // A statement that does not compile leaves a null pointer, so callers ask Prepared before they
    // bind anything.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    // The object owns its statement; a copy would finalize it a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    bool Prepared() const { return statement_ != nullptr; }
    // Each binding call takes the next position and returns the statement, so calls chain in the
    // order of the question marks. A failed binding is only remembered here; Step and Run report
    // it.
    Statement& Integer(std::int64_t value) {
        Check(sqlite3_bind_int64(statement_, ++bound_, value));
        return *this;
    }
    Statement& Real(double value) {
        Check(sqlite3_bind_double(statement_, ++bound_, value));
        return *this;
    }
    Statement& Text(const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries
        // such as the result of Display_Text, which are gone before the statement runs.
        Check(sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // A text that may be absent: NULL when empty.
    Statement& Text_Or_Null(const std::string& text) {
        if (!text.empty()) return Text(Display_Text(text));
        Check(sqlite3_bind_null(statement_, ++bound_));
        return *this;
    }
    // A name: its text for display, then its raw bytes.
    Statement& Name(const std::string& name) {
        // Fills two positions, so the SQL needs two question marks for each name. The blob keeps
        // the bytes that the display text may have replaced. An empty name gives an empty blob
        // rather than NULL, which the NOT NULL columns accept.
        Text(Display_Text(name));
        Check(sqlite3_bind_blob(statement_, ++bound_, name.data(), static_cast<int>(name.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // Runs the statement; true when it gave a row (Column_* read it) or completed.
    bool Step(bool* row) {
        const int status = sqlite3_step(statement_);
        *row = status == SQLITE_ROW;
        // An earlier failed binding makes the result false even when the step itself went through.
        return ok_ && (status == SQLITE_ROW || status == SQLITE_DONE);
    }
    bool Run() {
        bool row = false;
        const bool done = Step(&row);
        // SQLite takes new bindings only after a reset. Clearing the old values and starting again
        // at position 1 lets one prepared statement insert row after row; the result was taken
        // beforehand because the reset ends the current row.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        bound_ = 0;
        return done;
    }
    // Columns count from 0, unlike the bound positions, and can be read only while Step's row is
    // current, so not after Run.
    std::int64_t Column_Integer(int column) { return sqlite3_column_int64(statement_, column); }

private:
    void Check(int status) {
        if (status != SQLITE_OK) ok_ = false;
    }

    sqlite3_stmt* statement_ = nullptr;
    int bound_ = 0;
    // Stays false once a binding has failed, also across Run, so every later run of the statement
    // reports failure.
    bool ok_ = true;
};

// Owns the connection and the one transaction on it. Leaving the scope without a successful Commit
// undoes everything written since Begin, which is what the early returns of
// Append_To_Results_Database rely on.
class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() {
        if (in_transaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }

    bool Open(const std::string& path) {
        // Kept before the open is tried, so that Why can name the file when it fails.
        path_ = path;
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            return false;
        // Another run appending at the same moment holds the write lock for one contest only.
        sqlite3_busy_timeout(db_, 60000);
        return Execute("PRAGMA foreign_keys = ON");
    }
    bool Execute(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // IMMEDIATE takes the write lock at the start instead of at the first write. Two runs with the
    // same contest therefore cannot both find the digest missing: the second waits, up to the busy
    // timeout, and then sees the first one's rows.
    bool Begin() { return in_transaction_ = Execute("BEGIN IMMEDIATE"); }
    bool Commit() {
        // After a failed commit the flag stays set, so the destructor still rolls back.
        if (!Execute("COMMIT")) return false;
        in_transaction_ = false;
        return true;
    }
    // A pragma's integer value; false when the file is no SQLite database.
    bool Pragma(const char* sql, std::int64_t* value) {
        Statement pragma(db_, sql);
        bool row = false;
        if (!pragma.Prepared() || !pragma.Step(&row) || !row) return false;
        *value = pragma.Column_Integer(0);
        return true;
    }
    // A given message takes the place of SQLite's own. Without one the text is that of the latest
    // failure on the connection, so ask before making further calls.
    std::string Why(const std::string& what = "") const {
        std::string why = path_ + ": ";
        if (!what.empty()) return why + what;
        return why + (db_ ? sqlite3_errmsg(db_) : "SQLite could not open it");
    }
    // The connection stays owned here; statements made on it must be finalized before it closes.
    sqlite3* Handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::string path_;
    bool in_transaction_ = false;
};

// A fresh file gets the schema; an existing one must be ours, of this version.
bool Use_Schema(Database& db, std::string* error) {
    std::int64_t application = 0;
    std::int64_t version = 0;
    std::int64_t objects = 0;
    if (!db.Pragma("PRAGMA application_id", &application) ||
        !db.Pragma("PRAGMA user_version", &version) ||
        !db.Pragma("SELECT count(*) FROM sqlite_master", &objects)) {
        *error = db.Why();
        return false;
    }
    // All three must be zero for the file to count as fresh. Another program's database may have
    // no application id either, but its tables make the object count positive, so it is refused
    // below instead of getting our tables.
    if (application == 0 && version == 0 && objects == 0) {
        const std::string pragmas =
            "PRAGMA application_id = " + std::to_string(Application_Id) +
            "; PRAGMA user_version = " + std::to_string(Results_Schema_Version) + ";";
        if (db.Execute(Schema) && db.Execute(pragmas.c_str())) return true;
        *error = db.Why();
        return false;
    }
    if (application != Application_Id) {
        *error = db.Why("an SQLite database that is not a results database of quarn_batch");
        return false;
    }
    // Older and newer versions are both refused; nothing here converts a database.
    if (version != Results_Schema_Version) {
        *error =
            db.Why("a results database of schema version " + std::to_string(version) +
                   "; this quarn_batch writes version " + std::to_string(Results_Schema_Version));
        return false;
    }
    return true;
}

std::string Utc_Now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Needs an open transaction: on false some rows may already be inserted, and only the caller's
// rollback removes them.
bool Insert_Contest(Database& db, const Contest_Header& header,
                    const std::vector<const Map_Outcome*>& maps, const std::string& digest,
                    std::int64_t* id) {
    Statement contest(db.Handle(),
                      "INSERT INTO contests (digest, appended, build, way, update_clock, "
                      "max_steps, maps, pilots) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (!contest.Prepared() || !contest.Text(digest)
                                    .Text(Utc_Now())
                                    .Text(Display_Text(header.build))
                                    .Text(header.way)
                                    .Text(Update_Clock(header.way))
                                    .Integer(header.max_steps)
                                    .Integer(static_cast<std::int64_t>(maps.size()))
                                    .Integer(static_cast<std::int64_t>(header.pilot_files.size()))
                                    .Run())
        return false;
    *id = sqlite3_last_insert_rowid(db.Handle());

    // The contest's id was read before these inserts, because each of them changes what
    // sqlite3_last_insert_rowid returns.
    Statement pilot(db.Handle(),
                    "INSERT INTO pilots (contest, lander, file, file_bytes, ai_name, "
                    "ai_name_bytes, hash) VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (!pilot.Prepared()) return false;
    for (std::size_t i = 0; i < header.pilot_files.size(); ++i) {
        // The seven positions are contest, lander, two for the file, two for the AI name, and the
        // hash. Lists of names or hashes shorter than the file list are filled up with empty text.
        if (!pilot.Integer(*id)
                 .Integer(static_cast<std::int64_t>(i))
                 .Name(header.pilot_files[i])
                 .Name(i < header.pilot_names.size() ? header.pilot_names[i] : "")
                 .Text(i < header.pilot_hashes.size() ? header.pilot_hashes[i] : "")
                 .Run())
            return false;
    }

    Statement map_row(db.Handle(),
                      "INSERT INTO maps (contest, map, seed, skipped) VALUES (?, ?, ?, ?)");
    Statement flight(
        db.Handle(),
        "INSERT INTO flights (contest, map, lander, total_name, total_name_bytes, end_state, "
        "failed, failure_kind, failure, score, distance_term, time_term, collision_term, "
        "update_penalty, landing_bonus, fuel_bonus, distance_m, progress, near_goal, "
        "flight_time_s, fuel_left, impact_speed_total, longest_update_ms, steps) VALUES (?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!map_row.Prepared() || !flight.Prepared()) return false;
    for (const Map_Outcome* map : maps) {
        // The map's row goes in before its flights, whose foreign key refers to it.
        if (!map_row.Integer(*id)
                 .Integer(map->index)
                 .Integer(map->seed)
                 .Integer(map->skipped)
                 .Run())
            return false;
        for (const Flight_Outcome& f : map->landers) {
            const Game_State::Score_Terms& t = f.block.terms;
            const Game_State::Flight_Record& r = f.block.flight;
            // The calls must keep the order of the 24 columns, with Name filling two of them. The
            // flight's number has to equal its pilot's index in header.pilot_files, or the foreign
            // key to pilots refuses the row.
            if (!flight.Integer(*id)
                     .Integer(map->index)
                     .Integer(f.number)
                     .Name(f.block.total_name)
                     .Text(State_Name(r.state))
                     .Integer(f.failed)
                     .Text_Or_Null(f.failure_kind)
                     .Text_Or_Null(f.failure)
                     .Real(t.score)
                     .Real(t.distance_term)
                     .Real(t.time_term)
                     .Real(t.collision_term)
                     .Real(t.update_penalty)
                     .Real(t.landing_bonus)
                     .Real(t.fuel_bonus)
                     .Real(t.distance)
                     .Real(t.progress)
                     .Integer(t.near_goal)
                     .Real(r.flight_time)
                     .Real(t.fuel_left)
                     .Real(r.impact_speed_total)
                     .Real(t.longest_update)
                     .Integer(f.steps)
                     .Run())
                return false;
        }
    }
    return true;
}

}  // namespace

// The text hashed here is one JSON header line followed by the lines of each map. The header line
// leaves out header.way, so a different way alone does not change that part. Changing the format
// gives stored contests new digests, and appending them again would then add them twice.
std::string Contest_Digest(const Contest_Header& header,
                           const std::vector<const Map_Outcome*>& maps) {
    std::string text = "{" + Json_Name("build", header.build) +
                       ",\"max_steps\":" + std::to_string(header.max_steps) + ",\"seeds\":[";
    // Order counts: seeds 5 and 9 are written as [5,9] and give another digest than 9 and 5. The
    // same holds for the pilots and maps below.
    for (std::size_t i = 0; i < header.seeds.size(); ++i)
        text += (i ? "," : "") + std::to_string(header.seeds[i]);
    text += "],\"pilots\":[";
    for (std::size_t i = 0; i < header.pilot_files.size(); ++i) {
        text += std::string(i ? "," : "") + "{" + Json_Name("file", header.pilot_files[i]) + "," +
                Json_Name("ai_name", i < header.pilot_names.size() ? header.pilot_names[i] : "") +
                ",\"hash\":\"" + (i < header.pilot_hashes.size() ? header.pilot_hashes[i] : "") +
                "\"}";
    }
    text += "]}\n";
    for (const Map_Outcome* map : maps) text += Json_Map_Lines(*map);
    return Sha256_Text(text);
}

bool Append_To_Results_Database(const std::string& path, const Contest_Header& header,
                                const std::vector<const Map_Outcome*>& maps, Results_Append* result,
                                std::string* error) {
    *result = Results_Append{};
    // Hashing comes before Begin, so other runs are not kept waiting for the lock meanwhile.
    result->digest = Contest_Digest(header, maps);
    Database db;
    if (!db.Open(path) || !db.Begin()) {
        *error = db.Why();
        return false;
    }
    // Inside the transaction, so that of two runs meeting a fresh file one creates the schema and
    // the other, once it has the lock, finds it complete. The error text is already set on
    // failure.
    if (!Use_Schema(db, error)) return false;
    // Declared after the Database, so it is finalized before the connection rolls back and closes.
    Statement known(db.Handle(), "SELECT contest FROM contests WHERE digest = ?");
    bool row = false;
    // Uses Step and not Run, whose reset would drop the row before the contest's id is read.
    if (!known.Prepared() || !known.Text(result->digest).Step(&row)) {
        *error = db.Why();
        return false;
    }
    if (row) {
        // The id is that of the contest stored earlier; added stays false, which tells the caller
        // that this success wrote nothing.
        result->contest_id = known.Column_Integer(0);
        return true;  // the transaction is rolled back: nothing was written
    }
    if (!Insert_Contest(db, header, maps, result->digest, &result->contest_id) || !db.Commit()) {
        *error = db.Why();
        return false;
    }
    // Set only after the commit. On failure the result may already hold an id whose row was rolled
    // back, so it counts only when the function returns true.
    result->added = true;
    return true;
}

std::string Describe_Append(const std::string& path, const Results_Append& result) {
    const std::string which =
        "contest " + std::to_string(result.contest_id) + " (digest " + result.digest + ")";
    return result.added ? which + " added to " + path
                        : path + " holds this contest already, as " + which + ": nothing added";
}

}  // namespace Batch
