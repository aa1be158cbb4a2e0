// The program's icon, compiled in: the PNG images of resources/, one per size.
#pragma once

#include <cstddef>
#include <span>

namespace tallimore {

struct EmbeddedIcon {
  const unsigned char *png;
  std::size_t size;
  int pixels; // width = height
};

// Smallest first.
std::span<const EmbeddedIcon> embeddedIcons();

} // namespace tallimore
