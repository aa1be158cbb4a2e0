// What the end-to-end tests need from X beyond xdotool and xwininfo:
//   xwin close <window-id>   asks the window to close the way a window manager does
//                            (WM_DELETE_WINDOW), as the user's click on "close" would
//   xwin viewable            lists the screen's viewable top-level windows, one per
//                            line: "<id> <x> <y> <width> <height> <override-redirect>"
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int closeWindow(Display *display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(display, window, False, NoEventMask, &event))
    return 1;
  XSync(display, False);
  return 0;
}

// A window may vanish between the listing and the look at it: it is then simply not
// viewable, not a failure of the listing.
int ignoreError(Display *, XErrorEvent *) { return 0; }

int listViewable(Display *display) {
  XSetErrorHandler(ignoreError);
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count))
    return 1;
  for (unsigned i = 0; i < count; i++) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
      std::printf("%lu %d %d %d %d %d\n", children[i], a.x, a.y, a.width, a.height,
                  a.override_redirect ? 1 : 0);
  }
  XFree(children);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("xwin: cannot open display\n", stderr);
    return 2;
  }
  int status = 2;
  if (argc == 3 && std::strcmp(argv[1], "close") == 0)
    status = closeWindow(display, std::strtoul(argv[2], nullptr, 0));
  else if (argc == 2 && std::strcmp(argv[1], "viewable") == 0)
    status = listViewable(display);
  else
    std::fputs("usage: xwin close <window-id> | xwin viewable\n", stderr);
  XCloseDisplay(display);
  return status;
}
