// The window's part in the profile claim (claimProfile in core.hpp): a later start on the
// same profile asks the running program to bring its window forward.
#pragma once

#include <functional>
#include <string>

namespace tallimore {

// From now on a later start's knock calls `present` with its activation token (may be
// empty); an empty function stops that (knocks then go unanswered). Without a claim held
// by this process it does nothing.
void whenAskedToPresent(std::function<void(const std::string &token)> present);

} // namespace tallimore
