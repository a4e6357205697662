// Reading results.txt back into its parts, checking its shape on the way: separator lines,
// map headings, lander blocks, closing lines and the running total, in the order the harness
// writes them. Numbers are read as printed (two decimals), so sums of them are compared with
// a tolerance of half a hundredth per printed value.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace E2E {

struct Lander_Block {
    std::string ai_name;
    std::string file_name;
    std::vector<double> terms;  // the bracketed values of the block's lines, in order
    double score = 0;
};

struct Map_Section {
    int seed = 0;
    bool skipped = false;
    std::vector<Lander_Block> landers;
};

struct Total_Row {
    std::string ai_name;
    double total = 0;
};

struct Report {
    std::vector<Map_Section> maps;
    bool has_running_total = false;  // the report ends with the running-total section
    std::vector<Total_Row> running_total;
};

// Reads the whole text of a report. False, with the line number and what was expected in
// *error, at the first line that does not fit; a text that stops after a complete map
// section (no running total) is a valid report.
bool Read_Report(const std::string& text, Report* report, std::string* error);

// The report with every measured update time ("Longest Update Time:\t12.345ms") masked.
std::string Masked_Update_Times(const std::string& report);

// Each lander's block of every section, keyed "<section number> <file name>" (sections from
// 1), update times masked.
std::map<std::string, std::string> Blocks_By_File(const std::string& report);

}  // namespace E2E
