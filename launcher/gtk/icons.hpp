// The program's icon, compiled in: the PNG images of resources/, one per size.
#pragma once

#include <cstddef>
#include <span>

typedef struct _GtkWindow GtkWindow;

namespace tallimore {

struct EmbeddedIcon {
  const unsigned char *png;
  std::size_t size;
  int pixels; // width = height
};

// Smallest first.
std::span<const EmbeddedIcon> embeddedIcons();

// Gives `window` (if any) the compiled-in icon at every size, also made the default for
// dialogs.
void setIcons(GtkWindow *window);

} // namespace tallimore
