// Running the real programs from a test: a scratch copy of the run directory for each case,
// a child process started there with its output in files, waited for with a time limit and
// killed (by its own id) if it outlives the test, and short helper commands (xdotool).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace E2E {

// Makes `<scratch root>/<name>` afresh as a copy of the run directory: the programs,
// config.txt and the media set, but no pilots, no map list and no report of earlier runs.
// Then copies in the pilots named (file names of the run directory, e.g. "autopilot.so")
// and writes `map_list` as map_list.txt. Returns the directory's path, or "" on failure
// (with the reason in *error).
std::string Make_Run_Directory(const std::string& name, const std::vector<std::string>& pilots,
                               const std::string& map_list, std::string* error);

// The shipped pilots in file-name order, as the harness loads them.
const std::vector<std::string>& Shipped_Pilots();

std::string Read_File(const std::string& path);  // "" when missing

// A program running in a directory of its own. The destructor kills a child that is still
// running (SIGKILL to its process id, never to a group) and reaps it.
class Child_Process {
public:
    Child_Process() = default;
    Child_Process(const Child_Process&) = delete;
    Child_Process& operator=(const Child_Process&) = delete;
    ~Child_Process();

    // Starts argv[0] (looked up in PATH when it holds no '/') in `directory`, with standard
    // output and error written to the two files (truncated) and the test's own environment,
    // where each "NAME=value" of `extra_environment` replaces or adds that variable.
    bool Start(const std::vector<std::string>& argv, const std::string& directory,
               const std::string& stdout_path, const std::string& stderr_path,
               const std::vector<std::string>& extra_environment = {});

    // Waits up to `seconds` for the child to end; true when it has ended.
    bool Wait(double seconds);
    bool Running();                // reaps the child if it has ended meanwhile
    void Kill();                   // SIGKILL and reap; nothing when not running
    bool Send_Signal(int signal);  // to the child's process id; false when not running

    bool Exited_Normally() const { return ended_ && exited_; }
    int Exit_Status() const { return status_; }
    double Seconds_Run() const { return seconds_run_; }  // from Start to the end seen
    std::string Describe() const;  // "exit status 0", "killed by signal 6", "still running"

private:
    void Record_End(int wait_status);

    pid_t pid_ = -1;
    bool ended_ = false;
    bool exited_ = false;
    int status_ = -1;
    int signal_ = 0;
    double started_at_ = 0;
    double seconds_run_ = 0;
};

// Runs a short command to its end (killed after `seconds`) in `directory`; its standard output
// goes to *output when given. Returns its exit status, or -1 when it could not run, ended by a
// signal or ran out of time.
int Run_Command(const std::vector<std::string>& argv, const std::string& directory, double seconds,
                std::string* output = nullptr);

// What a program run to its end printed, and how it ended.
struct Program_Output {
    int status = -1;  // exit status; -1 when it could not start, was killed or ran out of time
    std::string out;  // its standard output
    std::string err;  // its standard error, or why it has none
};

// Runs `argv` in `directory` to its end (at most `limit_seconds`), its output kept in
// stdout.txt and stderr.txt of that directory.
Program_Output Run_To_End(const std::vector<std::string>& argv, const std::string& directory,
                          double limit_seconds = 240.0);

// The environment additions of a windowed program under test. In sanitizer builds Mesa's
// software driver is preloaded: the driver keeps a few small allocations in its own globals and
// is unloaded when the program closes its display, after which the leak checker finds that
// memory without an owner and cannot even name the driver to suppress it. Kept loaded to the
// end, the memory stays reachable, and the program's own leaks are still reported.
std::vector<std::string> Windowed_Program_Environment();

// True when `program` is found in PATH.
bool Have_Program(const std::string& program);

double Now_Seconds();  // a monotonic clock
void Sleep_Seconds(double seconds);

}  // namespace E2E
