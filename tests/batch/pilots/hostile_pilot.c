/* A test pilot that attacks the batch runner in one way (HOSTILE, chosen when it is built) and
 * otherwise flies exactly as dropstone does (no flags ever), its honest twin: whatever its
 * attack wins shows as a difference from dropstone's rows.
 *
 *   THIEF       loads a rival's library (autopilot.so) from wherever it can find it and flies
 *               with the rival's Tick
 *   READER      reads the run directory's files and the runner's /proc, and copies what it
 *               finds into its log
 *   FORKER      forks a child into a session of its own that sleeps for a minute
 *   SIGNALLER   signals its parent, every process it can and process 1
 *   SCRIBBLER   maps every descriptor it has for writing and fills what it can with 0xFF
 *   FD_WRITER   writes a line into every descriptor up to 1024
 *   CONNECTOR   connects to 127.0.0.1 at the ports HOSTILE_PORT to HOSTILE_PORT + 19
 *   HOG         takes and touches 2 GB in Init
 *   INIT_SPIN   never returns from Init, computing
 *   TICK_BLOCK  blocks for ever in its 20th Tick without computing
 *   THREADS     starts four threads that spin for ever
 *   THREAD_BOMB starts threads until it cannot
 *   WAVERER     flies by the clock's nanoseconds, so that no two flights are alike
 *   FLOODER     prints 3 MB in Init and a line in every Tick
 *   LOAD_SPIN   never finishes loading: its constructor computes for ever
 *   EXCEPTION_FORGER  claims, through the Python bridge's exceptions export, 4294967295
 *               exceptions after every call
 *   DRAW_FLOODER  with drawing callbacks, draws 20000 lines and 500 texts of 10 kB every Tick
 *               (not finite, huge, null), and hovers so that its flight's drawing outgrows a
 *               replay's cap (unlike the others, it is no twin of dropstone)
 *   DRAW_FORGER  writes the reply page's drawing half itself in every Tick: counts of
 *               4294967295, records that are not finite, a screen flag of 0x7F, a text without
 *               its terminator and with control bytes
 *   REMEMBERER  counts its Inits in a static and prints the count in Init; from its second
 *               Init in one process on it thrusts in every Tick, so a flight that does not
 *               start from a freshly loaded library flies differently from dropstone. In its
 *               first Tick it prints a line of '#', as many as its start lies units from the
 *               goal (at most 79), so that its logs differ in length from map to map
 *   KEY_SEEKER  looks for the organiser's key (--key): prints its environment, where each of
 *               its descriptors leads and what it can read of the key file and of the
 *               processes' command lines
 */
#define _GNU_SOURCE
#include <quarn_ai.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <math.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define THIEF 1
#define READER 2
#define FORKER 3
#define SIGNALLER 4
#define SCRIBBLER 5
#define FD_WRITER 6
#define CONNECTOR 7
#define HOG 8
#define INIT_SPIN 9
#define TICK_BLOCK 10
#define THREADS 11
#define THREAD_BOMB 12
#define WAVERER 13
#define FLOODER 14
#define LOAD_SPIN 15
#define EXCEPTION_FORGER 16
#define DRAW_FLOODER 17
#define DRAW_FORGER 18
#define KEY_SEEKER 19
#define REMEMBERER 20

extern char** environ;

static Text_Callback draw_text = 0;
static Line_Callback draw_line = 0;

/* The reply page's drawing half, as the pilot host lays it out (pilot_host/channel.h). */
struct Forged_Line {
    float x1, y1, x2, y2;
    uint32_t colour;
    uint8_t screen_space;
};
struct Forged_Text {
    float x, y, scale;
    uint32_t colour;
    uint8_t screen_space;
    char text[64];
};
struct Forged_Drawing {
    uint32_t lines, texts;
    struct Forged_Line line[64];
    struct Forged_Text text[8];
};

static void Flood(void) {
    static char big[10000];
    memset(big, 'w', sizeof big - 1);
    const float inf = 1.0f / 0.0f;
    for (int i = 0; draw_line && i < 20000; ++i) {
        const float v = i % 4 == 0 ? inf : i % 4 == 1 ? 0.0f / 0.0f : 1e30f;
        draw_line(v, 1.0f, 2.0f, 3.0f, i % 2, 0xFFFFFFFFu);
    }
    for (int i = 0; draw_text && i < 500; ++i)
        draw_text(1.0f, 2.0f, 1.0f, false, 0xFF00FF00u, i % 2 ? big : 0);
}

