// Which profile folders the Windows program uses as they stand, and which folder a refusal
// names.
#include "win32/folder_rule.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tallimore::win32 {
namespace {

const std::string profile = R"(C:\Users\Ann\AppData\Local\Tallimore\webview)";
const std::string moved = R"(D:\Moved\webview)";

ProfileFolderFacts folder(bool ours) {
  ProfileFolderFacts facts;
  facts.path = profile;
  facts.exists = true;
  facts.ownedByUs = ours;
  facts.isFolder = true;
  return facts;
}

// A junction at the profile's path (itself ours or not) to `target`.
ProfileFolderFacts link(bool ours, std::string target, bool targetIsFolder, bool targetOurs) {
  ProfileFolderFacts facts = folder(ours);
  facts.isLink = true;
  facts.target = std::move(target);
  facts.targetIsFolder = targetIsFolder;
  facts.targetOwnedByUs = targetOurs;
  return facts;
}

TEST(ProfileFolderRule, Table) {
  ProfileFolderFacts nothing;
  nothing.path = profile;
  ProfileFolderFacts file = folder(true);
  file.isFolder = false;
  const struct {
    const char *name;
    ProfileFolderFacts facts;
    std::optional<std::string> fault;
  } cases[] = {
      {"our own folder", folder(true), std::nullopt},
      {"our junction to our folder on another drive", link(true, moved, true, true), std::nullopt},
      {"nothing there: it could not be made", nothing, profile},
      {"a file where the folder should be", file, profile},
      {"another account's folder", folder(false), profile},
      {"another account's junction to our folder", link(false, moved, true, true), profile},
      {"our junction to another account's folder", link(true, moved, true, false), moved},
      {"our link to a file", link(true, moved + ".txt", false, true), moved + ".txt"},
      {"our link that leads nowhere", link(true, "", false, false), profile},
  };
  for (const auto &c : cases)
    EXPECT_EQ(profileFolderFault(c.facts), c.fault) << c.name;
}

} // namespace
} // namespace tallimore::win32
