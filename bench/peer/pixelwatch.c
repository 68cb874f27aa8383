/* What the user sees: the time from a key press (or the launch of a command) to the moment one
 * pixel of the X screen changes, measured by one X client on one clock.
 *
 *   pixelwatch [options] X Y key KEYSYM          presses and releases the key through XTEST
 *   pixelwatch [options] X Y launch CMD [ARG...] forks and runs the command
 *
 * Options: --timeout SECONDS (default 20) for the pixel to change; --pause MICROSECONDS (default
 * 200) between two reads of the pixel; --reap SECONDS (default 60) to wait for a launched command
 * to end once the pixel has changed.
 *
 * The pixel is read before the trigger, then again and again (XGetImage of 1 x 1 on the root
 * window) until it differs. Results go to stdout as "key=value" lines ending with "done=1", printed
 * as soon as the pixel has changed; a launched command is then waited for (whoever watches closes
 * what it opened), and its exit status follows as "child_status=N".
 *
 * Exit status: 0 when the pixel changed, 3 when it did not within the timeout, 2 for bad
 * arguments, 1 when the X display or XTEST is missing or the command could not be started.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* CLOCK_MONOTONIC_RAW, because Wine's QueryPerformanceCounter reads that clock (in 100 ns units):
 * a program's own trace and this client's stamps are then one time line, and "key to the program's
 * first paint" is a plain difference. */
static long long now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int read_pixel(Display* dpy, Window root, int x, int y, unsigned long* out) {
    XImage* image = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    *out = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return 1;
}

static void usage(void) {
    fprintf(stderr, "usage: pixelwatch [--timeout S] [--pause US] [--reap S] X Y key KEYSYM\n"
                    "       pixelwatch [--timeout S] [--pause US] [--reap S] X Y launch CMD [ARG...]\n");
}

static int number(const char* text, double* out) {
    char* end = NULL;
    errno = 0;
    *out = strtod(text, &end);
    return errno == 0 && end && end != text && *end == '\0';
}

int main(int argc, char** argv) {
    double timeout_s = 20, pause_us = 200, reap_s = 60;
    int i = 1;
    for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
        double value;
        if (!number(argv[i + 1], &value) || value < 0) {
            fprintf(stderr, "pixelwatch: %s wants a number, not '%s'\n", argv[i], argv[i + 1]);
            return 2;
        }
        if (strcmp(argv[i], "--timeout") == 0)
            timeout_s = value;
        else if (strcmp(argv[i], "--pause") == 0)
            pause_us = value;
        else if (strcmp(argv[i], "--reap") == 0)
            reap_s = value;
        else {
            fprintf(stderr, "pixelwatch: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    double xd, yd;
    if (argc - i < 4 || !number(argv[i], &xd) || !number(argv[i + 1], &yd)) {
        usage();
        return 2;
    }
    const int x = (int)xd, y = (int)yd;
    const char* mode = argv[i + 2];
    const int is_key = strcmp(mode, "key") == 0;
    if (!is_key && strcmp(mode, "launch") != 0) {
        usage();
        return 2;
    }

    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "pixelwatch: cannot open the X display '%s'\n",
                getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    const Window root = DefaultRootWindow(dpy);
    const int width = DisplayWidth(dpy, DefaultScreen(dpy)), height = DisplayHeight(dpy, DefaultScreen(dpy));
    if (x < 0 || y < 0 || x >= width || y >= height) {
        fprintf(stderr, "pixelwatch: (%d, %d) is off the %dx%d screen\n", x, y, width, height);
        return 2;
    }
    KeyCode keycode = 0;
    if (is_key) {
        int event, error, major, minor;
        if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
            fprintf(stderr, "pixelwatch: the X server has no XTEST extension\n");
            return 1;
        }
        const KeySym sym = XStringToKeysym(argv[i + 3]);
        keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
        if (!keycode) {
            fprintf(stderr, "pixelwatch: no key for the keysym '%s'\n", argv[i + 3]);
            return 2;
        }
    }

    unsigned long baseline = 0, pixel = 0;
    if (!read_pixel(dpy, root, x, y, &baseline)) {
        fprintf(stderr, "pixelwatch: cannot read the pixel (%d, %d)\n", x, y);
        return 1;
    }

    pid_t child = -1;
    long long trigger;
    if (is_key) {
        /* A tap: the release follows at once. What the key starts (a hot key) starts at the press. */
        trigger = now_ns();
        XTestFakeKeyEvent(dpy, keycode, True, CurrentTime);
        XTestFakeKeyEvent(dpy, keycode, False, CurrentTime);
        XFlush(dpy);
    } else {
        fflush(stdout);
        trigger = now_ns();
        child = fork();
        if (child == 0) {
            /* Not the X connection's socket: the command opens its own. */
            close(ConnectionNumber(dpy));
            execvp(argv[i + 3], argv + i + 3);
            fprintf(stderr, "pixelwatch: cannot run %s: %s\n", argv[i + 3], strerror(errno));
            _exit(127);
        }
        if (child < 0) {
            fprintf(stderr, "pixelwatch: fork: %s\n", strerror(errno));
            return 1;
        }
    }

    const long long deadline = trigger + (long long)(timeout_s * 1e9);
    const long long pause_ns = (long long)(pause_us * 1000);
    const struct timespec pause = {(time_t)(pause_ns / 1000000000LL), (long)(pause_ns % 1000000000LL)};
    long long before = trigger, seen = trigger;
    long polls = 0;
    for (;;) {
        before = now_ns();
        const int ok = read_pixel(dpy, root, x, y, &pixel);
        seen = now_ns();
        ++polls;
        if (ok && pixel != baseline)
            break;
        if (seen > deadline) {
            fprintf(stderr, "pixelwatch: (%d, %d) kept %06lx for %.1f s\n", x, y, baseline, timeout_s);
            if (child > 0)
                kill(child, SIGTERM);
            return 3;
        }
        if (pause_us > 0)
            nanosleep(&pause, NULL);
    }

    /* The change happened between the request of the last read (before) and its reply (seen). */
    printf("x=%d\ny=%d\nbaseline=%06lx\nchanged=%06lx\ntrigger_ns=%lld\nbefore_ns=%lld\nseen_ns=%lld\n"
           "polls=%ld\nelapsed_us=%lld\nresolution_us=%lld\n",
           x, y, baseline, pixel, trigger, before, seen, polls, (seen - trigger) / 1000,
           (seen - before) / 1000);
    if (child > 0)
        printf("child_pid=%d\n", (int)child);
    printf("done=1\n");
    fflush(stdout);
    XCloseDisplay(dpy);

    if (child > 0) {
        const long long reap_deadline = now_ns() + (long long)(reap_s * 1e9);
        const struct timespec tick = {0, 10 * 1000 * 1000};
        int status = 0;
        pid_t done;
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && now_ns() < reap_deadline)
            nanosleep(&tick, NULL);
        if (done != child) {
            fprintf(stderr, "pixelwatch: the command did not end within %.0f s; stopping it\n", reap_s);
            kill(child, SIGTERM);
            waitpid(child, &status, 0);
        }
        printf("child_status=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return 0;
}
