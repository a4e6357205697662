/* A pilot whose decisions come from a trained neural policy: every Tick hands its 17
 * arguments to the policy (learned_policy.c) and flies with the three flags it gives.
 *
 * The policy is the file policy.qpol in the pilot's data folder, learned_pilot.data/ beside
 * learned_pilot.so (found through the library's own path; failing that, in the working
 * directory). Without a readable policy the pilot says why on stderr once per map and flies
 * with no flags. Train one with python/examples/train_pilot.py (docs/training-a-pilot.md). */
#define _GNU_SOURCE /* NOLINT(bugprone-reserved-identifier): dladdr is a GNU extension */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "learned_policy.h"
#include "quarn_ai.h"

static const char Data_Folder_Suffix[] = ".data/policy.qpol";
static const char Fallback_Path[] = "learned_pilot.data/policy.qpol";

static Quarn_Policy* policy;

const char* Get_AI_Name(void) { return "Learned"; }

void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    (void)text;
    (void)line;
}

/* NAME.data/policy.qpol for the library NAME.so this code is in; 0 when it cannot be told. */
static int Own_Policy_Path(char* path, size_t size) {
    Dl_info info;
    if (!dladdr((void*)&Get_AI_Name, &info) || !info.dli_fname) return 0;
    const size_t length = strlen(info.dli_fname);
    if (length < 3 || strcmp(info.dli_fname + length - 3, ".so") != 0) return 0;
    if (length - 3 + sizeof Data_Folder_Suffix > size) return 0;
    memcpy(path, info.dli_fname, length - 3);
    memcpy(path + length - 3, Data_Folder_Suffix, sizeof Data_Folder_Suffix);
    return 1;
}

void Init(void) {
    if (policy) return;
    char path[4096];
    char error[256] = "";
    if (Own_Policy_Path(path, sizeof path)) policy = Quarn_Policy_Load(path, error, sizeof error);
    if (!policy) policy = Quarn_Policy_Load(Fallback_Path, error, sizeof error);
    if (!policy) fprintf(stderr, "learned_pilot: no policy (%s): flying with no flags\n", error);
}

void Cleanup(float score) {
    (void)score;
    Quarn_Policy_Free(policy);
    policy = NULL;
}

void Tick(float seconds, float x, float y, float vx, float vy, float angle, float goal_x,
          float goal_y, float* sensors, float fuel, bool* thrust, bool* rotate_left,
          bool* rotate_right) {
    if (!policy) return;
    const float observation[QUARN_POLICY_INPUTS] = {
        seconds,    x,          y,          vx,         vy,         angle,
        goal_x,     goal_y,     sensors[0], sensors[1], sensors[2], sensors[3],
        sensors[4], sensors[5], sensors[6], sensors[7], fuel};
    const unsigned flags = Quarn_Policy_Decide(policy, observation);
    *thrust = (flags & QUARN_POLICY_THRUST) != 0;
    *rotate_left = (flags & QUARN_POLICY_ROTATE_LEFT) != 0;
    *rotate_right = (flags & QUARN_POLICY_ROTATE_RIGHT) != 0;
}
