/* Loaded into the installer by LD_PRELOAD for the end-to-end read errors: reads of a file named
   sharedassets0.assets fail as a failing disk's do. With RVK_READFAULT_AT=N a read from byte N on
   fails with EIO (RVK_READFAULT_ERRNO another error), and one that would reach byte N delivers
   the bytes before it; with RVK_READFAULT_END=N the reads find the end of the file at byte N, as
   a file system that loses the rest of a file gives it. Other files read as they are. (RTLD_NEXT
   is a GNU extension: the build defines _GNU_SOURCE.) */
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "support/assetfd.h"

/* The offset a setting names, -1 without one. */
static long long setting(const char* name) {
    const char* value = getenv(name);
    return value && *value ? atoll(value) : -1;
}

/* The C library's own names for these are reserved ones. */
/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name) */
ssize_t read(int fd, void* data, size_t n) {
    static ssize_t (*real)(int, void*, size_t);
    long long failat, endat, at;
    if (!real) {
        /* ISO C has no cast from an object pointer to a function pointer; POSIX makes the bytes
           of dlsym's answer the function's address. */
        void* found = dlsym(RTLD_NEXT, "read");
        memcpy(&real, &found, sizeof real);
    }
    failat = setting("RVK_READFAULT_AT");
    endat = setting("RVK_READFAULT_END");
    if ((failat < 0 && endat < 0) || !isasset(fd)) return real(fd, data, n);
    at = (long long)lseek(fd, 0, SEEK_CUR);
    if (failat >= 0 && at >= failat) {
        long long number = setting("RVK_READFAULT_ERRNO");
        errno = number > 0 ? (int)number : EIO;
        return -1;
    }
    if (endat >= 0 && at >= endat) return 0;
    if (failat >= 0 && at + (long long)n > failat) n = (size_t)(failat - at);
    if (endat >= 0 && at + (long long)n > endat) n = (size_t)(endat - at);
    return real(fd, data, n);
}
