/*
 * The floor of the window benchmark: one X window of the given size, handed to libvlc 3 as the
 * player's window hands it the Canvas's (libvlc_media_player_set_xwindow, the embedded window
 * provider alone, the xcb_x11 output), playing FILE with the player's start-up options.
 *
 *   window_floor WIDTH HEIGHT FILE [VOUT]
 *
 * Prints "play" when libvlc_media_player_play has returned, then plays FILE to its end. VOUT
 * names other video outputs than xcb_x11, for a comparison (gl: libvlc's own first choice).
 */
#include <vlc/vlc.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef union {
    int64_t integer;
    const char *string;
} VariableValue; /* libvlccore's vlc_value_t */

static void SetString(libvlc_media_player_t *player, const char *name, const char *value) {
    void *core = dlopen("libvlccore.so.9", RTLD_NOW | RTLD_NOLOAD);
    int (*set)(void *, const char *, int, VariableValue) =
        core != NULL
            ? (int (*)(void *, const char *, int, VariableValue))dlsym(core, "var_SetChecked")
            : NULL;
    if (set == NULL) {
        fprintf(stderr, "window_floor: no var_SetChecked in libvlccore\n");
        exit(1);
    }
    VariableValue v;
    v.string = value;
    set(player, name, 0x0040, v);
}

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: window_floor WIDTH HEIGHT FILE [VOUT]\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "window_floor: no display\n");
        return 1;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                        (unsigned)atoi(argv[1]), (unsigned)atoi(argv[2]), 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    /* The player window's options without a sound card (Engine.HEADLESS_OPTIONS less
     * Engine.NO_VIDEO_OPTIONS). */
    const char *options[] = {"--quiet", "--aout=dummy"};
    libvlc_instance_t *vlc = libvlc_new(sizeof options / sizeof *options, options);
    libvlc_media_player_t *player = libvlc_media_player_new(vlc);
    libvlc_media_t *media = libvlc_media_new_path(vlc, argv[3]);
    /* Probed first, as the adapter probes a file when it is added. */
    libvlc_media_parse_with_options(media, libvlc_media_parse_local, 5000);
    for (int waited = 0; libvlc_media_get_parsed_status(media) == 0 && waited < 5000; waited += 5)
        usleep(5000);
    libvlc_media_player_set_media(player, media);
    libvlc_media_release(media);
    libvlc_media_player_set_xwindow(player, (uint32_t)window);
    SetString(player, "window", "embed-xid");
    SetString(player, "vout", argc == 5 ? argv[4] : "xcb_x11");
    libvlc_video_set_key_input(player, 0);
    libvlc_video_set_mouse_input(player, 0);
    libvlc_media_player_play(player);
    printf("play\n");
    fflush(stdout);
    for (;;) {
        libvlc_state_t state = libvlc_media_player_get_state(player);
        if (state == libvlc_Ended || state == libvlc_Error) break;
        usleep(20000);
    }
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    libvlc_release(vlc);
    XCloseDisplay(display);
    return 0;
}
