// Which of Microsoft's overrides for the runtime search counts, and the channel order they
// give, as the program's own route applies them.
#include "win32/runtime_overrides.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimore::win32 {
namespace {

TEST(RuntimeOverrides, TheEnvironmentThenTheMachinesPolicyThenTheUsersByNameBeforeAny) {
  // Readings in the order environment, machine by name, machine "*", user by name, user "*".
  const struct {
    const char *name;
    OverrideReadings readings;
    std::wstring chosen;
  } cases[] = {
      {"nothing set", {}, L""},
      {"this user's for any program alone", {L"", L"", L"", L"", L"user-any"}, L"user-any"},
      {"the environment before every policy",
       {L"environment", L"machine-name", L"machine-any", L"user-name", L"user-any"},
       L"environment"},
      {"the machine's policy before this user's, even for any program",
       {L"", L"", L"machine-any", L"user-name", L""},
       L"machine-any"},
      {"the value named for the program before \"*\"",
       {L"", L"", L"", L"user-name", L"user-any"},
       L"user-name"},
      {"the same in the machine's policy",
       {L"", L"machine-name", L"machine-any", L"", L""},
       L"machine-name"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(chosenOverride(c.readings), c.chosen) << c.name;
}

TEST(RuntimeOverrides, ChannelsSearchedAndTheirOrder) {
  using enum Channel;
  const struct {
    std::wstring releaseChannels, searchKind;
    std::vector<Channel> order;
  } cases[] = {
      {L"", L"", {Stable, Beta, Dev, Canary}},
      {L"", L"1", {Canary, Dev, Beta, Stable}},
      {L"", L"0", {Stable, Beta, Dev, Canary}},
      {L"", L"2", {Stable, Beta, Dev, Canary}},
      {L"1", L"", {Beta}},
      {L"2,0", L"", {Stable, Dev}}, // the list names channels, not an order
      {L"0,2", L"1", {Dev, Stable}},
      {L"3,3", L"", {Canary}},
      {L"1,9,x,,12", L"", {Beta}},
      {L"4", L"", {Stable, Beta, Dev, Canary}}, // no channel named: as if unset
  };
  for (const auto &c : cases)
    EXPECT_EQ(channelSearchOrder(c.releaseChannels, c.searchKind), c.order)
        << std::string(c.releaseChannels.begin(), c.releaseChannels.end()) << " / "
        << std::string(c.searchKind.begin(), c.searchKind.end());
}

} // namespace
} // namespace tallimore::win32
