/* slowread: the reads of large files at the speed of a slow disk (an SD card, a network drive),
 * for the benchmark and the end-to-end cases of the installer's wait for its check.
 *
 *     LD_PRELOAD=.../slowread.so RVK_SLOWREAD=BYTES_PER_SECOND program ...
 *
 * Every read(2) and pread(2) from a regular file of more than 64 MiB (the game's asset file; not
 * the program's own small files) takes as long as its bytes take at that speed: it sleeps for it
 * before it reads. Without RVK_SLOWREAD, or with 0, reads are as they are. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static double speed(void) {
    static double bytes = -1;
    if (bytes < 0) {
        const char* set = getenv("RVK_SLOWREAD");
        bytes = set ? strtod(set, NULL) : 0;
    }
    return bytes;
}

/* The C library's own function of that name. ISO C has no cast from an object pointer to a
 * function pointer; POSIX makes the bytes of dlsym's answer the function's address. */
static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

static void slow(int fd, size_t n) {
    const double bps = speed();
    struct stat st;
    if (bps <= 0 || n == 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < (64 << 20)) return;
    const double seconds = (double)n / bps;
    struct timespec t = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
    while (nanosleep(&t, &t) != 0) {}
}

/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name) */
ssize_t read(int fd, void* buf, size_t n) {
    static ssize_t (*real)(int, void*, size_t);
    if (!real) {
        void* found = next("read");
        memcpy(&real, &found, sizeof real);
    }
    slow(fd, n);
    return real(fd, buf, n);
}

/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name) */
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) {
        void* found = next("pread");
        memcpy(&real, &found, sizeof real);
    }
    slow(fd, n);
    return real(fd, buf, n, at);
}

/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name) */
ssize_t pread64(int fd, void* buf, size_t n, off_t at) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) {
        void* found = next("pread64");
        memcpy(&real, &found, sizeof real);
    }
    slow(fd, n);
    return real(fd, buf, n, at);
}
