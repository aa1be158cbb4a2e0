// The zoom steps of Ctrl+plus and Ctrl+minus: the levels browsers offer.
#pragma once

#include <algorithm>
#include <iterator>

namespace tallimore {

inline constexpr double zoomLevels[] = {0.5,  0.67, 0.8,  0.9, 1.0, 1.1,
                                        1.25, 1.5,  1.75, 2.0, 2.5, 3.0};

// The level one step up (`direction` > 0) or down from `now`; `now` itself past the last
// step. A level between two steps goes to the next one in that direction.
constexpr double nextZoomLevel(double now, int direction) {
  const auto *const end = std::end(zoomLevels);
  if (direction > 0) {
    const auto *above = std::upper_bound(zoomLevels, end, now + 0.001);
    return above != end ? *above : now;
  }
  const auto *below = std::lower_bound(zoomLevels, end, now - 0.001);
  return below != zoomLevels ? below[-1] : now;
}

} // namespace tallimore
