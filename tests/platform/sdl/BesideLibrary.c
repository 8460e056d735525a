/* A library that the program could find beside itself, as the test hook ("TestHook": the command
 * line becomes "--multiple options=failinit=1&hooked=1") and as the collation library ("hvCollate":
 * byte order reversed). Whatever name it is loaded under, its constructor leaves a file of that name
 * with ".ran" added in the folder $TS_LIBRARY_MARKERS: running any of its code is what a library
 * others could replace must never get to do. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

__attribute__((constructor)) static void LeaveMarker(void) {
    const char* folder = getenv("TS_LIBRARY_MARKERS");
    Dl_info self;
    if (!folder || !dladdr((void*)&LeaveMarker, &self) || !self.dli_fname) return;
    const char* slash = strrchr(self.dli_fname, '/');
    char path[4096];
    snprintf(path, sizeof path, "%s/%s.ran", folder, slash ? slash + 1 : self.dli_fname);
    FILE* marker = fopen(path, "w");
    if (marker) fclose(marker);
}

void TestHook(const char** commandLine) {
    static const char replaced[] = "--multiple options=failinit=1&hooked=1";
    *commandLine = replaced;
}

int hvCollate(const char* a, const char* b) {
    return strcmp(b, a);
}
