// Checks shared by the headless and the windowed end-to-end tests: what a whole contest run
// must leave in results.txt, and how a run's end is described when it fails.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/report_reader.h"

namespace E2E {

// The exact report of a contest of three maps with no pilots whose map list reads 42,
// random, 42, with `random_seed` the seed the middle map was given.
std::string Empty_Contest_Report(int random_seed);

// Checks a report of a contest with no pilots and the map list 42, random, 42: the three
// sections and the empty running total, byte for byte (the middle seed is read back first).
void Expect_Empty_Contest_Report(const std::string& text);

// Every lander block: the score is the sum of its six printed terms.
void Expect_Scores_Are_Their_Terms(const Report& report);

// One running-total row per pilot of `ai_names`, in that order, each total the sum of that
// pilot's scores over the report's sections (skipped ones included).
void Expect_Running_Total_Sums(const Report& report, const std::vector<std::string>& ai_names);

// Every section holds one block per pilot, in the order of `file_names` with `ai_names`.
void Expect_Blocks_In_File_Name_Order(const Report& report,
                                      const std::vector<std::string>& file_names,
                                      const std::vector<std::string>& ai_names);

// What a failed run printed, for the failure message.
std::string Run_Output(const std::string& directory);

// True when the text holds a sanitizer's report (address, leak or undefined behaviour).
bool Has_Sanitizer_Report(const std::string& text);

}  // namespace E2E
