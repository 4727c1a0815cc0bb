/* For the libraries that tests load into the real program (LD_PRELOAD): whether a descriptor is
   open on a file named sharedassets0.assets, the game's asset file, as /proc/self/fd names it. */
#pragma once

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static inline int isasset(int fd) {
    char link[64], target[4096];
    ssize_t n;
    const char* name = "sharedassets0.assets";
    size_t len = strlen(name);
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    n = readlink(link, target, sizeof target - 1);
    if (n < (ssize_t)len) return 0;
    target[n] = '\0';
    return strcmp(target + n - len, name) == 0;
}
