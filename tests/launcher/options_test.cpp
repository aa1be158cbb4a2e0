// The command line: what each kind of argument list does.
#include "options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimore {
namespace {

using Action = CommandLine::Action;

// Runs readCommandLine over whole argument lists and compares the action, the exit status, the
// output stream and the start of the text. The first argument decides: "--help" before "--bogus"
// exits with 0, while the reverse order exits with 2. A second test looks further into the error
// text for the usage.
TEST(CommandLine, EachArgumentListHasItsOutcome) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    int status;
    bool toStandardError;
    std::string starts; // the printed text's beginning
  };
  const Case cases[] = {
      {{}, Action::Run, 0, false, ""},
      {{"--help"}, Action::PrintAndExit, 0, false, "Usage: tallimore [--help | --version]\n"},
      {{"-h"}, Action::PrintAndExit, 0, false, "Usage: tallimore "},
      {{"--help", "--bogus"}, Action::PrintAndExit, 0, false, "Usage: tallimore "},
      {{"--version"}, Action::PrintAndExit, 0, false, "Tallimore 1."},
      {{"-V"}, Action::PrintAndExit, 0, false, "Tallimore 1."},
      {{"--bogus"}, Action::PrintAndExit, 2, true, "tallimore: unrecognised argument '--bogus'\n"},
      {{"--bogus", "--help"},
       Action::PrintAndExit,
       2,
       true,
       "tallimore: unrecognised argument '--bogus'\n"},
      {{"file.html"},
       Action::PrintAndExit,
       2,
       true,
       "tallimore: unrecognised argument 'file.html'\n"},
      {{"--help=all"}, Action::PrintAndExit, 2, true, "tallimore: unrecognised argument"},
      {{""}, Action::PrintAndExit, 2, true, "tallimore: unrecognised argument ''\n"},
  };
  for (const Case &c : cases) {
    const CommandLine line = readCommandLine(c.arguments);
    // Calling front() on an empty vector is undefined, so the row without arguments gets a label
    // of its own.
    const std::string what = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(line.action, c.action) << what;
    EXPECT_EQ(line.exitStatus, c.status) << what;
    EXPECT_EQ(line.toStandardError, c.toStandardError) << what;
    // Only as many characters as the row gives are compared. "Tallimore 1." therefore accepts any
    // later 1.x version, and the empty text of the Run row matches whatever was returned.
    EXPECT_EQ(line.text.substr(0, c.starts.size()), c.starts) << what;
  }
}

// The newline in the search text makes sure the usage starts on a line of its own after the error.
TEST(CommandLine, AnUnknownArgumentComesWithTheUsage) {
  EXPECT_NE(readCommandLine({"--bogus"}).text.find("\nUsage: tallimore "), std::string::npos);
}

} // namespace
} // namespace tallimore
