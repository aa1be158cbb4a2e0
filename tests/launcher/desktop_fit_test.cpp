// The Linux window's first size on small screens, and where "Print to File" suggests
// saving the bill.
#include "first_size.hpp"
#include "print_file.hpp"

#include <gtest/gtest.h>

namespace tallimore {
namespace {

TEST(FirstSize, FitsTheWorkAreaButNotBelowTheSmallestWindow) {
  const Size wanted{1120, 860};
  const Size minimum{420, 480};
  struct Case {
    Size workArea;
    Size expected;
  };
  const Case cases[] = {
      {{1920, 1050}, {1120, 860}}, // room to spare: as asked
      {{1366, 720}, {1120, 720}},  // a laptop less its panel: shorter
      {{1024, 600}, {1024, 600}},  // a netbook: both ways
      {{320, 240}, {420, 480}},    // smaller than the page allows: the smallest window
  };
  for (const Case &c : cases)
    EXPECT_EQ(fitToWorkArea(wanted, c.workArea, minimum), c.expected)
        << c.workArea.width << "x" << c.workArea.height;
}

TEST(PrintFile, NamesTheBillAfterTheDayInTheGivenFolder) {
  EXPECT_EQ(printFilePath("/home/ann/Documents", 2026, 10, 28),
            "/home/ann/Documents/Tallimore bill 2026-10-28.pdf");
  EXPECT_EQ(printFilePath("/home/ann", 2027, 1, 5), "/home/ann/Tallimore bill 2027-01-05.pdf");
}

} // namespace
} // namespace tallimore
