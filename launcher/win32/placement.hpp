// Where the window goes on the screen. The program declares no DPI awareness, so Windows
// reports a scaled screen to it (1920 x 1080 at 150 % is 1280 x 720): a window centred on
// the whole screen can have its title bar above the screen or its bottom under the
// taskbar. Pure arithmetic on rectangles, so that it is checked on any system.
#pragma once

#include <algorithm>

namespace tallimore::win32 {

// Left, top, right, bottom in screen coordinates, as a Win32 RECT.
struct Box {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
  long width() const { return right - left; }
  long height() const { return bottom - top; }
  friend bool operator==(const Box &, const Box &) = default;
};

// A width and a height.
struct Extent {
  long width = 0;
  long height = 0;
  friend bool operator==(const Extent &, const Extent &) = default;
};

// Where a window of `size` starts so as to sit in the middle of `screen`, rounded down
// (also when the window is larger than the screen).
constexpr long centred(long screen, long size) {
  const long room = screen - size;
  return room >= 0 ? room / 2 : -((1 - room) / 2);
}

// `window` itself when all of it lies inside `workArea` (the screen less the taskbar);
// otherwise the window shrunk to fit the work area where needed and centred in it.
inline Box fitInside(const Box &window, const Box &workArea) {
  if (window.left >= workArea.left && window.top >= workArea.top &&
      window.right <= workArea.right && window.bottom <= workArea.bottom)
    return window;
  const long width = std::min(window.width(), workArea.width());
  const long height = std::min(window.height(), workArea.height());
  const long left = workArea.left + (workArea.width() - width) / 2;
  const long top = workArea.top + (workArea.height() - height) / 2;
  return {left, top, left + width, top + height};
}

// The outer rectangle of a window whose client area is `clientWidth` x `clientHeight`
// and whose frame adds `frameWidth` x `frameHeight` to it: its top-left corner where a
// window of the client's size centred on the screen would have it, kept inside the work
// area by fitInside.
inline Box placeWindow(long screenWidth, long screenHeight, const Box &workArea, long clientWidth,
                       long clientHeight, long frameWidth, long frameHeight) {
  const long left = centred(screenWidth, clientWidth);
  const long top = centred(screenHeight, clientHeight);
  return fitInside({left, top, left + clientWidth + frameWidth, top + clientHeight + frameHeight},
                   workArea);
}

// The smallest outer size the user may size the window to: a client area of
// `clientWidth` x `clientHeight` with the frame around it, though never more than the work
// area, so that a window fitted inside it can stay there.
inline Extent smallestWindow(long clientWidth, long clientHeight, long frameWidth, long frameHeight,
                             const Box &workArea) {
  return {std::min(clientWidth + frameWidth, workArea.width()),
          std::min(clientHeight + frameHeight, workArea.height())};
}

} // namespace tallimore::win32
