// The Linux window's rules that need no window: what each key does, the zoom steps, and
// which addresses are the page's own.
#include "key_commands.hpp"
#include "own_page.hpp"
#include "zoom_levels.hpp"

#include <gtest/gtest.h>

namespace tallimore {
namespace {

// Feeds three plain functions from tables of cases: keyCommand turns a key with its Ctrl and Alt
// state into a command, nextZoomLevel moves a zoom factor one step, and isOwnPage compares an
// address with the page's. Every test builds its own constant table and walks it, so the tests
// share no state and can run in any order. The checks are EXPECT ones: a row that fails is
// reported with its name or value, and the rows after it still run.
TEST(KeyCommands, TheDesktopsKeysAndTheReloadKeysOnly) {
  using enum KeyCommand;
  const struct {
    const char *name;
    unsigned key;
    bool ctrl, alt;
    KeyCommand command;
  } cases[] = {
      {"F5", GDK_KEY_F5, false, false, Swallow},
      {"Ctrl+F5", GDK_KEY_F5, true, false, Swallow},
      {"Alt+F5", GDK_KEY_F5, false, true, Swallow},
      {"Ctrl+R (with Shift or not)", GDK_KEY_r, true, false, Swallow},
      {"the keyboard's reload key", GDK_KEY_Reload, false, false, Swallow},
      {"the keyboard's refresh key", GDK_KEY_Refresh, false, false, Swallow},
      {"R alone", GDK_KEY_r, false, false, Pass},
      {"Ctrl+Alt+R (AltGr on many layouts)", GDK_KEY_r, false, true, Pass},
      {"Ctrl+Q", GDK_KEY_q, true, false, Close},
      {"Ctrl+W", GDK_KEY_w, true, false, Close},
      {"W alone", GDK_KEY_w, false, false, Pass},
      {"Ctrl+Alt+W", GDK_KEY_w, false, true, Pass},
      {"Ctrl+P", GDK_KEY_p, true, false, Print},
      {"Ctrl+plus (Shift+equal on some layouts)", GDK_KEY_plus, true, false, ZoomIn},
      {"Ctrl+equal", GDK_KEY_equal, true, false, ZoomIn},
      {"Ctrl+keypad plus", GDK_KEY_KP_Add, true, false, ZoomIn},
      {"Ctrl+minus", GDK_KEY_minus, true, false, ZoomOut},
      {"Ctrl+keypad minus", GDK_KEY_KP_Subtract, true, false, ZoomOut},
      {"Ctrl+0", GDK_KEY_0, true, false, ZoomReset},
      {"Ctrl+keypad 0", GDK_KEY_KP_0, true, false, ZoomReset},
      {"0 alone, typed into a field", GDK_KEY_0, false, false, Pass},
      {"Ctrl+C copies in the page", GDK_KEY_c, true, false, Pass},
      {"Ctrl+Z undoes in the page", GDK_KEY_z, true, false, Pass},
      {"Tab", GDK_KEY_Tab, false, false, Pass},
  };
  for (const auto &c : cases)
    EXPECT_EQ(keyCommand(c.key, c.ctrl, c.alt), c.command) << c.name;
}

// A level that is not itself a step moves to the nearest step in the asked direction: 1.2 goes up
// to 1.25 and down to 1.1.
TEST(ZoomLevels, OneStepAtATimeAndNoFurtherThanTheEnds) {
  const struct {
    double now;
    int direction;
    // At an end the level stays where it is, so 3.0 up gives 3.0. A level already past an end is
    // kept as well: 5.0 up gives 5.0 and must not shrink to 3.0 on a request to enlarge.
    double next;
  } cases[] = {
      {1.0, +1, 1.1}, {1.0, -1, 0.9},    {1.1, -1, 1.0},    {0.5, -1, 0.5}, {0.5, +1, 0.67},
      {3.0, +1, 3.0}, {3.0, -1, 2.5},    {1.2, +1, 1.25},   // between two steps: the next one
      {1.2, -1, 1.1}, {1.0005, +1, 1.1}, {0.9995, -1, 0.9}, // a level read back rounded
      {5.0, +1, 5.0}, {0.1, -1, 0.1},                       // set elsewhere, past the ends
  };
  // The comparison forgives only rounding in the last digits, so a result merely near a listed
  // step fails.
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(nextZoomLevel(c.now, c.direction), c.next)
        << c.now << (c.direction > 0 ? " up" : " down");
}

TEST(OwnPage, OnlyThePageItselfAlsoWithAFragment) {
  // The two bytes of the non-ASCII letter are percent-encoded here and in the row for the file
  // beside it, so that row differs from the page in its file name alone.
  const std::string page = "file:///home/zo%C3%AB/.local/share/Tallimore/app/index.html";
  const struct {
    const char *name;
    std::string uri;
    bool own;
  } cases[] = {
      {"the page", page, true},
      {"a jump within the page", page + "#rates", true},
      {"an empty fragment", page + "#", true},
      {"with a query", page + "?x=1", false},
      {"another file beside it", "file:///home/zo%C3%AB/.local/share/Tallimore/app/x.html", false},
      {"a longer name", page + ".html", false},
      {"a web address", "https://example.org/#" + page, false},
      {"nothing", "", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(isOwnPage(c.uri, page), c.own) << c.name;
  // With no page known, an empty address equals the empty page, and "#rates" does too once its
  // fragment is cut off. Both must still be refused.
  EXPECT_FALSE(isOwnPage("", "")) << "before the page has been given";
  EXPECT_FALSE(isOwnPage("#rates", "")) << "before the page has been given";
}

} // namespace
} // namespace tallimore
