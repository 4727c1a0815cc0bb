/* Loaded into the installer by LD_PRELOAD for the interrupt tests: right after the first write
   into a file named sharedassets0.assets (the text, before the zero fill) it sends the process
   the signal named in RVK_INTERRUPT_SIGNAL, so the signal lands between the two writes every
   time. (RTLD_NEXT is a GNU extension: the build defines _GNU_SOURCE.) */
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "support/assetfd.h"

static int fired;

/* The C library's own names for these are reserved ones. */
/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name) */
ssize_t write(int fd, const void* data, size_t n) {
    static ssize_t (*real)(int, const void*, size_t);
    ssize_t done;
    if (!real) {
        /* ISO C has no cast from an object pointer to a function pointer; POSIX makes the bytes
           of dlsym's answer the function's address. */
        void* found = dlsym(RTLD_NEXT, "write");
        memcpy(&real, &found, sizeof real);
    }
    done = real(fd, data, n);
    if (!fired && done > 0 && isasset(fd)) {
        const char* sig = getenv("RVK_INTERRUPT_SIGNAL");
        fired = 1;
        if (sig) kill(getpid(), atoi(sig));
    }
    return done;
}
