// Replacing the page file while another program (an antivirus scan, an editor) holds it
// open for a moment.
#pragma once

namespace tallimore::win32 {

// What one try to move the new page over the old one gave.
enum class MoveResult { Done, Held, Failed };

// Tries `move()` and, while it reports the page held by another program, tries again
// after each `pause()`, at most `retries` times more. True once a try is Done.
template <typename Move, typename Pause> bool moveRetrying(Move move, Pause pause, int retries) {
  for (int attempt = 0;; ++attempt) {
    const MoveResult result = move();
    if (result != MoveResult::Held || attempt == retries)
      return result == MoveResult::Done;
    pause();
  }
}

} // namespace tallimore::win32
