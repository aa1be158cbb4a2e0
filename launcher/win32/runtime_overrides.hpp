// The overrides Microsoft documents for where its loader looks for the WebView2 runtime,
// honoured the same way by this program's own route: a fixed runtime folder
// (BrowserExecutableFolder), the release channels to search (ReleaseChannels) and their
// order (ChannelSearchKind). Each may be set by an environment variable or by a policy
// under Software\Policies\Microsoft\Edge\WebView2\<override>, whose value name is the
// executable's file name or "*". The user-data folder override is left out on purpose: it
// would silently move the stored rates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallimore::win32 {

// Where one override may be set, as read for this executable; empty where it is not set.
struct OverrideReadings {
  std::wstring environment;   // the WEBVIEW2_... environment variable
  std::wstring machineByName; // HKLM policy, value named for the executable
  std::wstring machineAny;    // HKLM policy, value "*"
  std::wstring userByName;    // HKCU policy, value named for the executable
  std::wstring userAny;       // HKCU policy, value "*"
};

// The override that counts, as Microsoft's loader picks it: the environment first, then
// the machine's policy (an administrator's), then this user's, each the value named for the
// executable before "*".
inline std::wstring chosenOverride(const OverrideReadings &readings) {
  for (const std::wstring *value : {&readings.environment, &readings.machineByName,
                                    &readings.machineAny, &readings.userByName, &readings.userAny})
    if (!value->empty())
      return *value;
  return {};
}

// The release channels as the overrides number them, most stable first.
enum class Channel { Stable = 0, Beta = 1, Dev = 2, Canary = 3 };
inline constexpr Channel mostStableFirst[] = {Channel::Stable, Channel::Beta, Channel::Dev,
                                              Channel::Canary};

// The channels to search, in order, given the ReleaseChannels override (a comma-separated
// list of channel numbers; what is no channel number is passed over, and a list naming no
// channel counts as unset: every channel) and the ChannelSearchKind override ("1": least
// stable first).
inline std::vector<Channel> channelSearchOrder(std::wstring_view releaseChannels,
                                               std::wstring_view channelSearchKind) {
  bool named[std::size(mostStableFirst)] = {};
  bool any = false;
  for (std::size_t start = 0; start <= releaseChannels.size();) {
    std::size_t end = releaseChannels.find(L',', start);
    if (end == std::wstring_view::npos)
      end = releaseChannels.size();
    const std::wstring_view entry = releaseChannels.substr(start, end - start);
    if (entry.size() == 1 && entry[0] >= L'0' && entry[0] <= L'3')
      any = named[entry[0] - L'0'] = true;
    start = end + 1;
  }
  std::vector<Channel> order;
  for (const Channel channel : mostStableFirst)
    if (!any || named[static_cast<int>(channel)])
      order.push_back(channel);
  if (channelSearchKind == L"1")
    return {order.rbegin(), order.rend()};
  return order;
}

} // namespace tallimore::win32
