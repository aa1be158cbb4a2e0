// Whether the engine's profile folder may be used as it stands. People move heavy
// folders to another drive through a junction or symbolic link: such a link of this
// account's, to a folder of this account's, is followed. Refused is what another account
// owns or could have replaced: a folder or link that another account owns, or a link to
// another account's folder.
//
// What an administrator makes with "Run as administrator" belongs to the Administrators
// group, not to the account: for a member of that group it counts as the account's own
// (the group could replace it anyway), and the folder is handed back to the account.
#pragma once

#include <optional>
#include <string>

namespace tallimore::win32 {

// Who owns a file or folder, as far as the rule is concerned.
enum class Owner { ThisAccount, Administrators, Other };

// What the system says of the profile folder's path.
struct ProfileFolderFacts {
  std::string path;                 // the profile folder's own path
  bool exists = false;              // something stands there
  Owner owner = Owner::Other;       // of what stands there (a link itself)
  bool isFolder = false;            // it is a folder (a link: whatever it is itself)
  bool isLink = false;              // a junction or symbolic link
  std::string target;               // where a link leads (empty: nowhere that can be named)
  bool targetIsFolder = false;      // the link leads to a folder
  Owner targetOwner = Owner::Other; // of that folder
  bool inAdministrators = false;    // this account is a member of the Administrators group
};

// Whether what `owner` owns counts as this account's.
constexpr bool countsAsOwn(Owner owner, bool inAdministrators) {
  return owner == Owner::ThisAccount || (owner == Owner::Administrators && inAdministrators);
}

// The folder at fault, or std::nullopt when the folder may be used.
inline std::optional<std::string> profileFolderFault(const ProfileFolderFacts &facts) {
  if (!facts.exists || !countsAsOwn(facts.owner, facts.inAdministrators))
    return facts.path;
  if (!facts.isLink)
    return facts.isFolder ? std::nullopt : std::optional<std::string>(facts.path);
  if (facts.target.empty())
    return facts.path; // a link that leads nowhere
  if (!facts.targetIsFolder || !countsAsOwn(facts.targetOwner, facts.inAdministrators))
    return facts.target;
  return std::nullopt;
}

// Whether the folder the engine will use (a link's target) is accepted only as the
// Administrators group's, and so is to be handed back to this account.
inline bool handBackToAccount(const ProfileFolderFacts &facts) {
  const Owner used = facts.isLink ? facts.targetOwner : facts.owner;
  return !profileFolderFault(facts) && used == Owner::Administrators;
}

} // namespace tallimore::win32
