// Replacing the page while another program holds it open for a moment.
#include "win32/page_replace.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tallimore::win32 {
namespace {

// Runs moveRetrying against a scripted list of results and a pause that is merely counted, so the
// retry rule is checked without files or waiting. The test compares the final answer with the
// number of moves and pauses.
struct Tries {
  std::vector<MoveResult> results; // one per try; the last one repeats
  int moves = 0;
  int pauses = 0;
  bool run(int retries) {
    return moveRetrying(
        [&] {
          // Counts the move and takes the old count as index. Past the end the last result
          // repeats, so the list must not be empty.
          const auto at = static_cast<std::size_t>(moves++);
          return at < results.size() ? results[at] : results.back();
        },
        [&] { ++pauses; }, retries);
  }
};

TEST(PageReplace, TriesAgainOnlyWhileThePageIsHeld) {
  const struct {
    const char *name;
    std::vector<MoveResult> results;
    bool done;
    int moves, pauses;
  } cases[] = {
      {"at once", {MoveResult::Done}, true, 1, 0},
      {"let go after three tries",
       {MoveResult::Held, MoveResult::Held, MoveResult::Held, MoveResult::Done},
       true,
       4,
       3},
      {"held throughout: twenty pauses, then given up", {MoveResult::Held}, false, 21, 20},
      {"another failure: not tried again", {MoveResult::Failed}, false, 1, 0},
      {"held, then another failure", {MoveResult::Held, MoveResult::Failed}, false, 2, 1},
  };
  for (const auto &c : cases) {
    // New counters for each row. Twenty retries allow 21 moves, with a pause between each two.
    Tries tries{c.results};
    EXPECT_EQ(tries.run(20), c.done) << c.name;
    EXPECT_EQ(tries.moves, c.moves) << c.name;
    EXPECT_EQ(tries.pauses, c.pauses) << c.name;
  }
}

} // namespace
} // namespace tallimore::win32
