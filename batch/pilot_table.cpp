/*
 * Turns the entries of the current directory into a table that says which are taken as pilots,
 * under which number, and why the others are not. Build_Pilot_Table first judges names, then hands
 * those that pass to a prober in one call, and last numbers the taken ones; Probe_All_Here is a
 * prober that does the work in the calling process. Hash_Taken_Pilots walks the finished taken
 * list, so it comes after a successful build, and Hashes has digests to give only after it. File
 * names are used relative to the working directory, which must stay the same from listing to
 * hashing.
 */
#include "batch/pilot_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "batch/digest.h"
#include "platform/directory.h"
#include "platform/shared_library.h"

namespace Batch {

namespace {

using Game_State::Plugin_Verdict;

using Game_State::Shown_Name;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What the table says of a candidate: taken, or passed over and why.
std::string Verdict_Text(const Pilot_Candidate& c) {
    if (c.taken) {
        std::string why = "taken: lander " + std::to_string(c.number) + ", " + Quoted(c.ai_name);
        if (!c.same_name_as.empty())
            why += " (the same AI name as " + Shown_Name(c.same_name_as) +
                   "; rows keep the file name)";
        return why;
    }
    // Tested before the verdict, because a failed probe leaves the verdict at Usable, as the name
    // check set it.
    if (c.probe_failed) return "passed over: " + Shown_Name(c.detail);
    switch (c.verdict) {
        case Plugin_Verdict::Not_Plugin_Name:
            return "passed over: the name does not end in \".so\" after at least one character";
        case Plugin_Verdict::Name_Too_Long:
            return "passed over: the name has 256 characters or more";
        case Plugin_Verdict::Not_Loadable:
            return "passed over: not a loadable library: " + Shown_Name(c.detail);
        case Plugin_Verdict::Missing_Export:
            return "passed over: no export " + Quoted(Shown_Name(c.detail));
        // A usable candidate that was neither taken nor failed in its probe was left out by
        // selection alone, hence the text after the switch.
        case Plugin_Verdict::Usable:
            break;
    }
    return "passed over: not named by --pilots";
}

}  // namespace

// Files, Names and Hashes all walk `taken` in order, so element i of each belongs to lander number
// i.
std::vector<std::string> Pilot_Table::Files() const {
    std::vector<std::string> files;
    for (std::size_t i : taken) files.push_back(candidates[i].file);
    return files;
}

std::vector<std::string> Pilot_Table::Names() const {
    std::vector<std::string> names;
    for (std::size_t i : taken) names.push_back(candidates[i].ai_name);
    return names;
}

std::vector<std::string> Pilot_Table::Hashes() const {
    std::vector<std::string> hashes;
    for (std::size_t i : taken) hashes.push_back(candidates[i].sha256);
    return hashes;
}

// An unusable library is still a successful probe: the reason travels in the verdict and detail,
// and the return value is true either way.
bool Probe_Here(const std::string& file, Probe_Result* result, std::string*) {
    Game_State::Lander_Entry entry;
    const Game_State::Plugin_Check check = Game_State::Open_Plugin(file, &entry);
    result->verdict = check.verdict;
    result->detail = check.detail;
    if (check.verdict == Plugin_Verdict::Usable) {
        char name[Game_State::Name_Capacity];
        Game_State::Read_AI_Name(entry, name);
        // Copied into the result before the library is freed below.
        result->ai_name = name;
        Orvane::Platform::Free_Library(entry.module);
    }
    return true;
}

// Gives one answer per file at the file's own index, the order Build_Pilot_Table relies on to
// match them up.
std::vector<Probe_Answer> Probe_All_Here(const std::vector<std::string>& files) {
    std::vector<Probe_Answer> answers(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        answers[i].opened = Probe_Here(files[i], &answers[i].result, &answers[i].failure);
    return answers;
}

bool Build_Pilot_Table(const std::vector<std::string>& wanted, const Pilot_Prober& probe,
                       Pilot_Table* table, std::string* error) {
    *table = Pilot_Table{};
    std::vector<std::string> names;
    Orvane::Platform::List_Directory(".", &names);
    std::vector<std::string> probed;  // the files named as pilots, all opened in one go
    for (const std::string& name : names) {
        Pilot_Candidate c;
        c.file = name;
        c.verdict = Game_State::Check_Plugin_Name(name);
        // Files that `wanted` leaves out are probed too, so the table can report their own defects
        // rather than just that they were not named.
        if (c.verdict == Plugin_Verdict::Usable) probed.push_back(name);
        c.selected =
            wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
        table->candidates.push_back(c);
    }
    const std::vector<Probe_Answer> answers = probe(probed);
    std::size_t next = 0;
    for (Pilot_Candidate& c : table->candidates) {
        // Answers carry no file name and are matched by order. With a.so, notes.txt and b.so, two
        // files are probed; notes.txt fails the verdict test and uses up no answer, so answers[1]
        // reaches b.so. The verdict must be tested before it is overwritten below.
        if (c.verdict == Plugin_Verdict::Usable && next < answers.size()) {
            const Probe_Answer& answer = answers[next++];
            if (answer.opened) {
                c.verdict = answer.result.verdict;
                c.detail = answer.result.detail;
                c.ai_name = answer.result.ai_name;
            } else {
                c.probe_failed = true;
                c.detail = answer.failure;
            }
        }
        c.taken = c.selected && !c.probe_failed && c.verdict == Plugin_Verdict::Usable;
    }

    // Runs before any numbering, so on false the candidates are filled in but `taken` is still
    // empty.
    for (const std::string& file : wanted) {
        const auto found = std::find_if(table->candidates.begin(), table->candidates.end(),
                                        [&](const Pilot_Candidate& c) { return c.file == file; });
        if (found == table->candidates.end()) {
            *error = "--pilots: " + Shown_Name(file) + " is not in the run directory";
            return false;
        }
        // A wanted file is always selected, so its text here begins "passed over: ". Only that
        // first ": " is cut at: "passed over: not a loadable library: x" becomes "not a loadable
        // library: x".
        if (!found->taken) {
            // The reason the table would give, after "passed over: ".
            const std::string why = Verdict_Text(*found);
            *error = "--pilots: " + Shown_Name(file) +
                     " is not a usable pilot: " + why.substr(why.find(": ") + 2);
            return false;
        }
    }

    // Numbers follow the directory listing, not the order of `wanted`. If candidates 1 and 3 are
    // taken, they get numbers 0 and 1, and `taken` holds {1, 3}.
    for (std::size_t i = 0; i < table->candidates.size(); ++i) {
        Pilot_Candidate& c = table->candidates[i];
        if (!c.taken) continue;
        c.number = static_cast<std::uint32_t>(table->taken.size());
        // Stops at the first match, so when three pilots share an AI name, the second and third
        // both point to the first.
        for (std::size_t earlier : table->taken) {
            if (table->candidates[earlier].ai_name == c.ai_name) {
                c.same_name_as = table->candidates[earlier].file;
                break;
            }
        }
        table->taken.push_back(i);
    }
    return true;
}

// Stops at the first file that cannot be hashed; pilots after it are left without a digest.
bool Hash_Taken_Pilots(Pilot_Table* table, std::string* error) {
    for (std::size_t i : table->taken) {
        Pilot_Candidate& c = table->candidates[i];
        if (!Sha256_File(c.file, &c.sha256, error)) return false;
    }
    return true;
}

void Print_Pilot_Table(std::FILE* out, const Pilot_Table& table, const std::string& directory) {
    std::size_t width = 4;
    for (const Pilot_Candidate& c : table.candidates) width = std::max(width, c.file.size());
    // The column is 4 to 40 wide. Padding never truncates, so a 60-character name prints whole and
    // only pushes its own reason to the right.
    width = std::min<std::size_t>(width, 40);
    std::fprintf(out, "Pilots in %s (%zu taken):\n", directory.c_str(), table.taken.size());
    // Entries that are plainly no library (the programs, the media folders, text files) are
    // counted, not listed; a name that only misses the suffix's case is listed with why.
    auto near_miss = [](const std::string& file) {
        if (file.size() < 3) return false;
        std::string end = file.substr(file.size() - 3);
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be as plain char.
        for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return end == ".so";
    };
    std::size_t others = 0;
    for (const Pilot_Candidate& c : table.candidates) {
        if (c.verdict == Plugin_Verdict::Not_Plugin_Name && !near_miss(c.file)) {
            ++others;
            continue;
        }
        const std::string why = Verdict_Text(c);
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), Shown_Name(c.file).c_str(),
                     why.c_str());
    }
    if (others > 0)
        std::fprintf(out,
                     "  and %zu other %s of the folder, not pilots (a pilot's name ends in "
                     "\".so\")\n",
                     others, others == 1 ? "entry" : "entries");
    std::fflush(out);
}

}  // namespace Batch
