/*
 * Turns a contest's summary and maps into a front page and a folder of map pages.
 * Write_Contest_Page first fills one report: pilots in ranking order, then each map's results,
 * with links to the replays and failure logs found on disk. A second pass flies the replays again
 * and writes the map pages from that report; the front page comes last. Both passes use the same
 * map index, so maps, report.maps and replay_files must stay parallel.
 */
#include "batch/contest_page.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "batch/referee.h"
#include "batch/replays.h"
#include "contest/contest_state.h"
#include "contest/plugin_loader.h"
#include "contest/terrain.h"
#include "replay/build_id.h"
#include "replay/flight_player.h"
#include "replay/html_report.h"
#include "replay/replay_format.h"
#include "replay/replay_trace.h"

namespace Batch {

namespace {

constexpr std::uint32_t Trace_Every = 10;  // a path point every 0.1 s

// Expresses the file relative to the page's folder, so that pages and linked files can be moved
// together: out/replays/x seen from out/page.html becomes replays/x. When no relative path can be
// formed, the path is used as given.
std::string Link(const std::string& file, const std::string& page) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::absolute(page, ec).parent_path();
    const std::filesystem::path relative =
        std::filesystem::relative(std::filesystem::absolute(file, ec), base, ec);
    return ec || relative.empty() ? file : relative.generic_string();
}

bool Write_File(const std::string& path, const std::string& text, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot create: " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed after a short write too. Its result counts
    // because buffered bytes may reach the disk, and fail, only there.
    if (std::fclose(file) != 0 || !written) {
        *error = path + ": cannot write";
        return false;
    }
    return true;
}

std::string Map_Page_Name(const Map_Outcome& map) {
    char name[64];
    // Map 7 with seed 42 gives map-0007-seed-42.html.
    std::snprintf(name, sizeof name, "map-%04d-seed-%d.html", map.index, map.seed);
    return name;
}

std::string Base_Name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string Pilot_Logs_Beside(const std::string& page) {
    const std::size_t slash = page.rfind('/');
    return (slash == std::string::npos ? std::string(".") : page.substr(0, slash)) + "/pilot-logs";
}

std::string Map_Page_Folder(const std::string& path) {
    std::string stem = path;
    const std::size_t slash = stem.rfind('/');
    const std::size_t dot = stem.rfind('.');
    // A dot before the last slash belongs to a folder and cuts nothing: out/page.html gives
    // out/page-maps, out.d/page gives out.d/page-maps.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        stem.resize(dot);
    return stem + "-maps";
}

std::string Log_Tail(const std::string& file, std::size_t lines, std::size_t bytes) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return "";
    std::string text;
    if (std::fseek(in, 0, SEEK_END) == 0) {
        const long size = std::ftell(in);
        // Only the end of a long log is read: with 1000 bytes on disk and a limit of 600, reading
        // begins at byte 400.
        const long from = size > static_cast<long>(bytes) ? size - static_cast<long>(bytes) : 0;
        if (size >= 0 && std::fseek(in, from, SEEK_SET) == 0) {
            text.resize(static_cast<std::size_t>(size - from));
            text.resize(std::fread(&text[0], 1, text.size(), in));
        }
    }
    std::fclose(in);
    std::vector<std::string> kept;
    std::size_t from = 0;
    if (text.size() == bytes) {  // the first line is likely cut: begin after it
        const std::size_t newline = text.find('\n');
        from = newline == std::string::npos ? text.size() : newline + 1;
    }
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        kept.push_back(text.substr(from, end - from));
        // Dropping the oldest line keeps at most `lines` of them, the last ones.
        if (kept.size() > lines) kept.erase(kept.begin());
        // Steps over the newline, so a log that ends in one yields no empty last line.
        from = end + 1;
    }
    std::string tail;
    for (const std::string& line : kept) tail += (tail.empty() ? "" : "\n") + line;
    return Replay::Valid_Utf8(tail);
}

