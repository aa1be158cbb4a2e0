// Test support for the launcher: a fake window host that logs every call, a temporary
// folder, and a way to run code in a child process as an unprivileged account.
#pragma once

#include "core.hpp"
#include "host.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tallimore::test {

// Logs create/setSize/navigate/run/destroy/msg in order, plus "release" when the view
// object is deleted. A step named in `throwIn` throws std::runtime_error("<step>").
struct FakeHost final : Host {
  bool engineStarts = true;
  std::string throwIn; // "setSize", "navigate", "run" or "destroy"
  std::vector<std::string> log;
  std::optional<WindowSettings> settings;

  std::unique_ptr<WebView> create(const WindowSettings &s) override;
  void msg(const std::string &text) override { log.push_back("msg " + text); }
};

// What claimProfile, the tests' stand-in for the platform's claim that they hand to
// startUp, answers, and the paths it was last asked about (the real claims are the
// platforms' own and tested end to end).
struct FakeClaim {
  ProfileClaim answer = ProfileClaim::Ours;
  std::optional<AppPaths> asked;
};
extern FakeClaim fakeClaim;
ProfileClaim claimProfile(const AppPaths &paths);

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const std::filesystem::path &path() const { return path_; }

private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path &file);
void writeFile(const std::filesystem::path &file, std::string_view bytes);

// Runs `body` in a forked child and gives back the text it returned. With
// `asNobody`, a root process first drops to uid/gid 65534 in the child, so that
// permission bits stop it as they stop any user. `error` explains a child that did not
// get to return (could not drop privileges, threw, crashed).
struct ChildResult {
  bool completed = false;
  bool cannotDrop = false; // root could not become nobody here: the case proves nothing
  std::string output;
  std::string error;
};
ChildResult runInChild(const std::function<std::string()> &body, bool asNobody);

inline constexpr unsigned nobodyId = 65534;

} // namespace tallimore::test
