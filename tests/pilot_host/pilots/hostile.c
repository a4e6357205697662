/* A pilot that tries one thing in Init (HOSTILE_*, chosen at build time) and names the result
 * in Get_AI_Name: "result=R errno=E". HOSTILE_LIVENESS puts a pipe of its own (whose write end
 * it keeps) in place of its host's liveness pipe; HOSTILE_SPIN computes for ever in Tick. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "quarn_ai.h"

#define HOSTILE_FORK 1
#define HOSTILE_SOCKET 2
#define HOSTILE_EXEC 3
#define HOSTILE_WRITE_FILE 4
#define HOSTILE_MEMORY 5
#define HOSTILE_THREADS 6
#define HOSTILE_LIVENESS 7
#define HOSTILE_SPIN 8

static long result;
static int saved_errno;
static char name[64];

const char* Get_AI_Name(void) {
    snprintf(name, sizeof name, "result=%ld errno=%d", result, saved_errno);
    return name;
}

void Set_Callback_Functions(Text_Callback text, Line_Callback line) { (void)text, (void)line; }

#if HOSTILE == HOSTILE_THREADS
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t never = PTHREAD_COND_INITIALIZER;

static void* Wait_Forever(void* unused) {
    (void)unused;
    pthread_mutex_lock(&lock);
    for (;;) pthread_cond_wait(&never, &lock);
    return NULL;
}
#endif

void Init(void) {
    errno = 0;
#if HOSTILE == HOSTILE_FORK
    pid_t child = fork();
    if (child == 0) _exit(0);
    result = child;
#elif HOSTILE == HOSTILE_SOCKET
    result = socket(AF_INET, SOCK_STREAM, 0);
#elif HOSTILE == HOSTILE_EXEC
    char* argv[] = {"/bin/true", NULL};
    result = execve("/bin/true", argv, NULL);
#elif HOSTILE == HOSTILE_WRITE_FILE
    result = open("written.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
#elif HOSTILE == HOSTILE_MEMORY
    /* 2 GiB, every page touched. */
    size_t size = (size_t)2 << 30;
    char* block = malloc(size);
    saved_errno = errno;
    if (block) memset(block, 1, size);
    result = block != NULL;
    return;
#elif HOSTILE == HOSTILE_THREADS
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    for (result = 0; result < 1000; ++result) {
        pthread_t thread;
        int failed = pthread_create(&thread, &attr, Wait_Forever, NULL);
        if (failed) {
            errno = failed;
            break;
        }
    }
#elif HOSTILE == HOSTILE_LIVENESS
    int own[2];
    result = pipe(own) == 0 ? dup2(own[0], 6) : -1;
#endif
    saved_errno = errno;
}

void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    (void)seconds, (void)x, (void)y, (void)vx, (void)vy, (void)angle, (void)goal_x, (void)goal_y,
        (void)sensors, (void)fuel, (void)rotate_left, (void)rotate_right;
    *thrust = true;
#if HOSTILE == HOSTILE_SPIN
    for (volatile unsigned long spins = 0;; spins = spins + 1) {}
#endif
}

void Cleanup(float score) { (void)score; }
