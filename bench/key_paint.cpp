// Key to paint, read from the screen: sends a key through the X server (XTest, as a
// keyboard would) and watches a rectangle of the screen until its pixels change, so
// the time counts everything between the key and the new pixels: the X server, the
// program, the engine's processes and the copy of the frame onto the screen.
//
// Reads commands from standard input, one a line, and answers each with one line:
//   key <keysym> <x> <y> <width> <height> <limit ms> <quiet ms>
//     -> "painted <ms>" (key press to the first changed pixels of the rectangle, in
//        milliseconds) or "unchanged" when nothing changed within the limit; either way
//        it then waits until the rectangle has stayed the same for <quiet ms> (at most
//        the limit again), so that the next key starts from a still screen.
// Coordinates are the screen's (the root window's).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Between two reads of the screen: short against a frame (16.7 ms), long enough that
// the X server, which also draws the program's frames, is not kept busy answering.
void betweenReads() {
  const timespec t{0, 250000};
  nanosleep(&t, nullptr);
}

struct Rect {
  int x, y, width, height;
};

std::vector<char> pixels(Display *display, const Rect &r) {
  XImage *image =
      XGetImage(display, DefaultRootWindow(display), r.x, r.y, static_cast<unsigned>(r.width),
                static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
  if (!image)
    return {};
  const auto size = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(r.height);
  std::vector<char> copy(image->data, image->data + size);
  XDestroyImage(image);
  return copy;
}

// Waits until the rectangle has shown the same pixels for `quietMs`, at most `limitMs`.
void untilStill(Display *display, const Rect &r, double quietMs, double limitMs) {
  const double end = nowMs() + limitMs;
  std::vector<char> last = pixels(display, r);
  double since = nowMs();
  while (nowMs() - since < quietMs && nowMs() < end) {
    betweenReads();
    std::vector<char> current = pixels(display, r);
    if (current != last) {
      last.swap(current);
      since = nowMs();
    }
  }
}

void pressAndRelease(Display *display, KeyCode code) {
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

} // namespace

int main() {
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key-paint: cannot open the display\n");
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "key-paint: the X server has no XTest\n");
    return 1;
  }
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
    char keysym[64];
    Rect r{};
    double limitMs = 0, quietMs = 0;
    if (std::sscanf(line, "key %63s %d %d %d %d %lf %lf", keysym, &r.x, &r.y, &r.width, &r.height,
                    &limitMs, &quietMs) != 7 ||
        r.width <= 0 || r.height <= 0) {
      std::printf("error bad command\n");
      std::fflush(stdout);
      continue;
    }
    const KeySym sym = XStringToKeysym(keysym);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
      std::printf("error no key %s\n", keysym);
      std::fflush(stdout);
      continue;
    }
    const std::vector<char> before = pixels(display, r);
    const double start = nowMs();
    pressAndRelease(display, code);
    double painted = -1;
    while (nowMs() - start < limitMs) {
      if (pixels(display, r) != before) {
        painted = nowMs() - start;
        break;
      }
      betweenReads();
    }
    untilStill(display, r, quietMs, limitMs);
    if (painted < 0)
      std::printf("unchanged\n");
    else
      std::printf("painted %.3f\n", painted);
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
