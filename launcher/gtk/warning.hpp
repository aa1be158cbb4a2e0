// The program's one kind of message box.
#pragma once

#include <string>

typedef struct _GtkWindow GtkWindow;

namespace tallimore {

// A modal warning titled with the app's name, with one OK button, over `owner` (or none);
// returns when dismissed.
void showWarning(GtkWindow *owner, const std::string &text);

} // namespace tallimore
