// The page compiled into the program, and the build step that embeds files.
#include "core.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

#include <string>

std::string_view allBytesFixture();
std::string_view emptyFixture();

namespace tallimore {
namespace {

TEST(EmbeddedPage, IsThePageSourceByteForByte) {
  const std::string source = test::readFile(TALLIMORE_PAGE_SOURCE);
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(embeddedPage(), source);
}

TEST(EmbedFile, KeepsEveryByteValue) {
  const std::string_view bytes = allBytesFixture();
  ASSERT_EQ(bytes.size(), 256u);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char>(bytes[i]), i) << "at " << i;
  EXPECT_EQ(emptyFixture().size(), 0u);
}

} // namespace
} // namespace tallimore
