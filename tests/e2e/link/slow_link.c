/* Preloaded into the program by the end-to-end tests of a slow serial line: its standard
 * output tells what is still queued (TIOCOUTQ) as a serial line's driver does, where a
 * pseudo-terminal's says 0 whatever is left. The line sends KOVA_TEST_LINE_BPS bits a
 * second, ten to a byte: what the program wrote is queued, and drains at that speed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

static double queued;   /* bytes written and not yet sent */
static double sentAt;   /* when `queued` was last worked out, in seconds */
static double perSecond; /* bytes the line sends a second; 0 until read */

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* What is queued now, the line having sent since it was last worked out. */
static void Drain(void) {
  if (perSecond == 0) {
    const char* bps = getenv("KOVA_TEST_LINE_BPS");
    perSecond = bps != NULL && atoi(bps) > 0 ? atoi(bps) / 10.0 : 960.0;
  }
  const double now = Now();
  queued -= (now - sentAt) * perSecond;
  if (queued < 0) queued = 0;
  sentAt = now;
}

ssize_t write(int fd, const void* bytes, size_t length) {
  static ssize_t (*next)(int, const void*, size_t);
  if (next == NULL) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  const ssize_t n = next(fd, bytes, length);
  if (fd == STDOUT_FILENO && n > 0) {
    Drain();
    queued += (double)n;
  }
  return n;
}

int ioctl(int fd, unsigned long request, ...) {
  static int (*next)(int, unsigned long, ...);
  if (next == NULL) next = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (fd == STDOUT_FILENO && request == TIOCOUTQ) {
    Drain();
    *(int*)arg = (int)(queued + 0.5);
    return 0;
  }
  return next(fd, request, arg);
}
