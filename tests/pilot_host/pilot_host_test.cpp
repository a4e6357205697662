// The pilot host, started by a fake referee in a scratch run directory (unsandboxed, and under
// bwrap as the batch runner starts it): its answers, its limits and its system-call filter.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "fake_referee.h"
#include "temp_dir.h"

namespace {

using Pilot_Host::Request;
using Pilot_Host_Test::Bwrap_Launch;
using Pilot_Host_Test::Fake_Referee;
using Pilot_Host_Test::Host_Launch;
using Pilot_Host_Test::Read_File;

const std::string Host = QUARN_PILOT_HOST;
const std::string Pilot_Dir = QUARN_HOST_PILOT_DIR;
const std::string Python_Dir = QUARN_PYTHON_PILOT_DIR;

std::string Text(const Pilot_Host::Reply_Page& reply) {
    return std::string(reply.text, strnlen(reply.text, sizeof reply.text));
}

class Pilot_Host_Test : public ::testing::Test {
protected:
    // Copies a file into the run directory under `as`; returns its name there.
    std::string Install(const std::string& from, const std::string& as) {
        std::filesystem::copy_file(from, dir.File(as));
        return as;
    }
    std::string Install_Pilot(const std::string& name) {
        return Install(Pilot_Dir + "/" + name + ".so", name + ".so");
    }

    Host_Launch Unsandboxed(const std::string& file, std::vector<std::string> options = {}) {
        Host_Launch launch;
        launch.argv = {Host};
        launch.argv.insert(launch.argv.end(), options.begin(), options.end());
        launch.argv.push_back(file);
        launch.run_dir = dir.Path();
        launch.pilot = dir.File(file);
        launch.log = dir.File("host.log");
        return launch;
    }

    // Started and ready (the test fails otherwise).
    std::unique_ptr<Fake_Referee> Start(const Host_Launch& launch) {
        auto referee = std::make_unique<Fake_Referee>(launch);
        EXPECT_TRUE(referee->Wait_Ready(20)) << Log();
        return referee;
    }

    void Expect_Load(Fake_Referee& referee, Pilot_Host::Load_Status status) {
        ASSERT_TRUE(referee.Call(Request::Load)) << Log();
        EXPECT_EQ(referee.reply().status, static_cast<std::uint32_t>(status))
            << Text(referee.reply());
    }

    std::string Log() const { return Read_File(dir.File("host.log")); }

