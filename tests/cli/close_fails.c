/* Preloaded into dravonis-cli by a test (LD_PRELOAD): close() of a file
 * whose path holds CLOSEFAILS closes it and then reports EIO, as a network
 * file system does when the data never reached the disk. Every other close
 * is the system's own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

__attribute__((visibility("default"))) int close(int fd)
{
    static int (*system_close)(int);
    char link[64], path[4096];
    ssize_t n;
    int fails = 0, result;
    if (!system_close)
        system_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
        path[n] = 0;
        fails = strstr(path, "CLOSEFAILS") != NULL;
    }
    result = system_close(fd);
    if (fails && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