bool Write_Contest_Page(const std::string& path, const std::vector<Pilot_Summary>& summary,
                        const std::vector<const Map_Outcome*>& maps,
                        const Contest_Page_Sources& sources, std::string* error) {
    const std::string& replay_dir = sources.replay_dir;
    const std::string& log_dir = sources.log_dir;
    const std::vector<std::size_t> ranking = Ranking(summary);
    // The inverse of ranking, from pilot number to leaderboard row: a ranking of 2, 0, 1 gives
    // row_of[0] = 1, row_of[1] = 2 and row_of[2] = 0. Results and player paths name pilots by row
    // and are translated through it.
    std::vector<std::size_t> row_of(summary.size(), 0);
    Replay::Html_Report report;
    report.title = "Quarn Lander contest: " + std::to_string(maps.size()) + " maps";
    report.provenance = sources.provenance;
    for (std::size_t row = 0; row < ranking.size(); ++row) {
        const std::size_t number = ranking[row];
        row_of[number] = row;
        Replay::Html_Pilot pilot;
        pilot.file_name = summary[number].file;
        pilot.ai_name = summary[number].ai_name;
        // Coloured by pilot number, not by row, so a pilot's colour does not depend on its rank.
        pilot.colour = Replay::Page_Colour(number);
        report.pilots.push_back(pilot);
    }

    const std::string folder = Map_Page_Folder(path);
    const std::string folder_href = Base_Name(folder) + "/";
    std::vector<std::string> replay_files(maps.size());
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const Map_Outcome& map = *maps[m];
        Replay::Html_Map page_map;
        page_map.seed = map.seed;
        page_map.map_index = static_cast<std::uint32_t>(map.index);
        page_map.skipped = map.skipped;
        page_map.page_href = folder_href + Map_Page_Name(map);
        for (const Flight_Outcome& flight : map.landers) {
            // Guards the indexing of row_of and summary below: a lander whose number has no
            // summary entry gets no result.
            if (flight.number >= row_of.size()) continue;
            Replay::Html_Result result;
            result.pilot = row_of[flight.number];
            result.score = flight.block.terms.score;
            result.state = flight.block.flight.state;
            result.steps = flight.steps;
            if (flight.failed) {
                result.failure_kind = flight.failure_kind.empty() ? "failed" : flight.failure_kind;
                result.failure = flight.failure;
                if (!log_dir.empty()) {
                    const std::string log =
                        Pilot_Log_Path(log_dir, map.index, map.seed, summary[flight.number].file);
                    struct stat info {};
                    // Without a log on disk the failure is still shown, but with no dead link.
                    if (stat(log.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                        result.log_href = Link(log, path);
                        result.log_tail = Log_Tail(log, 6, 600);
                    }
                }
            }
            page_map.results.push_back(result);
        }
        if (!replay_dir.empty()) {
            replay_files[m] = Replay_Path(replay_dir, map.index, map.seed);
            struct stat info {};
            // The link stays empty when the replay is absent, and the second pass then writes the
            // page without a player.
            if (stat(replay_files[m].c_str(), &info) == 0)
                page_map.replay_href = Link(replay_files[m], path);
        }
        report.maps.push_back(page_map);
    }

    // An existing folder is accepted, so pages can be written again over earlier ones. mkdir makes
    // one level only: the front page's own folder must already exist.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = folder + ": cannot create: " + std::strerror(errno);
        return false;
    }
    // The players fly the replays in a contest scene of their own when none is set up, one map
    // at a time so that only one map's paths are held.
    const bool own_scene = !replay_dir.empty() && Game_State::Contest_Data().arena_set == nullptr;
    if (own_scene) Game_State::Set_Up_Contest_Scene(nullptr);
    bool written = true;
    // A failed write ends the loop instead of returning, so that a scene set up here is still
    // taken down below.
    for (std::size_t m = 0; m < maps.size() && written; ++m) {
        // flights points to this trace, so it must outlive the Html_Map_Page call; being local to
        // the loop, it is released before the next map.
        Replay::Map_Trace trace;
        Replay::Map_Page_Flights flights;
        flights.every = Trace_Every;
        if (!report.maps[m].replay_href.empty()) {
            Replay::Replay_File replay;
            std::string reason;
            if (!Replay::Read_Replay_File(replay_files[m], &replay, &reason)) {
                std::fprintf(stderr, "quarn_batch: no player for map %d: %s\n", maps[m]->index,
                             reason.c_str());
            } else if (replay.build_id != Replay::Harness_Build_Id()) {
                std::fprintf(stderr, "quarn_batch: no player for map %d: %s is of another build\n",
                             maps[m]->index, replay_files[m].c_str());
            } else {
                trace = Replay::Trace_Replay(Game_State::Contest_Data(), replay, Trace_Every);
                flights.trace = &trace;
                // The replay's landers are the contest's, in lander-number order.
                for (std::size_t i = 0; i < trace.landers.size(); ++i)
                    flights.lander_rows.push_back(i < row_of.size() ? row_of[i] : i);
            }
        }
        written =
            Write_File(folder + "/" + Map_Page_Name(*maps[m]),
                       Replay::Html_Map_Page(report, m, "../" + Base_Name(path), flights), error);
    }
    if (own_scene) {
        Game_State::Unload_All_Plugins(Game_State::Contest_Data());
        Game_State::Remove_Terrain();
        Game_State::Tear_Down_Contest_Scene();
    }
    // Written last, so no new front page is put out when one of its map pages failed.
    return written && Write_File(path, Replay::Html_Page(report), error);
}

}  // namespace Batch
