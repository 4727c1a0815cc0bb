/* A stand-in for a game that holds the asset file by a mapping alone, as a program may that maps
   a file and closes it: no descriptor of the file is left, only the kernel's record of the
   mapping. It maps the file named by its argument, closes the descriptor, says "mapped" on its
   standard output and keeps the mapping until its standard input ends. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv) {
    enum { length = 4096 };
    void* mapped;
    char c;
    int fd;
    if (argc != 2) {
        fputs("usage: rvk-mapholder FILE\n", stderr);
        return 2;
    }
    fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    mapped = mmap(NULL, length, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        perror("mmap");
        return 1;
    }
    if (close(fd) != 0) {
        perror("close");
        return 1;
    }
    if (puts("mapped") == EOF || fflush(stdout) != 0) return 1;
    for (;;) {
        const ssize_t n = read(0, &c, 1);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        break;
    }
    munmap(mapped, length);
    return 0;
}
