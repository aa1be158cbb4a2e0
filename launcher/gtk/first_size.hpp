// The window's first size on the monitor it opens on. The window manager usually keeps a
// new window within the work area (the monitor less its panels), but without one, or on
// a screen shorter than the window, the window would hang off the edge: the first size
// is made to fit the work area, though never below the smallest size the page allows.
#pragma once

#include <algorithm>

namespace tallimore {

struct Size {
  int width;
  int height;
  bool operator==(const Size &) const = default;
};

inline Size fitToWorkArea(Size wanted, Size workArea, Size minimum) {
  const auto fit = [](int want, int room, int least) {
    return std::max(std::min(want, room), least);
  };
  return {fit(wanted.width, workArea.width, minimum.width),
          fit(wanted.height, workArea.height, minimum.height)};
}

} // namespace tallimore
