/*
 * Measures a player that shows a video with a frame counter burnt into its top left corner (four
 * marker cells, white and black by turns, then 16 cells of the frame number, lowest bit first,
 * each cell 16x16 pixels): a separate X client that reads the screen, the same way whichever
 * program plays.
 *
 *   window_sampler SERVER_PID SKIP_S MEASURE_S COMMAND...
 *
 * Starts COMMAND, notes when it prints a line that starts with "play" or "Playing " (the play
 * call has returned), looks for the counter in the screen's top 16 rows (the first frame), then
 * reads the counter's row every 2 ms. From SKIP_S after the first frame, for MEASURE_S, it counts
 * the frames first seen and the processor time of COMMAND and of the X server (SERVER_PID).
 * Prints one line: first_frame_ms=... fps=... client_cpu=... server_cpu=... (processor seconds
 * per second of video), then ends COMMAND.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { Cell = 16, Markers = 4, Bits = 16, Cells = Markers + Bits };

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* utime + stime of a process, in seconds. */
static double ProcessorSeconds(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = fopen(path, "r");
    if (f == NULL) return -1;
    char line[4096];
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    char *p = strrchr(line, ')');
    unsigned long utime = 0, stime = 0;
    /* After ") ": state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
     */
    if (p == NULL ||
        sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

static int Bright(XImage *image, int x, int y) {
    unsigned long p = XGetPixel(image, x, y);
    int g = (int)(p >> 8 & 0xff);
    return g > 160 ? 1 : g < 80 ? 0 : -1;
}

/* A cell of the counter: white (1) or black (0) all over, else -1. */
static int CellAt(XImage *strip, int left, int top) {
    int v = Bright(strip, left + Cell / 2, top + Cell / 2);
    const int inset[2] = {2, Cell - 3};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            if (Bright(strip, left + inset[i], top + inset[j]) != v) return -1;
    return v;
}

/* The frame number of the counter whose cells start at `left` in the image's row `y`, or -1 when
 * a cell is neither white nor black. */
static long ReadCounter(XImage *image, int left, int y) {
    long n = 0;
    for (int k = 0; k < Bits; k++) {
        int b = Bright(image, left + Cell / 2 + (Markers + k) * Cell, y);
        if (b < 0) return -1;
        n |= (long)b << k;
    }
    return n;
}

/* The left edge of the newest counter in a strip of the top rows (every cell one colour all
 * over, the markers white and black by turns), or -1. The newest: the engine may draw its first
 * pictures elsewhere in the window before it places them, and what it leaves there stays on the
 * screen until the window repaints. */
static int FindCounter(XImage *strip) {
    int found = -1;
    long newest = -1;
    for (int x = 0; x + Cells * Cell <= strip->width; x++) {
        int k = 0;
        for (; k < Cells; k++) {
            int v = CellAt(strip, x + k * Cell, 0);
            if (v < 0 || (k < Markers && v != (k % 2 == 0))) break;
        }
        if (k < Cells) continue;
        long n = ReadCounter(strip, x, Cell / 2);
        if (n > newest) {
            newest = n;
            found = x;
        }
    }
    return found;
}

static int Locate(Display *display, Window root, int screenWidth) {
    XImage *strip = XGetImage(display, root, 0, 0, (unsigned)screenWidth, Cell, AllPlanes, ZPixmap);
    if (strip == NULL) return -1;
    int left = FindCounter(strip);
    XDestroyImage(strip);
    return left;
}

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: window_sampler SERVER_PID SKIP_S MEASURE_S COMMAND...\n");
        return 2;
    }
    pid_t server = (pid_t)atoi(argv[1]);
    double skip = atof(argv[2]);
    double measure = atof(argv[3]);
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "window_sampler: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    int screenWidth = DisplayWidth(display, DefaultScreen(display));
    /* No picture of an earlier run: a window mapped without a background of its own shows the
     * pixels that were there until it draws. The server closes an earlier run's windows a little
     * after its process has gone. */
    usleep(500000);
    XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, root);
    XSync(display, False);

    int out[2];
    if (pipe(out) != 0) return 1;
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    FILE *childOut = fdopen(out[0], "r");

    double start = Now();
    double played = 0, first = 0;
    int left = -1;
    char line[1024];
    while (left < 0) {
        if (Now() - start > 30) {
            fprintf(stderr, "window_sampler: no counter on the screen after 30 s\n");
            kill(child, SIGKILL);
            return 1;
        }
        while (played == 0 && fgets(line, sizeof line, childOut) != NULL) {
            if (strncmp(line, "play", 4) == 0 || strncmp(line, "Playing ", 8) == 0) played = Now();
        }
        clearerr(childOut);
        if (played == 0) {
            usleep(1000);
            continue;
        }
        left = Locate(display, root, screenWidth);
        if (left >= 0) first = Now();
    }

    enum { MaxFrames = 1 << Bits };
    static unsigned char seen[MaxFrames];
    int counted = 0;
    double clientStart = -1, serverStart = -1, clientEnd = -1, serverEnd = -1;
    double from = first + skip, to = from + measure;
    double lastNew = first;
    for (double now = Now(); now < to; now = Now()) {
        if (clientStart < 0 && now >= from) {
            clientStart = ProcessorSeconds(child);
            serverStart = ProcessorSeconds(server);
        }
        XImage *row = XGetImage(display, root, left, Cell / 2, Cells * Cell, 1, AllPlanes, ZPixmap);
        if (row != NULL) {
            long n = ReadCounter(row, 0, 0);
            if (n >= 0 && !seen[n]) {
                seen[n] = 1;
                lastNew = now;
                if (now >= from) counted++;
            }
            XDestroyImage(row);
        }
        // Nothing new for a while (even 10 frames a second would have shown one): the picture
        // has moved.
        if (now - lastNew > 0.15) {
            int moved = Locate(display, root, screenWidth);
            if (moved >= 0) left = moved;
            lastNew = now;
        }
        usleep(2000);
    }
    clientEnd = ProcessorSeconds(child);
    serverEnd = ProcessorSeconds(server);
    printf("first_frame_ms=%.1f fps=%.2f client_cpu=%.4f server_cpu=%.4f\n",
           (first - played) * 1000, counted / measure, (clientEnd - clientStart) / measure,
           (serverEnd - serverStart) / measure);
    kill(child, SIGTERM);
    int status;
    if (waitpid(child, &status, 0) < 0 && errno != ECHILD) return 1;
    XCloseDisplay(display);
    return 0;
}
