// Ending the program on SIGTERM and SIGINT.
//
// The first signal asks the main loop to stop after the frame in progress: the maps finished
// so far are already in the report (it is flushed per map), and the program exits with status
// 128 + the signal number, as a shell reports a process ended by that signal. A pilot whose
// call never returns must not keep the process alive: a second signal, or a first one that
// arrives while a pilot's call has been running for more than Pilot_Call_Grace_Seconds, ends
// the process at once with the same status.
#pragma once

namespace Orvane::Platform {

constexpr double Pilot_Call_Grace_Seconds = 2.0;

// Installs the handlers for SIGTERM and SIGINT (the program, at start-up).
void Install_Termination_Handlers();
// The signal that asked the program to end, 0 while none has.
int Termination_Signal();
// The exit status for a program ended by `signal`: 128 + signal.
int Termination_Status(int signal);
// Forgets a received signal and any pilot call in progress (tests).
void Reset_Termination();

// Marks a pilot's call in progress for as long as it lives (on the contest's thread).
class Pilot_Call_Scope {
public:
    Pilot_Call_Scope();
    ~Pilot_Call_Scope();
    Pilot_Call_Scope(const Pilot_Call_Scope&) = delete;
    Pilot_Call_Scope& operator=(const Pilot_Call_Scope&) = delete;
};

}  // namespace Orvane::Platform
