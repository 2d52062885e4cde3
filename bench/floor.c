/* The benchmarks' floor: the peer's visible work in raw Xlib. The pictures are kept on the
 * server as pixmaps and copied into place with XCopyArea; only the strip a move uncovers is
 * filled; one poll() loop waits for the X connection or the next timer's deadline. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Window coordinates include the kMenu strip. Picture positions, kGround among them, are measured
   from below it, so kMenu is added when drawing and subtracted from clicks. */
enum { kWidth = 285, kHeight = 444, kMenu = 19, kSide = 75, kGround = 325 };

/* y is the current position, top the one a picture returns to after reaching the ground or being
   clicked, step the pixels it falls per tick. */
struct picture {
    Pixmap pixmap;
    int x, y, top, step;
};

static Display* dpy;
static Window win;
static GC gc;
static unsigned long field, grey, black;
static XFontStruct* font;

static long long nowUs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

static unsigned long rgb(int r, int g, int b)
{
    /* X colour channels are 16 bits wide. Multiplying by 257 spreads 0..255 over the full range:
       255 becomes 65535, 52 becomes 13364. */
    XColor c = {.red = r * 257, .green = g * 257, .blue = b * 257, .flags = DoRed | DoGreen | DoBlue};
    XAllocColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
    return c.pixel;
}

/* A 24-bit Windows bitmap of 75 by 75, bottom-up rows padded to four bytes, into a pixmap. */
static Pixmap loadBitmap(const char* path)
{
    FILE* f = fopen(path, "rb");
    unsigned char header[54];
    if (!f || fread(header, 1, sizeof header, f) != sizeof header) {
        fprintf(stderr, "floor: cannot read %s\n", path);
        exit(1);
    }
    /* The header stores the pixel data's offset with its low byte first. */
    const int offset = header[10] | header[11] << 8 | header[12] << 16;
    /* Rounds a row up to a multiple of four: 75 * 3 = 225 bytes become 228. */
    const int stride = (kSide * 3 + 3) & ~3;
    unsigned char* rows = malloc((size_t)stride * kSide);
    fseek(f, offset, SEEK_SET);
    if (fread(rows, 1, (size_t)stride * kSide, f) != (size_t)stride * kSide) {
        fprintf(stderr, "floor: short %s\n", path);
        exit(1);
    }
    fclose(f);
    const int screen = DefaultScreen(dpy);
    /* The image takes over the malloc'd buffer, which XDestroyImage frees along with it. */
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, 0,
                                 malloc(4 * kSide * kSide), kSide, kSide, 32, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            /* The file's last row is the picture's top one: y = 0 reads row 74, at byte 74 * 228 =
               16872. Each pixel is stored blue, green, red. */
            const unsigned char* p = rows + (size_t)(kSide - 1 - y) * stride + 3 * x;
            XPutPixel(image, x, y, (unsigned long)p[2] << 16 | p[1] << 8 | p[0]);
        }
    free(rows);
    /* XCopyArea needs source and destination of equal depth, so the pixmap takes the depth the
       window inherits from the root. The window and the GC must exist before this is called. */
    Pixmap pixmap = XCreatePixmap(dpy, win, kSide, kSide, DefaultDepth(dpy, screen));
    XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, kSide, kSide);
    XDestroyImage(image);
    return pixmap;
}

static void drawPicture(const struct picture* p)
{
    XCopyArea(dpy, p->pixmap, win, gc, 0, 0, kSide, kSide, p->x, kMenu + p->y);
}

/* Moves a picture and fills what the move uncovered. */
static void place(struct picture* p, int y)
{
    const int old = p->y;
    p->y = y;
    /* The new picture is drawn before the old place is filled, so the picture isn't blanked first. */
    drawPicture(p);
    XSetForeground(dpy, gc, field);
    /* A fall from 0 to 8 uncovers only the 8 rows from the old y, which the new picture doesn't
       reach. A jump up, or one of 75 or more, fills the whole old square. */
    if (y > old && y - old < kSide)
        XFillRectangle(dpy, win, gc, p->x, kMenu + old, kSide, y - old);
    else if (y != old)
        XFillRectangle(dpy, win, gc, p->x, kMenu + old, kSide, kSide);
}

static void drawClock(int seconds)
{
    char text[16];
    snprintf(text, sizeof text, "%d", seconds);
    XSetForeground(dpy, gc, field);
    /* XDrawString paints only the glyphs' own pixels, so the previous number has to be erased
       first. */
    XFillRectangle(dpy, win, gc, 47, kMenu + 75, 30, 21);
    if (font) {
        XSetForeground(dpy, gc, black);
        XDrawString(dpy, win, gc, 49, kMenu + 90, text, (int)strlen(text));
    }
}

