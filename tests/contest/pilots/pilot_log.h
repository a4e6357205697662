/* Test pilots log what the harness calls to "pilot_log.txt" in the working directory, one
 * line per call, each starting with the pilot's own file name (found with dladdr), so a test
 * can see every call even after the library has been unloaded. Built with _GNU_SOURCE (dladdr). */
#ifndef PILOT_LOG_H
#define PILOT_LOG_H

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

static const char* Pilot_File_Name(void) {
    static char name[512];
    Dl_info info;
    if (!name[0] && dladdr((void*)&Pilot_File_Name, &info) && info.dli_fname) {
        const char* base = strrchr(info.dli_fname, '/');
        snprintf(name, sizeof name, "%s", base ? base + 1 : info.dli_fname);
    }
    return name;
}

static void Pilot_Log(const char* format, ...) {
    FILE* log = fopen("pilot_log.txt", "a");
    if (!log) return;
    fprintf(log, "%s ", Pilot_File_Name());
    va_list args;
    va_start(args, format);
    vfprintf(log, format, args);
    va_end(args);
    fputc('\n', log);
    fclose(log);
}

#endif
