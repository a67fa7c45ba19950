#include "app/companion/model/binding/thread_window_recovery_descriptor.hpp"

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using DescriptorFailure = ThreadWindowRecoveryDescriptorFailure;
using DescriptorCase = DescriptorFailure::Case;

// White space here is the Unicode White_Space property: the Z* categories plus U+0009 to U+000D and
// U+0085, the set the descriptor rules name. Bytes that are not UTF-8 break the rule too: the bindings
// file would hold them and could not be read again.
bool breaksTextRule(const std::string& text) {
  return !foundation::text::isValidUTF8(text) || foundation::text::trimmedWhiteSpace(text).size() != text.size() ||
         foundation::text::containsControlOrFormat(text);
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return foundation::text::canonicallyEquivalent(*a, *b);
}

bool bothPresentAndEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && foundation::text::canonicallyEquivalent(*a, *b);
}

std::expected<void, DescriptorFailure> checkRole(const std::optional<std::string>& role) {
  if (!role) return {};
  if (role->empty()) return std::unexpected(DescriptorFailure{DescriptorCase::accessibilityRoleEmpty, {}});
  if (breaksTextRule(*role)) return std::unexpected(DescriptorFailure{DescriptorCase::accessibilityRoleInvalid, *role});
  return {};
}

std::expected<void, DescriptorFailure> checkSubrole(const std::optional<std::string>& subrole, bool hasRole) {
  if (!subrole) return {};
  if (subrole->empty()) return std::unexpected(DescriptorFailure{DescriptorCase::accessibilitySubroleEmpty, {}});
  if (!hasRole) return std::unexpected(DescriptorFailure{DescriptorCase::accessibilitySubroleRequiresRole, {}});
  if (breaksTextRule(*subrole)) return std::unexpected(DescriptorFailure{DescriptorCase::accessibilitySubroleInvalid, *subrole});
  return {};
}

}  // namespace

ThreadWindowRecoveryDescriptor::ThreadWindowRecoveryDescriptor(std::string bundleIdentifier,
                                                               std::optional<ThreadWindowTitleDigest> titleDigest,
                                                               std::optional<std::string> accessibilityRole,
                                                               std::optional<std::string> accessibilitySubrole)
    : bundleIdentifier_(std::move(bundleIdentifier)),
      titleDigest_(std::move(titleDigest)),
      accessibilityRole_(std::move(accessibilityRole)),
      accessibilitySubrole_(std::move(accessibilitySubrole)) {}

std::expected<ThreadWindowRecoveryDescriptor, DescriptorFailure> ThreadWindowRecoveryDescriptor::make(
    std::string bundleIdentifier, std::optional<ThreadWindowTitleDigest> titleDigest,
    std::optional<std::string> accessibilityRole, std::optional<std::string> accessibilitySubrole) {
  if (bundleIdentifier.empty()) return std::unexpected(DescriptorFailure{DescriptorCase::bundleIdentifierEmpty, {}});
  if (breaksTextRule(bundleIdentifier)) {
    return std::unexpected(DescriptorFailure{DescriptorCase::bundleIdentifierInvalid, std::move(bundleIdentifier)});
  }
  if (auto role = checkRole(accessibilityRole); !role) return std::unexpected(std::move(role).error());
  if (auto subrole = checkSubrole(accessibilitySubrole, accessibilityRole.has_value()); !subrole) {
    return std::unexpected(std::move(subrole).error());
  }
  return ThreadWindowRecoveryDescriptor(std::move(bundleIdentifier), std::move(titleDigest),
                                        std::move(accessibilityRole), std::move(accessibilitySubrole));
}

bool operator==(const ThreadWindowRecoveryDescriptor& a, const ThreadWindowRecoveryDescriptor& b) {
  return foundation::text::canonicallyEquivalent(a.bundleIdentifier_, b.bundleIdentifier_) &&
         a.titleDigest_ == b.titleDigest_ && sameText(a.accessibilityRole_, b.accessibilityRole_) &&
         sameText(a.accessibilitySubrole_, b.accessibilitySubrole_);
}

bool isUsableForRecovery(const ThreadWindowRecoveryDescriptor& descriptor) {
  return descriptor.titleDigest().has_value();
}

bool recoveryCandidateMatches(const ThreadWindowRecoveryDescriptor& stored,
                              const ThreadWindowRecoveryDescriptor& sought) {
  return stored.titleDigest() && stored.titleDigest() == sought.titleDigest() &&
         foundation::text::canonicallyEquivalent(stored.bundleIdentifier(), sought.bundleIdentifier());
}

int recoveryMatchScore(const ThreadWindowRecoveryDescriptor& stored, const ThreadWindowRecoveryDescriptor& sought) {
  return (bothPresentAndEqual(stored.accessibilityRole(), sought.accessibilityRole()) ? 1 : 0) +
         (bothPresentAndEqual(stored.accessibilitySubrole(), sought.accessibilitySubrole()) ? 1 : 0);
}

foundation::Json toJSON(const ThreadWindowRecoveryDescriptor& descriptor) {
  return foundation::JsonObjectWriter()
      .set("bundleIdentifier", descriptor.bundleIdentifier())
      .setIfPresent("titleDigest", descriptor.titleDigest())
      .setIfPresent("accessibilityRole", descriptor.accessibilityRole())
      .setIfPresent("accessibilitySubrole", descriptor.accessibilitySubrole())
      .done();
}

foundation::Decoded<ThreadWindowRecoveryDescriptor> fromJSON(const foundation::Json& json,
                                                             foundation::JsonTag<ThreadWindowRecoveryDescriptor>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(bundleIdentifier, reader.required<std::string>("bundleIdentifier"));
  FOUNDATION_TRY(titleDigest, reader.optional<ThreadWindowTitleDigest>("titleDigest"));
  FOUNDATION_TRY(role, reader.optional<std::string>("accessibilityRole"));
  FOUNDATION_TRY(subrole, reader.optional<std::string>("accessibilitySubrole"));
  auto descriptor = ThreadWindowRecoveryDescriptor::make(std::move(bundleIdentifier), std::move(titleDigest),
                                                         std::move(role), std::move(subrole));
  if (!descriptor) return std::unexpected(foundation::dataCorrupted(descriptor.error().describe()));
  return std::move(*descriptor);
}

}  // namespace wayfern
