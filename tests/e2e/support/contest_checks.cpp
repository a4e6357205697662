/*
 * Checks a contest's results.txt in two ways: byte for byte against a report built here, or block
 * by block on the Report that Read_Report has parsed. The numeric checks add up printed figures
 * again, so they leave room for the rounding of each figure. A failed ASSERT returns only from the
 * check it stands in, and the calling test carries on.
 */
#include "support/contest_checks.h"

#include <cmath>
#include <cstdio>

namespace E2E {

namespace {

const std::string Separator = std::string(59, '-') + "\n";
const std::string Closing = std::string(59, '-') + "\n\n\n";

// Each printed value is within half a hundredth of the value it stands for.
double Rounding_Allowance(std::size_t printed_values) {
    // A score printed with three terms makes four printed values and may be off by 0.02. The 1e-9
    // keeps floating-point noise from failing a difference that lies right on the limit.
    return 0.005 * static_cast<double>(printed_values) + 1e-9;
}

}  // namespace

std::string Empty_Contest_Report(int random_seed) {
    std::string text;
    for (const int seed : {42, random_seed, 42}) {
        text += Separator + "MAP: " + std::to_string(seed) + "\n" + Closing;
    }
    // Without pilots there are no rows between the heading's lower rule and the closing rule.
    text += Separator + "RUNNING TOTAL\n" + Separator + Closing;
    return text;
}

void Expect_Empty_Contest_Report(const std::string& text) {
    Report report;
    std::string error;
    ASSERT_TRUE(Read_Report(text, &report, &error)) << error << "\n" << text;
    ASSERT_EQ(report.maps.size(), 3u) << text;
    const int random_seed = report.maps[1].seed;
    // The runtime's generator gives 0..32767.
    EXPECT_GE(random_seed, 0);
    EXPECT_LE(random_seed, 32767);
    // Only the middle seed comes from the text under test, so both seeds of 42 and all the spacing
    // are still checked.
    EXPECT_EQ(text, Empty_Contest_Report(random_seed));
}

void Expect_Scores_Are_Their_Terms(const Report& report) {
    for (const Map_Section& map : report.maps) {
        for (const Lander_Block& block : map.landers) {
            SCOPED_TRACE("MAP: " + std::to_string(map.seed) + ", " + block.file_name);
            // Distance, time, collision; the update penalty, landing and fuel bonus when shown.
            EXPECT_GE(block.terms.size(), 3u);
            EXPECT_LE(block.terms.size(), 6u);
            double sum = 0;
            for (double term : block.terms) sum += term;
            EXPECT_NEAR(block.score, sum, Rounding_Allowance(block.terms.size() + 1));
        }
    }
}

void Expect_Running_Total_Sums(const Report& report, const std::vector<std::string>& ai_names) {
    ASSERT_TRUE(report.has_running_total);
    // The loop indexes the rows by pilot, so a difference in length has to return here.
    ASSERT_EQ(report.running_total.size(), ai_names.size());
    for (std::size_t i = 0; i < ai_names.size(); ++i) {
        const Total_Row& row = report.running_total[i];
        SCOPED_TRACE(ai_names[i]);
        EXPECT_EQ(row.ai_name, ai_names[i]);
        double sum = 0;
        std::size_t scores = 0;
        for (const Map_Section& map : report.maps) {
            for (const Lander_Block& block : map.landers) {
                // Scores are matched by name, not by position, so the names in a contest must
                // differ: two pilots sharing one would count twice per map.
                if (block.ai_name != row.ai_name) continue;
                sum += block.score;
                ++scores;
            }
        }
        EXPECT_EQ(scores, report.maps.size()) << "one score per map";
        EXPECT_NEAR(row.total, sum, Rounding_Allowance(scores + 1));
    }
}

// `ai_names` is read at the same index as `file_names` and must be at least as long.
void Expect_Blocks_In_File_Name_Order(const Report& report,
                                      const std::vector<std::string>& file_names,
                                      const std::vector<std::string>& ai_names) {
    for (const Map_Section& map : report.maps) {
        SCOPED_TRACE("MAP: " + std::to_string(map.seed));
        ASSERT_EQ(map.landers.size(), file_names.size());
        for (std::size_t i = 0; i < file_names.size(); ++i) {
            EXPECT_EQ(map.landers[i].file_name, file_names[i]);
            EXPECT_EQ(map.landers[i].ai_name, ai_names[i]);
        }
    }
}

// A file that cannot be opened shows as an empty part under its heading.
std::string Run_Output(const std::string& directory) {
    return "\n--- standard output ---\n" + Read_File(directory + "/stdout.txt") +
           "\n--- standard error ---\n" + Read_File(directory + "/stderr.txt") +
           "\n--- results.txt ---\n" + Read_File(directory + "/results.txt");
}

bool Has_Sanitizer_Report(const std::string& text) {
    return text.find("AddressSanitizer") != std::string::npos ||
           text.find("LeakSanitizer") != std::string::npos ||
           text.find("runtime error:") != std::string::npos;
}

}  // namespace E2E
