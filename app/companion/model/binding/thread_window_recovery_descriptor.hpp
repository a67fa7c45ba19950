#pragma once
// What lets a later run find the window of a binding again: the owning application's bundle
// identifier, the digest of the window's title (never the title) and its accessibility role and
// subrole as read. Checked when built, so a descriptor that exists is valid.
#include <expected>
#include <optional>
#include <string>

#include "app/companion/model/binding/thread_window_recovery_descriptor_failure.hpp"
#include "app/companion/model/binding/thread_window_title_digest.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

class ThreadWindowRecoveryDescriptor {
 public:
  // Checks in a fixed order and reports the first broken rule: the bundle identifier (empty, white
  // space at an end, a control character or bytes that are not UTF-8), then the role, then the subrole
  // (empty, without a role, then as the bundle identifier). Texts are kept unchanged.
  static std::expected<ThreadWindowRecoveryDescriptor, ThreadWindowRecoveryDescriptorFailure> make(
      std::string bundleIdentifier, std::optional<ThreadWindowTitleDigest> titleDigest = std::nullopt,
      std::optional<std::string> accessibilityRole = std::nullopt,
      std::optional<std::string> accessibilitySubrole = std::nullopt);

  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  const std::optional<ThreadWindowTitleDigest>& titleDigest() const { return titleDigest_; }
  const std::optional<std::string>& accessibilityRole() const { return accessibilityRole_; }
  const std::optional<std::string>& accessibilitySubrole() const { return accessibilitySubrole_; }

  // All four fields; texts by canonical equivalence, an absent field equal only to an absent one.
  friend bool operator==(const ThreadWindowRecoveryDescriptor&, const ThreadWindowRecoveryDescriptor&);

 private:
  ThreadWindowRecoveryDescriptor(std::string bundleIdentifier, std::optional<ThreadWindowTitleDigest> titleDigest,
                                 std::optional<std::string> accessibilityRole,
                                 std::optional<std::string> accessibilitySubrole);
  std::string bundleIdentifier_;
  std::optional<ThreadWindowTitleDigest> titleDigest_;
  std::optional<std::string> accessibilityRole_;
  std::optional<std::string> accessibilitySubrole_;
};

// Recovery after a relaunch looks a window up by its descriptor. Only a descriptor with a title digest
// can be looked up, and a stored descriptor without one never matches: two untitled windows of one
// application are not taken for the same window, although absent digests compare equal in `==`.
bool isUsableForRecovery(const ThreadWindowRecoveryDescriptor& descriptor);
// Same application (canonical equivalence) and the same digest, both present.
bool recoveryCandidateMatches(const ThreadWindowRecoveryDescriptor& stored,
                              const ThreadWindowRecoveryDescriptor& sought);
// How closely a matching candidate fits, 0 to 2: a point for equal roles and one for equal subroles,
// each only when both sides have one.
int recoveryMatchScore(const ThreadWindowRecoveryDescriptor& stored, const ThreadWindowRecoveryDescriptor& sought);

// {"bundleIdentifier", "titleDigest"?, "accessibilityRole"?, "accessibilitySubrole"?}: absent fields
// left out, read as absent when missing or null; a descriptor that breaks a rule does not read.
foundation::Json toJSON(const ThreadWindowRecoveryDescriptor& descriptor);
foundation::Decoded<ThreadWindowRecoveryDescriptor> fromJSON(const foundation::Json& json,
                                                             foundation::JsonTag<ThreadWindowRecoveryDescriptor>);

}  // namespace wayfern
