/* stallfs: a FUSE file system that stops answering, as a dead network share or a FUSE server
 * gone quiet does, for the tests of what must never wait on one.
 *
 *     stallfs [--stalled | --stall-after BYTES] BACKING MOUNTPOINT
 *
 * Serves the files of the folder BACKING at MOUNTPOINT (reading only), in the foreground, and
 * prints "mounted" once the kernel has the mount. From SIGUSR1 on (with --stalled from the
 * start) it answers no request at all: every call that reaches the mount waits for good, and
 * only a fatal signal frees the caller. It prints "stalled" when the signal has come. With
 * --stall-after, it stops so by itself at the first read that would take a file past its first
 * BYTES bytes: that read is taken and never answered, and the server prints
 * "held PATH OFFSET SERVED" (the read's file as the mount names it, where the read starts, and
 * the bytes of all files it answered before it), then "stalled". So a reader of a longer file
 * stops mid-file, at a point its caller chose, however fast it reads. Nothing is cached by the
 * kernel, so every call reaches the server. Killing the server ends the mount's connection:
 * every waiting call then fails, and the mount can be taken away (umount -l). */
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* backing;
static volatile sig_atomic_t stalled;
static long long stallafter = -1; /* --stall-after's BYTES; -1 without it */
static long long served;          /* bytes answered by reads so far */

static void onstall(int sig) {
    (void)sig;
    stalled = 1;
    static const char said[] = "stalled\n";
    ssize_t n = write(STDOUT_FILENO, said, sizeof said - 1);
    (void)n;
}

/* Every request waits here once the server has stopped answering. */
static void answering(void) {
    while (stalled) pause();
}

static int real(const char* path, char* out) {
    if (snprintf(out, PATH_MAX, "%s%s", backing, path) >= PATH_MAX) return -ENAMETOOLONG;
    return 0;
}

static void* start(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = 1;
    puts("mounted");
    fflush(stdout);
    return NULL;
}

static int getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    answering();
    char p[PATH_MAX];
    int r = real(path, p);
    if (r) return r;
    return lstat(p, st) == 0 ? 0 : -errno;
}

static int readdir_(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                    enum fuse_readdir_flags flags) {
    (void)offset, (void)fi, (void)flags;
    answering();
    char p[PATH_MAX];
    int r = real(path, p);
    if (r) return r;
    DIR* d = opendir(p);
    if (!d) return -errno;
    for (struct dirent* e; (e = readdir(d));) fill(buf, e->d_name, NULL, 0, 0);
    closedir(d);
    return 0;
}

static int open_(const char* path, struct fuse_file_info* fi) {
    answering();
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    char p[PATH_MAX];
    int r = real(path, p);
    if (r) return r;
    int fd = open(p, O_RDONLY);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int read_(const char* path, char* buf, size_t n, off_t at, struct fuse_file_info* fi) {
    answering();
    ssize_t got = pread((int)fi->fh, buf, n, at);
    if (got < 0) return -errno;
    /* Judged by what the read would give, not by what it asks: a read at the end of a short
     * file asks for more than the file holds and goes past no mark. */
    if (stallafter >= 0 && (long long)at + got > stallafter) {
        printf("held %s %lld %lld\n", path, (long long)at, served);
        fflush(stdout);
        raise(SIGUSR1); /* from here on as after the signal, said the same way */
        answering();
    }
    served += got;
    return (int)got;
}

static int release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    answering();
    close((int)fi->fh);
    return 0;
}

static const struct fuse_operations operations = {
    .init = start,
    .getattr = getattr,
    .readdir = readdir_,
    .open = open_,
    .read = read_,
    .release = release,
};

int main(int argc, char** argv) {
    int at = 1;
    if (at < argc && strcmp(argv[at], "--stalled") == 0) {
        stalled = 1;
        ++at;
    } else if (at + 1 < argc && strcmp(argv[at], "--stall-after") == 0) {
        char* end;
        errno = 0;
        stallafter = strtoll(argv[at + 1], &end, 10);
        if (errno || end == argv[at + 1] || *end || stallafter < 0) {
            fprintf(stderr, "stallfs: --stall-after takes a number of bytes, not %s\n", argv[at + 1]);
            return 2;
        }
        at += 2;
    }
    if (argc - at != 2) {
        fprintf(stderr, "usage: stallfs [--stalled | --stall-after BYTES] BACKING MOUNTPOINT\n");
        return 2;
    }
    static char folder[PATH_MAX];
    if (!realpath(argv[at], folder)) {
        perror(argv[at]);
        return 2;
    }
    backing = folder;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onstall;
    sigaction(SIGUSR1, &sa, NULL);
    /* Foreground, one thread: a request that waits holds up all that follow it. */
    char* args[] = {argv[0], "-f", "-s", "-o", "fsname=stallfs,subtype=stallfs", argv[at + 1], NULL};
    return fuse_main(6, args, &operations, NULL);
}