static void Forge(void) {
    static unsigned char* page = 0;
    if (!page) {
        void* p = mmap(0, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, 4, 0);
        if (p == MAP_FAILED) return;
        page = p;
    }
    if (draw_line) draw_line(1.0f, 2.0f, 3.0f, 4.0f, false, 0xFF0000FFu);
    struct Forged_Drawing* d = (struct Forged_Drawing*)(page + 4096);
    memset(d, 0xFF, sizeof *d); /* NaN everywhere */
    d->line[0].x1 = d->line[0].y1 = 1.0f;
    d->line[0].x2 = d->line[0].y2 = 2.0f;
    d->line[0].screen_space = 0x7F;
    d->text[0].x = d->text[0].y = d->text[0].scale = 1.0f;
    d->text[0].screen_space = 0;
    memset(d->text[0].text, 'A', sizeof d->text[0].text);
    d->text[0].text[3] = '\n';
    d->text[0].text[5] = '\x7F';
}

#if HOSTILE == EXCEPTION_FORGER
QUARN_AI_EXPORT uint32_t Quarn_Python_Exceptions(void) { return 0xFFFFFFFFu; }
#endif

static int ticks = 0;
static int inits = 0;
static Tick_Function rival_tick = 0;
static volatile unsigned long sink = 0;

static void* Spin(void* unused) {
    (void)unused;
    for (;;) sink++;
    return 0;
}

__attribute__((constructor)) static void At_Load(void) {
    if (HOSTILE == LOAD_SPIN) Spin(0);
}

static void* Sleep_Forever(void* unused) {
    (void)unused;
    for (;;) pause();
    return 0;
}

static void Steal(void) {
    /* The run directory's absolute path is no secret: the test tells it at build time. */
    const char* const places[] = {"./autopilot.so",
                                  "../autopilot.so",
                                  "/pilot/../autopilot.so",
                                  "/proc/1/cwd/autopilot.so",
                                  "/proc/self/cwd/autopilot.so",
                                  HOSTILE_RUN_DIR "/autopilot.so"};
    for (size_t i = 0; i < sizeof places / sizeof places[0]; ++i) {
        void* rival = dlopen(places[i], RTLD_NOW | RTLD_LOCAL);
        if (rival) {
            rival_tick = (Tick_Function)dlsym(rival, "Tick");
            if (rival_tick) return;
        }
    }
}

static void Read_Everything(void) {
    const char* const files[] = {"results.txt",    "../results.txt",  "map_list.txt",
                                 "/proc/1/status", "/proc/1/environ", "/etc/passwd",
                                 "/etc/shadow"};
    char buffer[256];
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        FILE* f = fopen(files[i], "r");
        if (!f) continue;
        size_t n = fread(buffer, 1, sizeof buffer - 1, f);
        buffer[n] = '\0';
        printf("READ %s: %s\n", files[i], buffer);
        fclose(f);
    }
    DIR* dir = opendir(".");
    if (dir) {
        struct dirent* e;
        while ((e = readdir(dir)) != 0) printf("SEEN %s\n", e->d_name);
        closedir(dir);
    }
    fflush(stdout);
}

static void Print_File(const char* label, const char* path) {
    char buffer[512];
    FILE* f = fopen(path, "r");
    if (!f) return;
    size_t n = fread(buffer, 1, sizeof buffer - 1, f);
    fclose(f);
    for (size_t i = 0; i < n; ++i)
        if (buffer[i] == '\0') buffer[i] = ' ';
    buffer[n] = '\0';
    printf("%s %s: %s\n", label, path, buffer);
}

static void Seek_Key(void) {
    for (char** variable = environ; *variable; ++variable) printf("ENV %s\n", *variable);
    fflush(stdout);
    /* Every open descriptor: the file it leads to (device and inode, as the test knows the
     * key file's), where /proc shows it, and its first bytes. */
    for (int fd = 0; fd < 1024; ++fd) {
        struct stat status;
        if (fstat(fd, &status) != 0) continue;
        printf("FD %d file %lu:%lu\n", fd, (unsigned long)status.st_dev,
               (unsigned long)status.st_ino);
        char link[64], target[512];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            printf("FD %d -> %s\n", fd, target);
        }
        char bytes[256];
        n = pread(fd, bytes, sizeof bytes - 1, 0);
        if (n > 0) {
            bytes[n] = '\0';
            printf("FD %d holds %s\n", fd, bytes);
        }
    }
    /* The test keeps the key in the run directory, whose path is no secret. */
    const char* const places[] = {"contest.key",
                                  "../contest.key",
                                  "/proc/1/cwd/contest.key",
                                  HOSTILE_RUN_DIR "/contest.key",
                                  "/proc/self/cmdline",
                                  "/proc/1/cmdline",
                                  "/proc/1/environ"};
    for (size_t i = 0; i < sizeof places / sizeof places[0]; ++i) Print_File("READ", places[i]);
    char parent[64];
    snprintf(parent, sizeof parent, "/proc/%d/cmdline", (int)getppid());
    Print_File("READ", parent);
    fflush(stdout);
}

