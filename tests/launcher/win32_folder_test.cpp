// Which profile folders the Windows program uses as they stand, which folder a refusal
// names, and which folders it hands back to the account.
#include "win32/folder_rule.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tallimore::win32 {
namespace {

// Checks two decisions made from the same facts about a profile folder: whether it is refused, and
// under which path, and whether it is handed back to the account. folder() and link() build the
// facts by hand, so no disk or account is touched. Each row goes through both functions, which
// keeps the two answers in step.
const std::string profile = R"(C:\Users\Ann\AppData\Local\Tallimore\webview)";
// Differs from the profile's path, so a refusal shows whether the link or its target was blamed.
const std::string moved = R"(D:\Moved\webview)";

constexpr Owner us = Owner::ThisAccount;
constexpr Owner admins = Owner::Administrators;
constexpr Owner other = Owner::Other;

// Describes a real folder at the profile's path; link() and the plain-file row start from it and
// change what differs. inAdministrators is about the account running the program, not about the
// folder.
ProfileFolderFacts folder(Owner owner, bool inAdministrators = false) {
  ProfileFolderFacts facts;
  facts.path = profile;
  facts.exists = true;
  facts.owner = owner;
  facts.isFolder = true;
  facts.inAdministrators = inAdministrators;
  return facts;
}

// A junction at the profile's path (owned by `owner`) to `target`.
ProfileFolderFacts link(Owner owner, std::string target, bool targetIsFolder, Owner targetOwner,
                        bool inAdministrators = false) {
  // The link's owner and the target's are kept apart, since either one can cause a refusal.
  ProfileFolderFacts facts = folder(owner, inAdministrators);
  facts.isLink = true;
  facts.target = std::move(target);
  facts.targetIsFolder = targetIsFolder;
  facts.targetOwner = targetOwner;
  return facts;
}

// An owner passes if it is this account, or the Administrators while we are one of them. A link
// must pass first and then its target, and the refusal names the one that failed; a link without a
// target can only name itself. Handing back looks at the folder finally used: an Administrators'
// junction to our folder gives false, our junction to theirs gives true.
TEST(ProfileFolderRule, Table) {
  ProfileFolderFacts nothing;
  nothing.path = profile;
  ProfileFolderFacts file = folder(us);
  file.isFolder = false;
  const struct {
    const char *name;
    ProfileFolderFacts facts;
    // No value means the folder is used as it stands; otherwise this is the path the refusal
    // names.
    std::optional<std::string> fault;
    bool handedBack;
  } cases[] = {
      {"our own folder", folder(us), std::nullopt, false},
      {"our junction to our folder on another drive", link(us, moved, true, us), std::nullopt,
       false},
      {"nothing there: it could not be made", nothing, profile, false},
      {"a file where the folder should be", file, profile, false},
      {"another account's folder", folder(other), profile, false},
      {"another account's junction to our folder", link(other, moved, true, us), profile, false},
      {"our junction to another account's folder", link(us, moved, true, other), moved, false},
      {"our link to a file", link(us, moved + ".txt", false, us), moved + ".txt", false},
      {"our link that leads nowhere", link(us, "", false, other), profile, false},
      {"the Administrators' folder, and we are one of them", folder(admins, true), std::nullopt,
       true},
      {"the Administrators' folder, and we are not one of them", folder(admins), profile, false},
      {"our junction to the Administrators' folder, one of them",
       link(us, moved, true, admins, true), std::nullopt, true},
      {"the Administrators' junction to our folder, one of them",
       link(admins, moved, true, us, true), std::nullopt, false},
      {"the Administrators' junction to our folder, not one of them", link(admins, moved, true, us),
       profile, false},
      {"our junction to the Administrators' folder, not one of them", link(us, moved, true, admins),
       moved, false},
      {"another account's folder, while we are an administrator", folder(other, true), profile,
       false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(profileFolderFault(c.facts), c.fault) << c.name;
    EXPECT_EQ(handBackToAccount(c.facts), c.handedBack) << c.name;
  }
}

} // namespace
} // namespace tallimore::win32
