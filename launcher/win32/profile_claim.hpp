// Claiming the engine profile for this process (see instance_key.hpp).
#pragma once

#include "core.hpp"

namespace tallimore {

enum class ProfileClaim { Ours, HandedToRunningInstance, CannotBeTaken };

// Makes this process the one instance on paths.userDataFolder for as long as it runs.
// HandedToRunningInstance: another instance runs on this profile and has been asked to
// show its window (restored if minimised, brought to the front). CannotBeTaken: no
// guard could be made.
ProfileClaim claimProfile(const AppPaths &paths);

} // namespace tallimore
