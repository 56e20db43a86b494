/* A stand-in for the skin library that records its calls, one line each, in the file that
   CHENGLAN_TEST_SKIN_TRACE names: "attach <path> <password length> <bytes of the file>" and "detach".
   The order of the calls cannot be seen on the real library, whose result is the same either way.
   Built WITHOUT_DETACH, it lacks the second entry point. */

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#define EXPORT __attribute__((visibility("default")))

static void Record(const char* line, const char* path, long long passwordLength, long long bytes) {
    const char* traceFile = getenv("CHENGLAN_TEST_SKIN_TRACE");
    FILE* trace = traceFile != NULL ? fopen(traceFile, "a") : NULL;
    if (trace == NULL) return;
    if (path != NULL) {
        fprintf(trace, "%s %s %lld %lld\n", line, path, passwordLength, bytes);
    } else {
        fprintf(trace, "%s\n", line);
    }
    fclose(trace);
}

EXPORT int SkinAttachEx(const char* skinFile, const char* password);
EXPORT int SkinAttachEx(const char* skinFile, const char* password) {
    struct stat info;
    const long long bytes = skinFile != NULL && stat(skinFile, &info) == 0 ? (long long)info.st_size : -1;
    long long passwordLength = -1;
    if (password != NULL) {
        passwordLength = 0;
        while (password[passwordLength] != '\0') ++passwordLength;
    }
    Record("attach", skinFile != NULL ? skinFile : "(null)", passwordLength, bytes);
    return 1;
}

#ifndef WITHOUT_DETACH
EXPORT int SkinDetach(void);
EXPORT int SkinDetach(void) {
    Record("detach", NULL, 0, 0);
    return 1;
}
#endif
