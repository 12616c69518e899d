// Loaded into the player by the hostile-server tests (LD_PRELOAD). It stands
// in for a power cut at one chosen file operation, so that a kill lands at an
// exact moment of the update without any hook in the player, and it reports
// the player's peak memory at a normal exit (the kernel's own high-water
// mark of this process image, which the forked test process does not inflate).
//
//   VELA_PROBE_KILL=<call>:<when>:<path suffix>
//       call is rename (matched on the new name) or unlink, when is before or
//       after; the first matching call ends the process with SIGKILL.
//   VELA_PROBE_PEAK_RSS=<file>
//       receives the "VmHWM:" line of /proc/self/status at exit.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int EndsWith(const char* s, const char* suffix) {
    size_t n = strlen(s), m = strlen(suffix);
    return n >= m && strcmp(s + n - m, suffix) == 0;
}

// 1 before, 2 after, 0 when `call` on `path` is not the chosen one.
static int KillPoint(const char* call, const char* path) {
    const char* spec = getenv("VELA_PROBE_KILL");
    if (!spec || !path) return 0;
    size_t callLen = strlen(call);
    if (strncmp(spec, call, callLen) != 0 || spec[callLen] != ':') return 0;
    const char* when = spec + callLen + 1;
    const char* suffix = strchr(when, ':');
    if (!suffix || !EndsWith(path, suffix + 1)) return 0;
    if (strncmp(when, "before:", 7) == 0) return 1;
    if (strncmp(when, "after:", 6) == 0) return 2;
    return 0;
}

static void Cut(void) {
    kill(getpid(), SIGKILL);
    for (;;) pause();
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    int point = KillPoint("rename", to);
    if (point == 1) Cut();
    int r = real(from, to);
    if (point == 2 && r == 0) Cut();
    return r;
}

int unlink(const char* path) {
    static int (*real)(const char*);
    if (!real) real = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
    int point = KillPoint("unlink", path);
    if (point == 1) Cut();
    int r = real(path);
    if (point == 2 && r == 0) Cut();
    return r;
}

__attribute__((destructor)) static void ReportPeakRss(void) {
    const char* out = getenv("VELA_PROBE_PEAK_RSS");
    if (!out) return;
    FILE* status = fopen("/proc/self/status", "r");
    if (!status) return;
    char line[256];
    FILE* f = NULL;
    while (fgets(line, sizeof line, status)) {
        if (strncmp(line, "VmHWM:", 6) != 0) continue;
        f = fopen(out, "w");
        if (f) {
            fputs(line, f);
            fclose(f);
        }
        break;
    }
    fclose(status);
}
