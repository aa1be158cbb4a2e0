// Whether the engine's profile folder may be used as it stands. People move heavy
// folders to another drive through a junction or symbolic link: such a link of this
// account's, to a folder of this account's, is followed. Refused is what another account
// owns or could have replaced: a folder or link that another account owns, or a link to
// another account's folder.
#pragma once

#include <optional>
#include <string>

namespace tallimore::win32 {

// What the system says of the profile folder's path.
struct ProfileFolderFacts {
  std::string path;             // the profile folder's own path
  bool exists = false;          // something stands there
  bool ownedByUs = false;       // what stands there (a link itself) is this account's
  bool isFolder = false;        // it is a folder (a link: whatever it is itself)
  bool isLink = false;          // a junction or symbolic link
  std::string target;           // where a link leads (empty: nowhere that can be named)
  bool targetIsFolder = false;  // the link leads to a folder
  bool targetOwnedByUs = false; // that folder is this account's
};

// The folder at fault, or std::nullopt when the folder may be used.
inline std::optional<std::string> profileFolderFault(const ProfileFolderFacts &facts) {
  if (!facts.exists || !facts.ownedByUs)
    return facts.path;
  if (!facts.isLink)
    return facts.isFolder ? std::nullopt : std::optional<std::string>(facts.path);
  if (facts.target.empty())
    return facts.path; // a link that leads nowhere
  if (!facts.targetIsFolder || !facts.targetOwnedByUs)
    return facts.target;
  return std::nullopt;
}

} // namespace tallimore::win32
