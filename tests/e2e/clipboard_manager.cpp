// A stand-in for the desktop's clipboard manager (the freedesktop.org clipboard manager
// protocol): it owns CLIPBOARD_MANAGER; asked to save the clipboard (SAVE_TARGETS), it
// copies the owner's text, prints "saved" and from then on owns the clipboard itself,
// serving that text as UTF8_STRING, as a real manager does once the program has ended.
//   clipboard-manager        prints "ready" once it owns CLIPBOARD_MANAGER
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace {

// The atoms interned once at the start; `holder` names the property on this program's own window
// into which the clipboard's owner writes its text.
struct Atoms {
  Atom manager, clipboard, saveTargets, targets, utf8, holder;
};

// Ends a selection request with the SelectionNotify its requestor waits for. The request's fields
// are echoed so that the requestor can match the answer; a `property` of None means refused.
void reply(Display *display, const XSelectionRequestEvent &request, Atom property) {
  XEvent event{};
  event.xselection.type = SelectionNotify;
  event.xselection.requestor = request.requestor;
  event.xselection.selection = request.selection;
  event.xselection.target = request.target;
  event.xselection.property = property;
  event.xselection.time = request.time;
  XSendEvent(display, request.requestor, False, NoEventMask, &event);
  XFlush(display);
}

// What another program asks of the clipboard once it is ours: its targets or the text.
void serve(Display *display, const Atoms &atoms, const XSelectionRequestEvent &request,
           const std::string &text) {
  // Older clients may leave the property as None; by the X convention the target's atom then names
  // it.
  const Atom property = request.property != None ? request.property : request.target;
  if (request.target == atoms.targets) {
    const Atom offered[] = {atoms.targets, atoms.utf8};
    // Format 32 data is handed to Xlib as an array of longs, which Atom is, so the count is 2
    // elements, not bytes.
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(offered), 2);
  } else if (request.target == atoms.utf8) {
    XChangeProperty(display, request.requestor, property, atoms.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(text.data()),
                    static_cast<int>(text.size()));
  } else {
    return reply(display, request, None);
  }
  reply(display, request, property);
}

std::string readText(Display *display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  std::string text;
  // The length is in 32-bit units, so 1 << 20 reads up to 4 MiB. True deletes the property once it
  // has been read to its end, leaving it free for the next save.
  if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    text.assign(reinterpret_cast<const char *>(data), count);
    XFree(data);
  }
  return text;
}

} // namespace

int main() {
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return 1;
  const Atoms atoms{XInternAtom(display, "CLIPBOARD_MANAGER", False),
                    XInternAtom(display, "CLIPBOARD", False),
                    XInternAtom(display, "SAVE_TARGETS", False),
                    XInternAtom(display, "TARGETS", False),
                    XInternAtom(display, "UTF8_STRING", False),
                    XInternAtom(display, "STAND_IN_SAVED", False)};
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, atoms.manager, window, CurrentTime);
  // XSetSelectionOwner returns no useful result, so ownership is confirmed by asking the server.
  if (XGetSelectionOwner(display, atoms.manager) != window)
    return 1;
  std::puts("ready");
  std::fflush(stdout);

  // The save request is copied here because its answer must wait for a later event, and `event` is
  // overwritten on each turn. One save is in progress at a time; another arriving meanwhile is
  // refused below.
  XSelectionRequestEvent saving{};
  bool savingPending = false;
  std::string text;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionRequest) {
      const XSelectionRequestEvent &request = event.xselectionrequest;
      if (request.selection == atoms.clipboard) {
        serve(display, atoms, request, text);
      } else if (request.target == atoms.saveTargets && !savingPending) {
        saving = request;
        savingPending = true;
        // Only starts the copy: the owner's answer comes back through this loop as a
        // SelectionNotify, with the text in `holder` on our window.
        XConvertSelection(display, atoms.clipboard, atoms.utf8, atoms.holder, window, request.time);
      } else {
        reply(display, request, None);
      }
    } else if (event.type == SelectionNotify && savingPending) {
      savingPending = false;
      // None means that the clipboard has no owner or that it would not give UTF8_STRING; the
      // earlier text and ownership then stay as they were.
      if (event.xselection.property != None) {
        text = readText(display, window, atoms.holder);
        XSetSelectionOwner(display, atoms.clipboard, window, CurrentTime);
        std::puts("saved");
        std::fflush(stdout);
      }
      // Sent last, since the requestor may exit on receiving it: by then the text has been read
      // and the clipboard claimed.
      reply(display, saving, saving.property != None ? saving.property : saving.target);
    }
  }
}
