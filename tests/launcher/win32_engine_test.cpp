// The Windows program's rules about its engine that need no Windows: which URL is the
// page's own, which installed runtime is new enough, which keys reload, what a late
// engine failure says, which failures are tried again and when a failing page process is
// reloaded or the user asked.
#include "win32/engine_failure.hpp"
#include "win32/own_url.hpp"
#include "win32/page_process.hpp"
#include "win32/reload_keys.hpp"
#include "win32/runtime_version.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tallimore::win32 {
namespace {

// Checks of the engine rules as plain functions of their arguments, so no engine or window is
// started. Most tests list inputs with the expected answer, loop over the rows and name the
// failing row. The page process rules depend on earlier reports, so there watched() replays a
// timed list through one PageProcessWatch and the whole sequence of steps is compared. Times are
// part of the input, so nothing waits on a real clock.
TEST(OwnUrl, OnlyThePagesOwnUrlInAnySpelling) {
  // The URL holds an escaped letter (%C3%AB, the UTF-8 bytes of ë) and an escaped blank, so the
  // rows can vary the case of the hex digits, the case of the path and the decoding one at a time.
  const std::wstring page = L"file:///C:/Users/Zo%C3%AB%20Home/AppData/Tallimore/app/index.html";
  const struct {
    const char *name;
    std::wstring url;
    bool own;
  } cases[] = {
      {"as given", page, true},
      {"escapes in lower case",
       L"file:///C:/Users/Zo%c3%ab%20Home/AppData/Tallimore/app/index.html", true},
      {"drive letter and path in lower case",
       L"file:///c:/users/zo%C3%AB%20home/appdata/tallimore/app/index.html", true},
      {"a blank decoded", L"file:///C:/Users/Zo%C3%AB Home/AppData/Tallimore/app/index.html", true},
      {"another file beside it", L"file:///C:/Users/Zo%C3%AB%20Home/AppData/Tallimore/app/x.html",
       false},
      {"a longer name", page + L".html", false},
      {"a web address", L"http://127.0.0.1:9/elsewhere", false},
      {"an escaped slash is no slash", L"file:///C:%2FUsers", false},
      {"nothing", L"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(isOwnUrl(c.url, page), c.own) << c.name;
  EXPECT_FALSE(isOwnUrl(page, L"")) << "before navigate() nothing is the page's";
  // A lone or broken escape is taken as it stands.
  EXPECT_EQ(comparableUrl(L"a%2"), L"a%2");
  // z is no hex digit, so %zz stays as it is, while %41 decodes to A and is then lowered to a:
  // case is folded after decoding.
  EXPECT_EQ(comparableUrl(L"a%zz%41"), L"a%zza");
}

TEST(RuntimeVersion, NoOlderThanTheLoaderStarts) {
  const struct {
    std::wstring folder;
    bool started;
  } cases[] = {
      {L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\131.0.2903.146\\", true},
      {L"C:\\EdgeWebView\\Application\\86.0.616.0\\", true},
      {L"C:\\EdgeWebView\\Application\\86.0.615.99\\", false},
      {L"C:\\EdgeWebView\\Application\\86.1.0.0\\", true},
      {L"C:\\EdgeWebView\\Application\\85.9.999.999\\", false},
      {L"C:\\EdgeWebView\\Application\\100.0.0.0/", true},
      {L"C:\\EdgeWebView\\Application\\current\\", false},
      {L"C:\\EdgeWebView\\Application\\131.0.2903\\", false},
      {L"C:\\EdgeWebView\\Application\\131.0.2903.146.1\\", false},
      {L"C:\\EdgeWebView\\Application\\131..2903.146\\", false},
      {L"C:\\EdgeWebView\\Application\\131.0.2903.146x\\", false},
      {L"C:\\EdgeWebView\\Application\\1000000000.0.0.0\\", false}, // ten digits
      {L"C:\\EdgeWebView\\Application\\999999999.0.0.0\\", true},
      {L"131.0.2903.146\\", true},
      {L"\\", false},
      {L"", false},
  };
  // These folders are plain ASCII, so narrowing each character for the failure message loses
  // nothing.
  for (const auto &c : cases)
    EXPECT_EQ(recentEnough(c.folder), c.started) << std::string(c.folder.begin(), c.folder.end());
}

// Ctrl+R counts only without Alt, because Windows reports AltGr as Ctrl and Alt together and
// typing a character that way must not reload the page. Shift is no argument of isReloadKey, so
// one row stands for both.
TEST(ReloadKeys, TheEnginesReloadKeysOnly) {
  // The virtual-key code of a letter is the ASCII code of its capital: 0x50 is P.
  constexpr unsigned keyP = 0x50, keyW = 0x57, plus = 0xBB, tab = 0x09, keyC = 0x43;
  const struct {
    const char *name;
    unsigned key;
    bool ctrl, alt, reload;
  } cases[] = {
      {"F5", virtualKeyF5, false, false, true},
      {"Ctrl+F5", virtualKeyF5, true, false, true},
      {"Ctrl+R (with Shift or not)", virtualKeyR, true, false, true},
      {"the refresh key", virtualKeyBrowserRefresh, false, false, true},
      {"R alone", virtualKeyR, false, false, false},
      {"Ctrl+Alt+R (AltGr on many layouts)", virtualKeyR, true, true, false},
      {"Ctrl+P prints", keyP, true, false, false},
      {"Ctrl+W", keyW, true, false, false},
      {"Ctrl+plus zooms", plus, true, false, false},
      {"Tab", tab, false, false, false},
      {"Ctrl+C copies", keyC, true, false, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(isReloadKey(c.key, c.ctrl, c.alt), c.reload) << c.name;
}

// A code of the form 0x8007nnnn wraps the Win32 error nnnn: 0x0050 is error 80, file exists, and
// 0x0070 is error 112, disk full. 0x8007139F has the same upper half yet gets the general text, so
// the choice must look at the error itself and not only at the prefix.
TEST(EngineFailure, TheMessageNamesTheFolderWhereItIsTheCauseAndGivesTheCode) {
  // The ë is written as its two UTF-8 bytes, which must reach the message unchanged.
  const std::string folder = "C:\\Users\\Zo\xC3\xAB\\AppData\\Local\\Tallimore\\webview";
  const std::string blamed = "The page view could not start: its profile folder could not be "
                             "used:\n" +
                             folder + "\n\nError code: ";
  EXPECT_EQ(engineFailedMessage(0x80070005u, folder), blamed + "0x80070005"); // access denied
  EXPECT_EQ(engineFailedMessage(0x80070050u, folder), blamed + "0x80070050"); // file exists
  EXPECT_EQ(engineFailedMessage(0x80070070u, folder), blamed + "0x80070070"); // disk full
  const std::string other = "The page view could not start.\n\nError code: ";
  EXPECT_EQ(engineFailedMessage(0x8007139Fu, folder), other + "0x8007139F"); // invalid state
  EXPECT_EQ(engineFailedMessage(0x80004005u, folder), other + "0x80004005"); // E_FAIL
  // Small codes are padded to eight digits, and the digits above nine are capitals.
  EXPECT_EQ(hexCode(0x0000000Au), "0x0000000A");
}

// Trying again is the rule here and invalid state the one exception among the rows. Access denied
// is retried too, although engineFailedMessage blames the folder for the same code: the two rules
// are separate, and changing one must not change the other.
TEST(EngineFailure, ViewCreationIsTriedAgainUnlessAnotherProgramHoldsTheProfile) {
  const struct {
    const char *name;
    std::uint32_t code;
    bool retried;
  } cases[] = {
      {"E_FAIL", 0x80004005u, true},
      {"the runtime's version was removed (file not found)", 0x80070002u, true},
      {"access denied", 0x80070005u, true},
      {"E_ABORT", 0x80004004u, true},
      {"invalid state: another program on the profile with other options", 0x8007139Fu, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(retriesViewCreation(c.code), c.retried) << c.name;
}

using Step = PageProcessWatch::Step;

// One report to the watch: at `time`, the page process ended ('x') or hangs ('h'), or
// the user answered the open question with Yes ('y') or No ('n').
struct Report {
  // In milliseconds: the row with 1000 and 5999 is one short of 5 s.
  std::uint64_t time;
  char what;
};

// Returns one step for each exit or hang, in order. An answer gives no step, so a row expects
// fewer steps than it has reports: the nine reports with one 'n' give eight.
std::vector<Step> watched(const std::vector<Report> &reports) {
  // A new watch for each call, so that no reload or open question carries over from one row to the
  // next.
  PageProcessWatch watch;
  std::vector<Step> steps;
  for (const Report &r : reports) {
    // Any letter but 'x' and 'h' falls through to the answer, and there any letter but 'y' means
    // No.
    if (r.what == 'x')
      steps.push_back(watch.exited(r.time));
    else if (r.what == 'h')
      steps.push_back(watch.unresponsive(r.time));
    else
      watch.answered(r.time, r.what == 'y');
  }
  return steps;
}

// The limits lie at single milliseconds. With hangs at 0, 5000 and 17001 the last gap is 12001, so
// a new hang begins at 17001 and the question comes at 32001, 15000 later; a gap of exactly 12000
// still joins. A Yes counts as a reload: answered at 16000, an exit at 18000 is within 5 s and
// gives up.
TEST(PageProcessWatch, AHangIsWaitedOutThenAskedAboutOnceAndACrashAfterAReloadGivesUp) {
  constexpr auto W = Step::Wait, R = Step::Reload, A = Step::Ask, G = Step::GiveUp;
  const struct {
    const char *name;
    std::vector<Report> reports;
    std::vector<Step> steps;
  } cases[] = {
      {"an ended page process is reloaded", {{1000, 'x'}}, {R}},
      {"ended again within 5 s of the reload: given up", {{1000, 'x'}, {5999, 'x'}}, {R, G}},
      {"ended again 5 s after the reload: reloaded again", {{1000, 'x'}, {6000, 'x'}}, {R, R}},
      {"a hang reported every 5 s: asked at 15 s, not before",
       {{0, 'h'}, {5000, 'h'}, {10000, 'h'}, {14999, 'h'}, {15000, 'h'}},
       {W, W, W, W, A}},
      {"while the question is open, no second one",
       {{0, 'h'}, {5000, 'h'}, {10000, 'h'}, {15000, 'h'}, {20000, 'h'}, {60000, 'h'}},
       {W, W, W, A, W, W}},
      {"answered No: asked again only after another 15 s",
       {{0, 'h'},
        {5000, 'h'},
        {10000, 'h'},
        {15000, 'h'},
        {16000, 'n'},
        {20000, 'h'},
        {25000, 'h'},
        {30000, 'h'},
        {35000, 'h'}},
       {W, W, W, A, W, W, W, A}},
      {"answered Yes: the page reloaded, a crash right after gives up",
       {{0, 'h'}, {5000, 'h'}, {10000, 'h'}, {15000, 'h'}, {16000, 'y'}, {18000, 'x'}},
       {W, W, W, A, G}},
      {"two short hangs more than 12 s apart are not one long one",
       {{0, 'h'}, {5000, 'h'}, {17001, 'h'}, {22000, 'h'}, {32001, 'h'}},
       {W, W, W, W, A}},
      {"reports 12 s apart still belong to one hang",
       {{0, 'h'}, {12000, 'h'}, {24000, 'h'}},
       {W, W, A}},
      {"a hang after a reload long ago is waited out too",
       {{0, 'x'}, {60000, 'h'}, {65000, 'h'}, {70000, 'h'}, {74999, 'h'}, {75000, 'h'}},
       {R, W, W, W, W, A}},
      {"reports 15 s apart are two hangs: never asked",
       {{0, 'h'}, {15000, 'h'}, {30000, 'h'}},
       {W, W, W}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(watched(c.reports), c.steps) << c.name;
}

} // namespace
} // namespace tallimore::win32
