#include "batch/contest_page.h"

#include <cstdio>
#include <filesystem>

#include "batch/replays.h"
#include "contest/contest_state.h"
#include "contest/plugin_loader.h"
#include "contest/terrain.h"
#include "replay/build_id.h"
#include "replay/html_report.h"
#include "replay/replay_format.h"
#include "replay/replay_trace.h"

namespace Batch {

namespace {

constexpr std::uint32_t Trace_Every = 10;  // a path point every 0.1 s

std::string Link(const std::string& file, const std::string& page) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::absolute(page, ec).parent_path();
    const std::filesystem::path relative =
        std::filesystem::relative(std::filesystem::absolute(file, ec), base, ec);
    return ec || relative.empty() ? file : relative.generic_string();
}

}  // namespace

bool Write_Contest_Page(const std::string& path, const std::vector<Pilot_Summary>& summary,
                        const std::vector<const Map_Outcome*>& maps, const std::string& replay_dir,
                        const std::vector<std::pair<std::string, std::string>>& provenance,
                        std::string* error) {
    const std::vector<std::size_t> ranking = Ranking(summary);
    std::vector<std::size_t> row_of(summary.size(), 0);
    Replay::Html_Report report;
    report.title = "Quarn Lander contest: " + std::to_string(maps.size()) + " maps";
    report.provenance = provenance;
    for (std::size_t row = 0; row < ranking.size(); ++row) {
        const std::size_t number = ranking[row];
        row_of[number] = row;
        Replay::Html_Pilot pilot;
        pilot.file_name = summary[number].file;
        pilot.ai_name = summary[number].ai_name;
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (summary.size() > 1) {
            const Orvane::Colour& c =
                Game_State::Lander_Colours[number % Game_State::Lander_Colour_Count];
            colour[0] = c.r;
            colour[1] = c.g;
            colour[2] = c.b;
        }
        pilot.colour = Replay::Hex_Colour(colour);
        report.pilots.push_back(pilot);
    }

    // The pictures fly the replays in a contest scene of their own when none is set up.
    const bool own_scene = !replay_dir.empty() && Game_State::Contest_Data().arena_set == nullptr;
    if (own_scene) Game_State::Set_Up_Contest_Scene(nullptr);
    std::vector<Replay::Map_Trace> traces;
    traces.reserve(maps.size());
    for (const Map_Outcome* map : maps) {
        Replay::Html_Map page_map;
        page_map.seed = map->seed;
        page_map.map_index = static_cast<std::uint32_t>(map->index);
        page_map.skipped = map->skipped;
        for (const Flight_Outcome& flight : map->landers) {
            if (flight.number >= row_of.size()) continue;
            page_map.results.push_back(
                {row_of[flight.number], flight.block.terms.score, flight.block.flight.state});
        }
        if (!replay_dir.empty()) {
            const std::string file = Replay_Path(replay_dir, map->index, map->seed);
            Replay::Replay_File replay;
            std::string reason;
            if (!Replay::Read_Replay_File(file, &replay, &reason)) {
                std::fprintf(stderr, "quarn_batch: no picture for map %d: %s\n", map->index,
                             reason.c_str());
            } else if (replay.build_id != Replay::Harness_Build_Id()) {
                std::fprintf(stderr, "quarn_batch: no picture for map %d: %s is of another build\n",
                             map->index, file.c_str());
            } else {
                traces.push_back(
                    Replay::Trace_Replay(Game_State::Contest_Data(), replay, Trace_Every));
                page_map.trace = &traces.back();
                page_map.replay_href = Link(file, path);
            }
        }
        report.maps.push_back(page_map);
    }
    if (own_scene) {
        Game_State::Unload_All_Plugins(Game_State::Contest_Data());
        Game_State::Remove_Terrain();
        Game_State::Tear_Down_Contest_Scene();
    }

    const std::string page = Replay::Html_Page(report);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot create";
        return false;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    if (std::fclose(file) != 0 || !written) {
        *error = path + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace Batch
