// The profile claim on Linux: the single-instance guard, held from the claim until the
// process exits.
#include "profile_claim.hpp"

#include "app_info.hpp"
#include "core.hpp"
#include "single_instance.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace tallimore {
namespace {

std::unique_ptr<InstanceGuard> &heldGuard() {
  static std::unique_ptr<InstanceGuard> guard;
  return guard;
}

// The desktop's token for this start, if it gave one (Wayland, then X11).
std::string activationToken() {
  for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char *value = std::getenv(name); value && *value)
      return value;
  return {};
}

} // namespace

ProfileClaim claimProfile(const AppPaths &paths) {
  auto guard = std::make_unique<InstanceGuard>(paths.userDataFolder);
  switch (guard->lock()) {
  case InstanceGuard::Lock::held:
    guard->listen();
    heldGuard() = std::move(guard);
    return ProfileClaim::Ours;
  case InstanceGuard::Lock::heldElsewhere:
    // Still no second window when the running one does not answer: two engines on one
    // profile lose edited rates.
    if (!guard->knock(activationToken()))
      std::cerr << app_info::name << " is already running but did not answer." << std::endl;
    return ProfileClaim::HandedToRunningInstance;
  case InstanceGuard::Lock::unavailable:
    break;
  }
  return ProfileClaim::CannotBeTaken;
}

void whenAskedToPresent(std::function<void(const std::string &token)> present) {
  if (const auto &guard = heldGuard())
    guard->whenKnocked(std::move(present));
}

} // namespace tallimore
