/*
 * Prepares a scratch directory, runs a program as a child process and collects its output and the
 * way it ended. In Child_Process a positive pid_ stands for a child not yet reaped: Running polls
 * it with waitpid, Wait repeats that up to a deadline, and Record_End stores the outcome and
 * clears pid_. Output goes to files instead of pipes, so a child cannot block on a full pipe while
 * the parent only polls.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace E2E {

namespace fs = std::filesystem;

namespace {

// Leaving these out of the copy means a run has just the pilots it names, its own map list and no
// earlier report.
bool Is_Pilot_Or_Run_Output(const fs::path& path) {
    const std::string name = path.filename().string();
    return path.extension() == ".so" || name == "results.txt" || name == "map_list.txt";
}

// This process's environment with each "NAME=value" of `extra` replacing or adding NAME.
std::vector<std::string> Child_Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so an extra "PATH=x" replaces PATH but leaves an entry such as
        // "PATH_INFO=y" alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra) replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

bool Write_File(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

// Returns the directory, or "" with the reason in *error. A directory already there under `name`
// is deleted first, so two runs at the same time need different names.
std::string Make_Run_Directory(const std::string& name, const std::vector<std::string>& pilots,
                               const std::string& map_list, std::string* error) {
    const fs::path arena = QUARN_ARENA_DIR;
    const fs::path dir = fs::path(QUARN_E2E_SCRATCH_DIR) / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) {
        *error = "cannot make " + dir.string() + ": " + ec.message();
        return "";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(arena, ec)) {
        if (Is_Pilot_Or_Run_Output(entry.path())) continue;
        fs::copy(entry.path(), dir / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec) {
            *error = "cannot copy " + entry.path().string() + ": " + ec.message();
            return "";
        }
    }
    // If the directory cannot be opened, the loop body does not run and the error is still in
    // `ec`; a failed copy has already returned.
    if (ec) {
        *error = "cannot read the run directory " + arena.string() + ": " + ec.message();
        return "";
    }
    for (const std::string& pilot : pilots) {
        fs::copy_file(arena / pilot, dir / pilot, ec);
        if (ec) {
            *error = "cannot copy the pilot " + pilot + ": " + ec.message();
            return "";
        }
    }
    if (!Write_File(dir / "map_list.txt", map_list)) {
        *error = "cannot write map_list.txt";
        return "";
    }
    return dir.string();
}

const std::vector<std::string>& Shipped_Pilots() {
    // Kept in file-name order, because the tests compare this list with the report's blocks index
    // by index.
    static const std::vector<std::string> pilots = {"autopilot.so", "dropstone.so", "hoverfly.so"};
    return pilots;
}

// A missing file reads as empty text, which lets callers poll for a report before it has been
// written.
std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The steady clock is not moved by changes to the system time; only differences between two
// readings mean anything.
double Now_Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sleep_Seconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A test that leaves early on a failed assertion does not leave its child running.
Child_Process::~Child_Process() { Kill(); }

// Returns false when a child is still unreaped, `argv` is empty or fork fails. Trouble after fork
// shows up only later, as exit status 126 for the directory or files and 127 for exec. Once a
// child has ended, the object can be started again.
bool Child_Process::Start(const std::vector<std::string>& argv, const std::string& directory,
                          const std::string& stdout_path, const std::string& stderr_path,
                          const std::vector<std::string>& extra_environment) {
    if (pid_ > 0 || argv.empty()) return false;
    // Everything the child needs is made before fork: after it only chdir, open, dup2 and exec.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> environment = Child_Environment(extra_environment);
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    // As in a shell, a name without a slash is looked up in PATH. One such as "./quarn_lander" is
    // resolved after chdir, so inside `directory`.
    const bool search_path = argv[0].find('/') == std::string::npos;

    started_at_ = Now_Seconds();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be written twice.
        if (chdir(directory.c_str()) != 0) _exit(126);
        const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (search_path) {
            execvpe(args[0], args.data(), env.data());
        } else {
            execve(args[0], args.data(), env.data());
        }
        _exit(127);
    }
    pid_ = pid;
    ended_ = exited_ = false;
    status_ = -1;
    signal_ = 0;
    return true;
}

void Child_Process::Record_End(int wait_status) {
    ended_ = true;
    seconds_run_ = Now_Seconds() - started_at_;
    // Once reaped, the process number may be given to another process, so it must not be signalled
    // again.
    pid_ = -1;
    if (WIFEXITED(wait_status)) {
        exited_ = true;
        status_ = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        signal_ = WTERMSIG(wait_status);
    }
}

bool Child_Process::Running() {
    if (pid_ <= 0) return false;
    int wait_status = 0;
    // WNOHANG returns 0 while the child runs. The end is timed when a poll notices it, so the run
    // time includes the delay up to that poll.
    const pid_t r = waitpid(pid_, &wait_status, WNOHANG);
    if (r == pid_) {
        Record_End(wait_status);
        return false;
    }
    // The child was already reaped elsewhere and its status is lost, so Describe reports it as not
    // known.
    if (r < 0 && errno == ECHILD) {
        pid_ = -1;
        ended_ = true;
        return false;
    }
    return true;
}

// True also when no child was started. At the deadline the child is left running, and the caller
// decides whether to kill it.
bool Child_Process::Wait(double seconds) {
    const double until = Now_Seconds() + seconds;
    while (Running()) {
        if (Now_Seconds() >= until) return false;
        Sleep_Seconds(0.02);
    }
    return true;
}

bool Child_Process::Send_Signal(int signal) {
    if (pid_ <= 0 || !Running()) return false;
    return kill(pid_, signal) == 0;
}

void Child_Process::Kill() {
    if (pid_ <= 0) return;
    // SIGKILL cannot be caught, so the blocking waitpid below is not held up by a child that
    // ignores other signals. A child that had already ended keeps its real status.
    kill(pid_, SIGKILL);
    int wait_status = 0;
    if (waitpid(pid_, &wait_status, 0) == pid_) {
        Record_End(wait_status);
    } else {
        pid_ = -1;
    }
}

std::string Child_Process::Describe() const {
    if (pid_ > 0) return "still running";
    if (!ended_) return "not started";
    if (exited_) return "exit status " + std::to_string(status_);
    if (signal_ != 0) return "killed by signal " + std::to_string(signal_);
    return "ended (status not known)";
}

// Returns the exit status, or -1 when the command did not start, ran out of time or was ended by a
// signal.
int Run_Command(const std::vector<std::string>& argv, const std::string& directory, double seconds,
                std::string* output) {
    static int serial = 0;
    const fs::path out_path =
        fs::temp_directory_path() /
        ("quarn_e2e_command_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    Child_Process child;
    if (!child.Start(argv, directory, out_path.string(), "/dev/null")) return -1;
    const bool ended = child.Wait(seconds);
    // Killed before its output is read, so the command itself no longer writes to the file.
    if (!ended) child.Kill();
    if (output) *output = Read_File(out_path.string());
    std::error_code ec;
    fs::remove(out_path, ec);
    if (!ended || !child.Exited_Normally()) return -1;
    return child.Exit_Status();
}

Program_Output Run_To_End(const std::vector<std::string>& argv, const std::string& directory,
                          double limit_seconds) {
    Child_Process child;
    Program_Output run;
    // The child opens these paths after chdir, so `directory` has to be absolute: "runs/a" would
    // be looked up again inside runs/a.
    if (!child.Start(argv, directory, directory + "/stdout.txt", directory + "/stderr.txt"))
        return run;
    if (!child.Wait(limit_seconds)) {
        // The child's destructor kills it on this return.
        run.err = "still running after the time limit";
        return run;
    }
    run.status = child.Exited_Normally() ? child.Exit_Status() : -1;
    run.out = Read_File(directory + "/stdout.txt");
    run.err = Read_File(directory + "/stderr.txt");
    return run;
}

bool Have_Program(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::istringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::vector<std::string> Windowed_Program_Environment() {
#ifdef QUARN_E2E_KEEP_LOADED
    const char* preload = std::getenv("LD_PRELOAD");
    // Child_Environment replaces the whole variable, so the present value is carried over in
    // front: "a.so" becomes "a.so:" followed by the added library.
    return {std::string("LD_PRELOAD=") + (preload && *preload ? std::string(preload) + ":" : "") +
            QUARN_E2E_KEEP_LOADED};
#else
    return {};
#endif
}

}  // namespace E2E
