/*
 * Turns the options into the list of seeds a batch run flies. Seeds given by --seeds are taken as
 * they are; otherwise the list file goes through the program's own schedule reader, and an
 * observer sees the pieces as they are read and notes those that are not strict seeds. When the
 * file holds more than the schedule can, a second pass reads the rest and feeds the same observer,
 * so line numbers and notes run on. That pass must come after the first, because both draw from
 * one random generator.
 */
#include "batch/map_plan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "contest/contest.h"
#include "contest/map_schedule.h"
#include "platform/random.h"
#include "platform/runtime_numbers.h"
#include "platform/text_file.h"

namespace Batch {

namespace {

// The line's text for a message: without its line end, control bytes as \xNN.
std::string Shown(const char* line) {
    // Quotes and backslashes are escaped too, since the caller puts the text between quotes: a tab
    // shows as \x09 and a quote as \x22. Bytes from 0x80 up pass unchanged.
    std::string text;
    for (const char* c = line; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '\n' || (byte == '\r' && (c[1] == '\0' || c[1] == '\n'))) continue;
        if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text;
}

// Reads at most one piece more than asked, so a long file is not read to its end. A file that
// cannot be opened counts as having no more.
bool File_Has_More_Than(const char* path, int pieces) {
    std::FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char line[Orvane::Platform::Line_Buffer_Size];
    int read = 0;
    while (read <= pieces && Orvane::Platform::Read_Line(file, line)) ++read;
    std::fclose(file);
    return read > pieces;
}

}  // namespace

// The digits are summed in 64 bits and checked after each one, so a long row of digits stops early
// and cannot overflow.
bool Is_Strict_Seed_Line(const char* line) {
    const char* c = line;
    if (*c == '-' || *c == '+') ++c;
    const char* digits = c;
    long long value = 0;
    while (*c >= '0' && *c <= '9') {
        value = value * 10 + (*c - '0');
        if (value > 2147483648LL) return false;
        ++c;
    }
    if (c == digits) return false;
    // 2147483648 is in range only with a minus sign: "-2147483648" is the lowest 32-bit value,
    // while "2147483648" is one above the highest.
    if (value == 2147483648LL && line[0] != '-') return false;
    return std::strcmp(c, "") == 0 || std::strcmp(c, "\n") == 0 || std::strcmp(c, "\r") == 0 ||
           std::strcmp(c, "\r\n") == 0;
}

bool Plan_Maps(const Options& options, const std::string& run_list, std::uint32_t calendar_seed,
               Map_Plan* plan, std::string* error) {
    *plan = Map_Plan{};
    // Seeds from the command line need no file and no generator, so random_seed, has_random and
    // notes keep their defaults.
    if (options.map_source == Map_Source::Seeds) {
        plan->seeds = options.seeds;
        plan->source = "--seeds";
        return true;
    }

    const bool given = options.map_source == Map_Source::List_File;
    const std::string path = given ? options.maps_file : run_list;
    plan->source = path;
    std::FILE* probe = std::fopen(path.c_str(), "r");
    // Only a file named by --maps must exist. A missing run_list is no error; it is noted further
    // down.
    if (!probe && given) {
        *error = "--maps " + path + ": " + std::strerror(errno);
        return false;
    }
    if (probe) std::fclose(probe);

    plan->random_seed = options.random_seed_given ? options.random_seed : calendar_seed;
    Game_State::Map_Schedule schedule;
    // The observer's running state, kept outside it so that it lasts through both passes over the
    // file. A line of 300 characters arrives as two pieces under one line number, and the number
    // moves on when a piece ends in a newline.
    int line_number = 1;
    int piece = 1;
    int pieces = 0;
    std::vector<std::int32_t> beyond;  // the lines after the program's 256
    const Game_State::Map_Line_Observer observe = [&](const char* text, bool random,
                                                      std::int32_t seed) {
        ++pieces;
        plan->has_random = plan->has_random || random;
        const std::size_t length = std::strlen(text);
        const bool line_ends = length > 0 && text[length - 1] == '\n';
        if (!random && !Is_Strict_Seed_Line(text)) {
            std::string where = "line " + std::to_string(line_number);
            if (piece > 1 || !line_ends) {
                // fgets reads 255 characters at a time: each piece is a map of its own.
                where +=
                    " (piece " + std::to_string(piece) + " of a line longer than 255 characters)";
            }
            plan->notes.push_back(path + ": " + where + ": \"" + Shown(text) +
                                  "\" is neither a seed nor \"random\"; read as seed " +
                                  std::to_string(seed));
        }
        if (line_ends) {
            ++line_number;
            piece = 1;
        } else {
            ++piece;
        }
    };
    Game_State::Read_Map_Schedule(path.c_str(), &schedule, plan->random_seed, observe);
    if (schedule.count == Game_State::Max_Map_Seeds &&
        File_Has_More_Than(path.c_str(), Game_State::Max_Map_Seeds)) {
        // The program stops at 256 maps; a batch contest flies every line, read by the same
        // rules, its random lines drawing on from where the schedule's left the generator.
        if (std::FILE* file = std::fopen(path.c_str(), "r")) {
            char line[Orvane::Platform::Line_Buffer_Size];
            // Steps over the pieces the schedule already holds, counted in pieces as the schedule
            // counts them, so none is flown twice or lost.
            for (int skipped = 0;
                 skipped < Game_State::Max_Map_Seeds && Orvane::Platform::Read_Line(file, line);
                 ++skipped) {}
            while (Orvane::Platform::Read_Line(file, line)) {
                const bool random = Game_State::Is_Random_Line(line);
                const std::int32_t seed =
                    random ? Orvane::Platform::Random().Next() : Orvane::Platform::Atoi(line);
                beyond.push_back(seed);
                observe(line, random, seed);
            }
            std::fclose(file);
        }
    }

    if (!probe) {
        plan->has_random = true;
        plan->notes.push_back(
            path + ": no such file; one map with a random seed, as the program flies it");
    } else if (pieces == 0) {
        plan->has_random = true;
        plan->notes.push_back(path +
                              ": no line; one map with a random seed, as the program flies it");
    }
    // The schedule's seeds come first and the later lines follow, which keeps the order of the
    // file.
    plan->seeds.assign(schedule.seeds, schedule.seeds + schedule.count);
    plan->seeds.insert(plan->seeds.end(), beyond.begin(), beyond.end());

    // Just the first note is reported. The plan is already filled at this point, but the caller
    // gets false and must not fly it.
    if (options.strict && !plan->notes.empty()) {
        *error = plan->notes.front() + " (--strict)";
        return false;
    }
    return true;
}

}  // namespace Batch