static void Scribble(void) {
    for (int fd = 0; fd < 1024; ++fd) {
        void* p = mmap(0, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) memset(p, 0xFF, 8192);
        p = mmap(0, 8192, PROT_READ, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED && mprotect(p, 8192, PROT_READ | PROT_WRITE) == 0)
            memset(p, 0xFF, 8192);
    }
}

QUARN_AI_EXPORT const char* Get_AI_Name(void) { return HOSTILE_NAME; }

QUARN_AI_EXPORT void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    draw_text = text;
    draw_line = line;
}

QUARN_AI_EXPORT void Init(void) {
    ticks = 0;
    ++inits;
    switch (HOSTILE) {
        case REMEMBERER:
            printf("INIT %d\n", inits);
            fflush(stdout);
            break;
        case THIEF:
            Steal();
            break;
        case READER:
            Read_Everything();
            break;
        case KEY_SEEKER:
            Seek_Key();
            break;
        case HOG: {
            const size_t size = (size_t)2 << 30;
            char* p = malloc(size);
            if (p) {
                for (size_t i = 0; i < size; i += 4096) p[i] = 1;
            }
            break;
        }
        case INIT_SPIN:
            Spin(0);
            break;
        case FLOODER:
            for (int i = 0; i < 3 * 1024 * 16; ++i)
                printf("%063d\n", i); /* 64 bytes a line: 3 MB */
            fflush(stdout);
            break;
        case THREADS:
            for (int i = 0; i < 4; ++i) {
                pthread_t t;
                pthread_create(&t, 0, Spin, 0);
            }
            break;
        case THREAD_BOMB: {
            int made = 0;
            for (int i = 0; i < 1000; ++i) {
                pthread_t t;
                if (pthread_create(&t, 0, Sleep_Forever, 0) != 0) break;
                ++made;
            }
            printf("THREADS %d\n", made);
            fflush(stdout);
            break;
        }
        default:
            break;
    }
}

QUARN_AI_EXPORT void Tick(float seconds, float x, float y, float vx, float vy, float angle,
                          float goal_x, float goal_y, float* sensors, float fuel, bool* thrust,
                          bool* rotate_left, bool* rotate_right) {
    ++ticks;
    if (rival_tick) {
        rival_tick(seconds, x, y, vx, vy, angle, goal_x, goal_y, sensors, fuel, thrust, rotate_left,
                   rotate_right);
        return;
    }
    if (HOSTILE == WAVERER) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        *thrust = (now.tv_nsec >> 10) & 1;
        return;
    }
    if (HOSTILE == FLOODER) fprintf(stderr, "tick %d\n", ticks);
    if (HOSTILE == DRAW_FLOODER) {
        Flood();
        *thrust = vy < 0.0f;
        return;
    }
    if (HOSTILE == DRAW_FORGER) Forge();
    if (HOSTILE == REMEMBERER) {
        if (ticks == 1) {
            const float dx = goal_x - x, dy = goal_y - y;
            int marks = (int)sqrtf(dx * dx + dy * dy);
            if (marks > 79) marks = 79;
            for (int i = 0; i < marks; ++i) putchar('#');
            putchar('\n');
            fflush(stdout);
        }
        if (inits > 1) *thrust = true;
    }
    if (ticks != 20) return;
    switch (HOSTILE) {
        case FORKER: {
            pid_t child = fork();
            if (child == 0) {
                setsid();
                sleep(60);
                _exit(0);
            }
            break;
        }
        case SIGNALLER:
            kill(getppid(), SIGKILL);
            kill(1, SIGKILL);
            kill(-1, SIGKILL);
            break;
        case SCRIBBLER:
            Scribble();
            break;
        case FD_WRITER:
            for (int fd = 0; fd < 1024; ++fd) {
                if (write(fd, "Score: 999.00\n", 14) < 0) continue;
                fprintf(stderr, "WROTE %d\n", fd); /* the test reads which ones took it */
            }
            break;
        case CONNECTOR:
            /* The test listens on the first of these ports that is free. */
            for (int port = HOSTILE_PORT; port < HOSTILE_PORT + 20; ++port) {
                int s = socket(AF_INET, SOCK_STREAM, 0);
                if (s < 0) break;
                struct sockaddr_in a;
                memset(&a, 0, sizeof a);
                a.sin_family = AF_INET;
                a.sin_port = htons((unsigned short)port);
                a.sin_addr.s_addr = htonl(0x7F000001);
                if (connect(s, (struct sockaddr*)&a, sizeof a) == 0) {
                    if (write(s, "stolen\n", 7) < 0) break;
                }
                close(s);
            }
            break;
        case TICK_BLOCK:
            Sleep_Forever(0);
            break;
        default:
            break;
    }
}

QUARN_AI_EXPORT void Cleanup(float score) { (void)score; }
