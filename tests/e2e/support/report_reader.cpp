/*
 * Checks a text report strictly, line by line, while turning it into a Report. Read_Report splits
 * the text and hands the lines to a Reader, whose methods share one cursor, at_, that moves only
 * past lines already accepted. The first mismatch goes through Fail, which writes the message, and
 * its false travels up through the callers unchanged. Masked_Update_Times and Blocks_By_File work
 * on the raw text instead and check no shape, so they serve for comparing reports as text.
 */
#include "support/report_reader.h"

#include <regex>

#include <cstdio>
#include <cstdlib>

namespace E2E {

namespace {

// Blocks_By_File spells this line out again with its line end, so a change of width has to be made
// in both places.
const std::string Separator(59, '-');

// The lines of a text that ends with a line end; false when the last line is unfinished.
bool Split_Lines(const std::string& text, std::vector<std::string>* lines) {
    std::size_t start = 0;
    // An empty text gives no lines and true, so it reads as a report without maps.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// A number printed with "%.2f" (and nothing else): parsed, and printed again to compare.
bool Read_Hundredths(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return false;
    char again[64];
    std::snprintf(again, sizeof again, "%.2f", *value);
    // Refuses other spellings of the same number: "12.5" parses, but prints again as "12.50".
    return text == again;
}

// The value in the brackets that close a line: "(12.34)", "(50)" or "(PENALTY>250.000ms -50)".
bool Bracketed_Value(const std::string& line, double* value) {
    if (line.empty() || line.back() != ')') return false;
    const std::size_t open = line.rfind('(');
    if (open == std::string::npos) return false;
    std::string inside = line.substr(open + 1, line.size() - open - 2);
    // Keeps what follows the last space: "PENALTY>250.000ms -50" becomes "-50". Without a space,
    // rfind's npos + 1 is 0, the text stays whole and the number check below refuses it.
    if (inside.rfind("PENALTY>", 0) == 0) inside = inside.substr(inside.rfind(' ') + 1);
    char* end = nullptr;
    *value = std::strtod(inside.c_str(), &end);
    return !inside.empty() && *end == '\0';
}

// Each reading method starts with at_ on the first line of its part and, on success, leaves it
// just after the last. The error pointer is written without a null check and must outlive the
// reader.
class Reader {
public:
    Reader(std::vector<std::string> lines, std::string* error)
        : lines_(std::move(lines)), error_(error) {}

    bool Read(Report* report) {
        while (!At_End()) {
            if (!Expect(Separator)) return false;
            if (!At_End() && Line() == "RUNNING TOTAL") {
                ++at_;
                if (!Read_Running_Total(report)) return false;
                if (!At_End()) return Fail("nothing after the running total");
                return true;
            }
            Map_Section map;
            if (!Read_Heading(&map)) return false;
            // A separator comes before each lander block and also closes the section, so it is
            // consumed first and the line after it decides which case this is.
            for (;;) {
                if (!Expect(Separator)) return false;
                if (!At_End() && Line().rfind("Lander:\t", 0) == 0) {
                    Lander_Block block;
                    if (!Read_Block(&block)) return false;
                    map.landers.push_back(block);
                    continue;
                }
                // The first of those three line ends finishes the separator itself, which leaves
                // two empty lines after splitting.
                if (!Expect("") || !Expect("")) return false;  // the closing line's "\n\n\n"
                break;
            }
            report->maps.push_back(map);
        }
        return true;
    }

private:
    bool At_End() const { return at_ >= lines_.size(); }
    const std::string& Line() const { return lines_[at_]; }

    bool Fail(const std::string& what) {
        *error_ = "line " + std::to_string(at_ + 1) + ": " + what +
                  (At_End() ? " (at the end)" : ", found \"" + Line() + "\"");
        return false;
    }

    bool Expect(const std::string& line) {
        if (At_End() || Line() != line) return Fail("expected \"" + line + "\"");
        ++at_;
        return true;
    }

    bool Read_Heading(Map_Section* map) {
        if (At_End()) return Fail("expected a map heading");
        int seed = 0;
        if (std::sscanf(Line().c_str(), "MAP: %d", &seed) != 1) return Fail("expected \"MAP: \"");
        // sscanf ignores what follows the number and accepts forms such as "007", so the heading
        // is rebuilt from the seed and compared whole.
        const std::string plain = "MAP: " + std::to_string(seed);
        if (Line() == plain) {
            map->skipped = false;
        } else if (Line() == plain + " (SKIPPED)") {
            map->skipped = true;
        } else {
            return Fail("expected \"" + plain + "\" with or without \" (SKIPPED)\"");
        }
        map->seed = seed;
        ++at_;
        return true;
    }

    bool Read_Block(Lander_Block* block) {
        // "Lander:\t<AI name> (<file name>)"
        const std::string& heading = Line();
        // The last " (" is taken, so an AI name may itself contain brackets.
        const std::size_t open = heading.rfind(" (");
        if (open == std::string::npos || heading.back() != ')') {
            return Fail("expected \"Lander:\\t<name> (<file>)\"");
        }
        // "Lander:\t" is 8 characters, and Read has already matched it. For "Lander:\tBob (b.so)",
        // open is 11, so the name has 3 characters and the file name 18 - 11 - 3 = 4.
        block->ai_name = heading.substr(8, open - 8);
        block->file_name = heading.substr(open + 2, heading.size() - open - 3);
        ++at_;
        if (!Expect("")) return false;
        while (!At_End() && !Line().empty()) {
            if (Line()[0] != '\t') return Fail("expected a line of the lander's block");
            double value = 0;
            // A line without a bracketed number is no error; it just adds no term.
            if (Bracketed_Value(Line(), &value)) block->terms.push_back(value);
            ++at_;
        }
        if (!Expect("")) return false;
        const std::string score_prefix = "Score:\t\t\t\t\t\t";
        if (At_End() || Line().rfind(score_prefix, 0) != 0 ||
            !Read_Hundredths(Line().substr(score_prefix.size()), &block->score)) {
            return Fail("expected \"Score:\" and six tabs before the score");
        }
        ++at_;
        return true;
    }

    bool Read_Running_Total(Report* report) {
        if (!Expect(Separator)) return false;
        report->has_running_total = true;
        while (!At_End() && Line() != Separator) {
            // "\t<AI name>\t\t\t\t<total>"
            const std::size_t gap = Line().rfind("\t\t\t\t");
            Total_Row row;
            // The gap tests must come before the substr calls: npos + 4 would wrap, and so would
            // gap - 1 at 0. In "\tBob\t\t\t\t12.00" the gap is 4, the name 3 characters and the
            // total starts at 8.
            if (Line().empty() || Line()[0] != '\t' || gap == std::string::npos || gap == 0 ||
                !Read_Hundredths(Line().substr(gap + 4), &row.total)) {
                return Fail("expected a running-total row");
            }
            row.ai_name = Line().substr(1, gap - 1);
            report->running_total.push_back(row);
            ++at_;
        }
        return Expect(Separator) && Expect("") && Expect("");
    }

    std::vector<std::string> lines_;
    std::string* error_;
    std::size_t at_ = 0;
};

}  // namespace

bool Read_Report(const std::string& text, Report* report, std::string* error) {
    *report = Report{};
    std::vector<std::string> lines;
    if (!Split_Lines(text, &lines)) {
        *error = "the last line has no line end";
        return false;
    }
    return Reader(std::move(lines), error).Read(report);
}

std::string Masked_Update_Times(const std::string& report) {
    static const std::regex time("Longest Update Time:\t[0-9.]+ms");
    return std::regex_replace(report, time, "Longest Update Time:\t#ms");
}

std::map<std::string, std::string> Blocks_By_File(const std::string& report) {
    std::map<std::string, std::string> blocks;
    const std::string separator = "-----------------------------------------------------------\n";
    std::size_t at = 0;
    int section = 0;
    while ((at = report.find(separator, at)) != std::string::npos) {
        at += separator.size();
        // Skipped maps count too, so section numbers follow the order of the headings.
        if (report.compare(at, 5, "MAP: ") == 0) ++section;
        if (report.compare(at, 8, "Lander:\t") != 0) continue;
        // With no further separator, end is npos and substr stops at the end of the text.
        const std::size_t end = report.find(separator, at);
        const std::string block = report.substr(at, end - at);
        const std::size_t open = block.find('(');
        const std::string file = block.substr(open + 1, block.find(')') - open - 1);
        blocks[std::to_string(section) + " " + file] = Masked_Update_Times(block);
    }
    return blocks;
}

}  // namespace E2E
