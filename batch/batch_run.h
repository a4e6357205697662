// A whole batch run from its options: the run directory, the map plan, the pilot table, the
// contest set up on the null back ends, the flights (in-process or in worker processes), the
// outputs and the summary. Returns the process's exit status.
#pragma once

#include "batch/batch_options.h"
#include "batch/hosted_pilot.h"
#include "batch/pilot_sandbox.h"
#include "media/renderer.h"
#include "platform/backends.h"

namespace Batch {

constexpr int Status_Done = 0;
constexpr int Status_Failed = 1;     // the runner could not do its work (files, processes)
constexpr int Status_Bad_Usage = 2;  // bad arguments, including a map list refused by --strict

int Run_Contest(const Options& options);

// How the pilots of a run fly: in this process, or each in a pilot host (sandboxed unless
// --unsandboxed), with the call limits of the options.
struct Way_Of_Flying {
    bool in_process = false;
    Sandbox_Settings sandbox;
    Call_Limits limits;
};
// Fills `way` from the options and checks that hosts can start as asked: false with the
// refused layer in *error (a sandbox the machine refuses is never silently dropped).
bool Choose_Way(const Options& options, const std::string& run_directory, Way_Of_Flying* way,
                std::string* error);

// What a contest needs without a window: the null back ends (installed as the process's
// services, their graphics device keeping no pixels: nothing is drawn), a renderer started on
// them, the font loaded. The caller keeps it alive for the run.
struct Headless_Devices {
    Orvane::Platform::Backends backends;
    Orvane::Renderer renderer;
};
void Start_Headless_Devices(Headless_Devices* devices);

// `path` made absolute against `base` (unless it already is).
std::string Absolute_Path(const std::string& base, const std::string& path);

}  // namespace Batch