    Temp_Dir dir;
};

TEST_F(Pilot_Host_Test, Load_Says_Whether_A_File_Is_A_Usable_Pilot) {
    struct Case {
        std::string file;
        Pilot_Host::Load_Status status;
        std::string text;  // a part of the reply's text
    };
    dir.Write("junk.so", "not a library at all\n");
    const Case cases[] = {
        {Install_Pilot("good"), Pilot_Host::Load_Status::Usable, ""},
        {Install_Pilot("missing_init"), Pilot_Host::Load_Status::Missing_Export, "Init"},
        {"junk.so", Pilot_Host::Load_Status::Not_Loadable, "junk.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto referee = Start(Unsandboxed(c.file));
        Expect_Load(*referee, c.status);
        EXPECT_NE(Text(referee->reply()).find(c.text), std::string::npos) << Text(referee->reply());
        if (c.text.empty()) {
            EXPECT_EQ(Text(referee->reply()), "");
        }
        ASSERT_TRUE(referee->Call(Request::Quit));
        EXPECT_EQ(referee->Wait_Exit(), 0);
    }
}

TEST_F(Pilot_Host_Test, Flies_A_Pilot_Through_Every_Call) {
    auto referee = Start(Unsandboxed(Install_Pilot("good")));
    Expect_Load(*referee, Pilot_Host::Load_Status::Usable);
    ASSERT_TRUE(referee->Call(Request::Focus));
    ASSERT_TRUE(referee->Call(Request::Init));
    ASSERT_TRUE(referee->Call(Request::Name));
    EXPECT_EQ(Text(referee->reply()), "Good Pilot");

    struct Case {
        float x, left_sensor, fuel;
        std::uint8_t thrust, rotate_left, rotate_right;
    };
    for (const Case& c : {Case{20, 60, 0.2f, 1, 1, 1}, Case{5, 10, 0.9f, 0, 0, 0},
                          Case{11, 0, 0.4f, 1, 0, 1}, Case{0, 51, 1, 0, 1, 0}}) {
        Pilot_Host::Tick_Arguments& tick = referee->request().tick;
        tick.x = c.x;
        tick.sensors[3] = c.left_sensor;
        tick.fuel = c.fuel;
        ASSERT_TRUE(referee->Call(Request::Tick));
        EXPECT_EQ(referee->reply().thrust, c.thrust) << c.x;
        EXPECT_EQ(referee->reply().rotate_left, c.rotate_left) << c.x;
        EXPECT_EQ(referee->reply().rotate_right, c.rotate_right) << c.x;
        EXPECT_EQ(tick.sensors[0], 0.0f);  // the pilot wrote its own copy only
    }
    ASSERT_TRUE(referee->Call(Request::Unfocus));
    referee->request().score = 12.5f;
    ASSERT_TRUE(referee->Call(Request::Cleanup));
    EXPECT_EQ(referee->Wait_Exit(), 0);
    EXPECT_EQ(Log(), "init\ncleanup 12.5\n");
    EXPECT_EQ(referee->reply().forbidden_syscall.load(), 0u);
}

// After Record_Drawing, what a Tick draws is in the reply page's drawing half, up to its
// capacity, and only that Tick's; drawing outside a Tick is not kept.
TEST_F(Pilot_Host_Test, Record_Drawing_Keeps_Each_Ticks_Drawing_Up_To_The_Capacity) {
    auto referee = Start(Unsandboxed(Install_Pilot("good")));
    Expect_Load(*referee, Pilot_Host::Load_Status::Usable);
    const auto& drawing = *reinterpret_cast<const Pilot_Host::Drawing_Page*>(
        reinterpret_cast<const char*>(&referee->reply()) + Pilot_Host::Drawing_Offset);
    ASSERT_TRUE(referee->Call(Request::Record_Drawing));
    EXPECT_EQ(drawing.lines, 0u) << "drawn in Set_Callback_Functions, outside a Tick";
    EXPECT_EQ(drawing.texts, 0u);
    ASSERT_TRUE(referee->Call(Request::Init));
    for (const auto& [goal_x, lines] : {std::pair<float, std::uint32_t>{3, 3}, {200, 64}, {0, 0}}) {
        referee->request().tick.goal_x = goal_x;
        referee->request().tick.x = 7.5f;
        ASSERT_TRUE(referee->Call(Request::Tick));
        EXPECT_EQ(drawing.lines, lines) << goal_x;
        EXPECT_EQ(drawing.texts, goal_x > 0 ? 1u : 0u) << goal_x;
        if (lines == 0) continue;
        EXPECT_EQ(drawing.line[lines - 1].x1, static_cast<float>(lines - 1));
        EXPECT_EQ(drawing.line[0].colour, 0xff00ff00u);
        EXPECT_EQ(drawing.text[0].x, 7.5f);
        EXPECT_STREQ(drawing.text[0].text, "drawing");
    }
    referee->request().score = 1.0f;
    ASSERT_TRUE(referee->Call(Request::Cleanup));
    EXPECT_EQ(referee->Wait_Exit(), 0);
}

TEST_F(Pilot_Host_Test, A_Refused_System_Call_Ends_The_Host_With_Sigsys_And_Its_Number) {
    struct Case {
        std::string pilot;
        long call;
        std::string name;
    };
    // fork() is the C library's clone without CLONE_THREAD.
    for (const Case& c : {Case{"fork", SYS_clone, "clone"}, Case{"socket", SYS_socket, "socket"},
                          Case{"exec", SYS_execve, "execve"}}) {
        SCOPED_TRACE(c.pilot);
        auto referee = Start(Unsandboxed(Install_Pilot(c.pilot)));
        Expect_Load(*referee, Pilot_Host::Load_Status::Usable);
        EXPECT_FALSE(referee->Call(Request::Init));
        const int status = referee->Wait_Exit();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << status;
        EXPECT_EQ(referee->reply().forbidden_syscall.load(),
                  static_cast<std::uint32_t>(c.call + 1));
        EXPECT_EQ(Log(), "quarn_pilot_host: forbidden system call " + c.name + " (" +
                             std::to_string(c.call) + ")\n");
    }
}

// What a pilot tries that fails without ending the host: its Init's result, as it names it.
TEST_F(Pilot_Host_Test, Writing_A_File_And_Taking_2_GiB_Fail_And_The_Host_Goes_On) {
    struct Case {
        std::string pilot;
        std::string name;
    };
    for (const Case& c : {Case{"write_file", "result=-1 errno=" + std::to_string(EROFS)},
                          Case{"memory", "result=0 errno=" + std::to_string(ENOMEM)}}) {
        SCOPED_TRACE(c.pilot);
        auto referee = Start(Unsandboxed(Install_Pilot(c.pilot)));
        Expect_Load(*referee, Pilot_Host::Load_Status::Usable);
        ASSERT_TRUE(referee->Call(Request::Init)) << Log();
        ASSERT_TRUE(referee->Call(Request::Name));
        EXPECT_EQ(Text(referee->reply()), c.name);
        ASSERT_TRUE(referee->Call(Request::Quit));
        EXPECT_EQ(referee->Wait_Exit(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("written.txt")));
}

TEST_F(Pilot_Host_Test, A_Pilot_Gets_A_Few_Threads_But_Not_1000) {
    // RLIMIT_NPROC counts every process of the user and binds nobody as root: the host runs as
    // a uid of its own here, which needs root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the host as a uid of its own";
    chmod(dir.Path().c_str(), 0755);
    Host_Launch launch = Unsandboxed(Install_Pilot("threads"), {"--threads", "16"});
    launch.uid = 54329;
    auto referee = Start(launch);
    Expect_Load(*referee, Pilot_Host::Load_Status::Usable);
    ASSERT_TRUE(referee->Call(Request::Init)) << Log();
    ASSERT_TRUE(referee->Call(Request::Name));
    const std::string name = Text(referee->reply());
    int created = -1;
    int error = 0;
    ASSERT_EQ(std::sscanf(name.c_str(), "result=%d errno=%d", &created, &error), 2) << name;
    EXPECT_GE(created, 4);
    EXPECT_LT(created, 16);
    EXPECT_EQ(error, EAGAIN);
    ASSERT_TRUE(referee->Call(Request::Quit));
    EXPECT_EQ(referee->Wait_Exit(), 0);
}

TEST_F(Pilot_Host_Test, Each_Start_Up_Failure_Has_Its_Exit_Status) {
    const std::string file = Install_Pilot("good");
    struct Case {
        std::string what;
        Host_Launch launch;
        int status;
    };
    Host_Launch no_request = Unsandboxed(file);
    no_request.no_request = true;
    Host_Launch writable = Unsandboxed(file);
    writable.writable_request = true;
    Host_Launch bad_magic = Unsandboxed(file);
    bad_magic.bad_magic = true;
    Host_Launch folder = Unsandboxed(file);
    folder.argv.back() = "../good.so";
    Host_Launch option = Unsandboxed(file, {"--memory-mb", "lots"});
    Host_Launch no_liveness = Unsandboxed(file);
    no_liveness.no_liveness = true;
    for (const Case& c : {Case{"no request page", no_request, Pilot_Host::Exit_Descriptors},
                          Case{"a writable request page", writable, Pilot_Host::Exit_Descriptors},
                          Case{"a wrong magic", bad_magic, Pilot_Host::Exit_Channel},
                          Case{"a folder in the name", folder, Pilot_Host::Exit_Usage},
                          Case{"a bad option", option, Pilot_Host::Exit_Usage},
                          Case{"no liveness pipe", no_liveness, Pilot_Host::Exit_Descriptors}}) {
        SCOPED_TRACE(c.what);
        Fake_Referee referee(c.launch);
        const int status = referee.Wait_Exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        EXPECT_EQ(referee.reply().ready.load(), 0u);
        const std::string log = Log();
        EXPECT_EQ(log.rfind("quarn_pilot_host: ", 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }

    auto referee = Start(Unsandboxed(file));
    EXPECT_FALSE(referee->Call(Request::Tick));  // before a Load
    const int status = referee->Wait_Exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Pilot_Host::Exit_Bad_Request);
}

TEST_F(Pilot_Host_Test, The_Host_Dies_With_Its_Referee) {
    // The test adopts the orphaned host, so that it can wait for it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string file = Install_Pilot("good");
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t referee_pid = fork();
    if (referee_pid == 0) {
        // The short-lived referee: starts the host, says its pid, waits until it is ready.
        Fake_Referee* referee = new Fake_Referee(Unsandboxed(file));
        const pid_t host = referee->pid();
        const bool ready = referee->Wait_Ready(20);
        if (write(pipe_fds[1], &host, sizeof host) != sizeof host) _exit(2);
        _exit(ready ? 0 : 1);  // the host is not killed here: it must go by itself
    }
    close(pipe_fds[1]);
    pid_t host = -1;
    ASSERT_EQ(read(pipe_fds[0], &host, sizeof host), static_cast<ssize_t>(sizeof host));
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(referee_pid, &status, 0), referee_pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Log();
    ASSERT_EQ(waitpid(host, &status, 0), host);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

bool Bwrap_Works(bool ordinary_user);

// A host ends once its referee lets go of the liveness pipe, killed by the signal it asked for
// (also while its pilot computes in a call) or at its next wait: unsandboxed, and under bwrap,
// whose process stays its parent so that only the pipe tells. A pilot that puts a pipe of its
// own in that descriptor's place cannot keep its host alive: the host sees the swap when it
// next waits.
TEST_F(Pilot_Host_Test, A_Host_Ends_Once_Its_Liveness_Pipe_Ends) {
    chmod(dir.Path().c_str(), 0755);
    struct Case {
        std::string what;
        Host_Launch launch;
        int status;            // the wait status expected
        bool in_call = false;  // the pipe ends while a Tick computes
    };
    const int killed = SIGKILL;                           // as waitpid shows a SIGKILL
    const int orphaned = Pilot_Host::Exit_Orphaned << 8;  // as waitpid shows that exit
    // Under this bwrap launch the host is its namespace's init, which no signal from inside the
    // namespace kills: it sees the pipe ended at its next wait.
    std::vector<Case> cases = {
        {"unsandboxed", Unsandboxed(Install_Pilot("good")), killed},
        {"a pilot's own pipe", Unsandboxed(Install_Pilot("liveness")), orphaned},
        {"computing in a call", Unsandboxed(Install_Pilot("spin")), killed, true}};
    if (geteuid() == 0 && Bwrap_Works(false))
        cases.push_back(
            {"under bwrap", Bwrap_Launch(Host, dir.Path(), "good.so", false, false), orphaned});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto referee = Start(c.launch);
        Expect_Load(*referee, Pilot_Host::Load_Status::Usable);
        ASSERT_TRUE(referee->Call(Request::Init)) << Log();
        if (c.in_call) {
            EXPECT_FALSE(referee->Call(Request::Tick, 0.2));  // still computing
        }
        const auto closed = std::chrono::steady_clock::now();
        referee->Close_Liveness();
        EXPECT_EQ(referee->Wait_Exit(10), c.status) << Log();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count(),
                  2.0);
    }
}

// A host whose referee is gone while its pilot computes in a call is ended by its own CPU limit
// (--cpu-seconds), after about that much CPU time.
TEST_F(Pilot_Host_Test, A_Host_Computing_Past_Its_Cpu_Seconds_Is_Ended_By_Sigxcpu) {
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    auto referee = Start(Unsandboxed(Install_Pilot("spin"), {"--cpu-seconds", "1"}));
    Expect_Load(*referee, Pilot_Host::Load_Status::Usable);
    ASSERT_TRUE(referee->Call(Request::Init)) << Log();
    EXPECT_FALSE(referee->Call(Request::Tick, 30));
    const int status = referee->Wait_Exit(30);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) << status;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const double cpu = static_cast<double>(after.ru_utime.tv_sec - before.ru_utime.tv_sec +
                                           after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                       static_cast<double>(after.ru_utime.tv_usec - before.ru_utime.tv_usec +
                                           after.ru_stime.tv_usec - before.ru_stime.tv_usec) *
                           1e-6;
    EXPECT_GE(cpu, 0.9);
    EXPECT_LT(cpu, 2.5);
}

// The bridge's interpreter starts, imports its library and flies its template under the
// filter.
void Fly_Python_Template(Fake_Referee& referee, const std::string& log_path) {
    ASSERT_TRUE(referee.Call(Request::Load)) << Read_File(log_path);
    ASSERT_EQ(referee.reply().status, 0u) << Text(referee.reply());
    ASSERT_TRUE(referee.Call(Request::Focus)) << Read_File(log_path);
    ASSERT_TRUE(referee.Call(Request::Init)) << Read_File(log_path);
    for (int i = 0; i < 3; ++i) {
        referee.request().tick.y = 300;
        referee.request().tick.vy = -5;
        referee.request().tick.fuel = 1;
        for (float& s : referee.request().tick.sensors) s = 100;
        ASSERT_TRUE(referee.Call(Request::Tick)) << Read_File(log_path);
    }
    ASSERT_TRUE(referee.Call(Request::Name));
    EXPECT_EQ(Text(referee.reply()), "Python Template");
    ASSERT_TRUE(referee.Call(Request::Cleanup)) << Read_File(log_path);
    EXPECT_EQ(referee.Wait_Exit(), 0) << Read_File(log_path);
    EXPECT_EQ(referee.reply().forbidden_syscall.load(), 0u) << Read_File(log_path);
}

TEST_F(Pilot_Host_Test, A_Python_Pilot_Flies_Under_The_Filter) {
    const std::string file = Install(Python_Dir + "/python_pilot.so", "python_pilot.so");
    Install(Python_Dir + "/python_pilot.py", "python_pilot.py");
    auto referee = Start(Unsandboxed(file));
    Fly_Python_Template(*referee, dir.File("host.log"));
}

TEST_F(Pilot_Host_Test, A_Python_Pilot_Imports_Numpy_Under_The_Filter_And_Limits) {
    if (access("/usr/lib/python3/dist-packages/numpy", R_OK) != 0)
        GTEST_SKIP() << "the system's Python has no numpy (package python3-numpy)";
    const std::string file = Install(Python_Dir + "/python_pilot.so", "numeric.so");
    dir.Write("numeric.py",
              "import numpy as np\n"
              "def Get_AI_Name():\n"
              "    return 'numpy ' + str(int(np.linalg.norm(np.array([3.0, 4.0]))))\n"
              "def Tick(seconds, x, y, vx, vy, angle, goal_x, goal_y, sensors, fuel):\n"
              "    a = np.array(sensors, dtype=np.float64)\n"
              "    m = np.outer(a, a) @ np.ones(8)\n"
              "    return bool(a.min() < 50), bool(m[0] > 0), False\n");
    // No environment at all, as bwrap --clearenv leaves it.
    auto referee = Start(Unsandboxed(file));
    ASSERT_TRUE(referee->Call(Request::Load)) << Log();
    ASSERT_TRUE(referee->Call(Request::Init)) << Log();
    referee->request().tick.sensors[2] = 10;
    ASSERT_TRUE(referee->Call(Request::Tick)) << Log();
    EXPECT_EQ(referee->reply().thrust, 1) << Log();
    ASSERT_TRUE(referee->Call(Request::Name)) << Log();
    EXPECT_EQ(Text(referee->reply()), "numpy 5") << Log();
    ASSERT_TRUE(referee->Call(Request::Cleanup)) << Log();
    EXPECT_EQ(referee->Wait_Exit(), 0) << Log();
    EXPECT_EQ(referee->reply().forbidden_syscall.load(), 0u) << Log();
}

bool Bwrap_Works(bool ordinary_user) {
    if (access("/usr/bin/bwrap", X_OK) != 0) return false;
    const std::string probe =
        std::string(ordinary_user ? "/usr/bin/setpriv --reuid 54321 --regid 54321 "
                                    "--clear-groups "
                                  : "") +
        "/usr/bin/bwrap --unshare-all --unshare-user --ro-bind /usr /usr --symlink usr/lib /lib "
        "--symlink usr/lib64 /lib64 /usr/bin/true >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

TEST_F(Pilot_Host_Test, Flies_Under_Bwrap_As_Root_And_As_An_Ordinary_User) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root (to be root, and to become uid 54321)";
    // bwrap resolves a bound descriptor's path again as the user it runs as: the folder must
    // let uid 54321 through.
    chmod(dir.Path().c_str(), 0755);
    Install_Pilot("good");
    Install(Python_Dir + "/python_pilot.so", "python_pilot.so");
    Install(Python_Dir + "/python_pilot.py", "python_pilot.py");
    for (const bool ordinary_user : {false, true}) {
        SCOPED_TRACE(ordinary_user ? "uid 54321" : "root");
        if (!Bwrap_Works(ordinary_user)) {
            ADD_FAILURE() << "bwrap cannot make its namespaces here";
            continue;
        }
        {
            auto referee = Start(Bwrap_Launch(Host, dir.Path(), "good.so", false, ordinary_user));
            Expect_Load(*referee, Pilot_Host::Load_Status::Usable);
            ASSERT_TRUE(referee->Call(Request::Init)) << Log();
            referee->request().tick.x = 20;
            ASSERT_TRUE(referee->Call(Request::Tick));
            EXPECT_EQ(referee->reply().thrust, 1);
            ASSERT_TRUE(referee->Call(Request::Cleanup));
            EXPECT_EQ(referee->Wait_Exit(), 0);
            EXPECT_EQ(Log(), "init\ncleanup 0.0\n");
        }
        auto referee =
            Start(Bwrap_Launch(Host, dir.Path(), "python_pilot.so", true, ordinary_user));
        Fly_Python_Template(*referee, dir.File("host.log"));
    }
}

}  // namespace
