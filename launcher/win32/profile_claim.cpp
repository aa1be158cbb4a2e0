// The profile claim on Windows. For now every start takes it: there is no guard yet.
#include "core.hpp"

namespace tallimore {

ProfileClaim claimProfile(const AppPaths &) { return ProfileClaim::Ours; }

} // namespace tallimore
