/*
 * Turns text into map seeds in two ways. Read_Map_Schedule fills a fixed-size schedule from a
 * file, drawing on the platform's random generator for random lines, and leaves at least one seed
 * even without a file. Parse_Seed_List splits a text at commas, has Parse_Seed read each number,
 * and hands its seeds over only when the whole list is accepted.
 */
#include "contest/map_schedule.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "platform/random.h"
#include "platform/runtime_numbers.h"
#include "platform/text_file.h"

namespace Game_State {

// "random" as a whole line asks for a random seed. The line may end in "\n", "\r", nothing
// (the last line), or "\r\n": a map list written with Windows line ends reads as it did where
// text mode turned them into "\n".
bool Is_Random_Line(const char* line) {
    return std::strcmp(line, "random\n") == 0 || std::strcmp(line, "random\r") == 0 ||
           std::strcmp(line, "random") == 0 || std::strcmp(line, "random\r\n") == 0;
}

void Read_Map_Schedule(const char* path, Map_Schedule* schedule) {
    Read_Map_Schedule(path, schedule, static_cast<std::uint32_t>(std::time(nullptr)), {});
}

void Read_Map_Schedule(const char* path, Map_Schedule* schedule, std::uint32_t random_seed,
                       const Map_Line_Observer& observer) {
    std::FILE* file = std::fopen(path, "r");
    // Seeded before the file is looked at, because the fallback below draws too. Number lines draw
    // nothing, so the random lines alone decide which draw each of them gets.
    Orvane::Platform::Random().Seed(random_seed);
    schedule->count = 0;
    schedule->current = 0;

    if (file) {
        char line[Orvane::Platform::Line_Buffer_Size];
        // The count is tested first, so a full schedule reads no further line and seeds is not
        // overrun.
        while (schedule->count < Max_Map_Seeds && Orvane::Platform::Read_Line(file, line)) {
            const bool random = Is_Random_Line(line);
            const std::int32_t seed =
                random ? Orvane::Platform::Random().Next() : Orvane::Platform::Atoi(line);
            schedule->seeds[schedule->count] = seed;
            ++schedule->count;
            if (observer) observer(line, random, seed);
        }
        std::fclose(file);
    }
    if (schedule->count == 0) {
        schedule->count = 1;
        schedule->seeds[0] = Orvane::Platform::Random().Next();
    }
}

bool Parse_Seed(const std::string& text, std::int32_t* seed) {
    if (text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '\n') return false;
    // strtoll sets errno on overflow but does not clear it, so an older error would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // *end refuses trailing text such as "12x"; the limits refuse 2147483648, which fits a long
    // long but not a seed.
    if (errno != 0 || *end != '\0' || parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max())
        return false;
    *seed = static_cast<std::int32_t>(parsed);
    return true;
}

bool Parse_Seed_List(const std::string& text, std::size_t limit, std::vector<std::int32_t>* seeds,
                     std::string* error) {
    if (text.empty()) {
        *error = "no seed given";
        return false;
    }
    std::vector<std::int32_t> found;
    // With <=, the text "1," yields a last empty item, which Parse_Seed refuses. Without a final
    // comma, start ends at size + 1 and the loop stops.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        // A range is "A-B": the separating '-' is the first one after the first character,
        // so both ends may be negative ("-10--5").
        const std::size_t dash = item.size() > 1 ? item.find('-', 1) : std::string::npos;
        std::int32_t first = 0;
        std::int32_t last = 0;
        if (dash == std::string::npos) {
            if (!Parse_Seed(item, &first)) {
                *error = "\"" + item + "\" is not a 32-bit seed";
                return false;
            }
            // A single seed becomes a range of one, so the checks below serve both forms.
            last = first;
        } else if (!Parse_Seed(item.substr(0, dash), &first) ||
                   !Parse_Seed(item.substr(dash + 1), &last)) {
            *error = "\"" + item + "\" is not a range of 32-bit seeds";
            return false;
        }
        if (last < first) {
            *error = "range \"" + item + "\" runs backwards";
            return false;
        }
        // Widened because last - first can exceed 32 bits, and checked before anything is stored:
        // with 20 seeds found, "1-5" makes 4 + 1 + 20 = 25 against the limit.
        if (static_cast<unsigned long long>(static_cast<long long>(last) - first) + 1 +
                found.size() >
            limit) {
            *error = "more than " + std::to_string(limit) + " maps";
            return false;
        }
        // A 32-bit counter would overflow when last is 2147483647.
        for (long long seed = first; seed <= last; ++seed)
            found.push_back(static_cast<std::int32_t>(seed));
    }
    seeds->insert(seeds->end(), found.begin(), found.end());
    return true;
}

}  // namespace Game_State