/* Repaints the whole window from the current state, backgrounds first because they would cover the
   pictures and the clock. */
static void drawAll(const struct picture* pictures, int seconds)
{
    XSetForeground(dpy, gc, grey);
    XFillRectangle(dpy, win, gc, 0, 0, kWidth, kMenu);
    if (font) {
        XSetForeground(dpy, gc, black);
        XDrawString(dpy, win, gc, 6, 14, "File", 4);
    }
    XSetForeground(dpy, gc, field);
    XFillRectangle(dpy, win, gc, 0, kMenu, kWidth, kHeight - kMenu);
    for (int i = 0; i < 2; ++i)
        drawPicture(&pictures[i]);
    drawClock(seconds);
}

int main(void)
{
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "floor: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    field = rgb(52, 126, 188);
    grey = rgb(240, 240, 240);
    black = BlackPixel(dpy, screen);
    win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 193, 109, kWidth, kHeight, 0, black, field);
    /* Equal minimum and maximum sizes ask the window manager to keep the window from being
       resized. */
    XSizeHints hints = {.flags = PPosition | PMinSize | PMaxSize,
                        .x = 193,
                        .y = 109,
                        .min_width = kWidth,
                        .max_width = kWidth,
                        .min_height = kHeight,
                        .max_height = kHeight};
    XSetWMNormalHints(dpy, win, &hints);
    XStoreName(dpy, win, "floor");
    /* Selected before the window is mapped, so that the first Expose arrives; it triggers the
       first drawing. */
    XSelectInput(dpy, win, ExposureMask | ButtonPressMask);
    /* A copy from a pixmap exposes nothing: no NoExpose event for each. */
    XGCValues values = {.graphics_exposures = False};
    gc = XCreateGC(dpy, win, GCGraphicsExposures, &values);
    font = XLoadQueryFont(dpy, "fixed");
    if (font)
        XSetFont(dpy, gc, font->fid);

    /* Both pictures start at y = 0 and use their negative top only from the first return on. */
    struct picture pictures[2] = {{loadBitmap(KRELLUM_RES "/asteroid.bmp"), 95, 0, -25, 8},
                                  {loadBitmap(KRELLUM_RES "/planet.bmp"), 195, 0, -10, 4}};
    XMapWindow(dpy, win);
    XFlush(dpy);

    /* The seconds, the asteroid, a timer that does nothing, the planet. */
    const int intervals[4] = {1000, 100, 100, 150};
    long long due[4];
    const long long start = nowUs();
    for (int i = 0; i < 4; ++i)
        due[i] = start + intervals[i] * 1000LL;
    int seconds = 0;
    struct pollfd fd = {.fd = ConnectionNumber(dpy), .events = POLLIN};
    for (;;) {
        /* Xlib may already hold events it has read from the socket, which poll() would not report,
           so the queue is emptied before sleeping. */
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            /* A count of 0 marks the last Expose of a series, so one full repaint serves them all. */
            if (e.type == Expose && e.xexpose.count == 0)
                drawAll(pictures, seconds);
            if (e.type == ButtonPress)
                for (int i = 0; i < 2; ++i) {
                    struct picture* p = &pictures[i];
                    const int x = e.xbutton.x, y = e.xbutton.y - kMenu;
                    if (x >= p->x && x < p->x + kSide && y >= p->y && y < p->y + kSide)
                        place(p, p->top);
                }
        }
        XFlush(dpy);
        long long next = due[0];
        for (int i = 1; i < 4; ++i)
            if (due[i] < next)
                next = due[i];
        /* Rounded up to the millisecond, so that the loop never wakes before a deadline. */
        const long long wait = next - nowUs();
        /* 1 us left becomes 1 ms, and a passed deadline gives 0, which doesn't block. Input is
           handled before any timer that is due. */
        if (poll(&fd, 1, wait > 0 ? (int)((wait + 999) / 1000) : 0) > 0)
            continue;
        const long long now = nowUs();
        for (int i = 0; i < 4; ++i) {
            if (now < due[i])
                continue;
            /* The next deadline counts from the last one, not from now, so small delays don't add
               up. If that has passed too, the missed ticks are dropped: with 100 ms, due at 1000
               and handled at 1030 gives 1100, but handled at 1250 gives 1350. */
            due[i] += intervals[i] * 1000LL;
            if (due[i] <= now)
                due[i] = now + intervals[i] * 1000LL;
            if (i == 0)
                drawClock(++seconds);
            else if (i == 1 || i == 3) {
                struct picture* p = &pictures[i == 1 ? 0 : 1];
                /* The ground test comes before the move: the asteroid at 320 would reach 328, past
                   325, so it goes to -25 instead. */
                place(p, p->y + p->step >= kGround ? p->top : p->y + p->step);
            }
        }
    }
}
