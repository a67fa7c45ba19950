#include "app/shared_values/agent_permission_profile_id.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using testing::repeated;

TEST(AgentPermissionProfileID, NameValidation) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {":workspace", true},
      {"team profile", true},
      {" padded ", true},                          // kept unchanged, not trimmed
      {"\xC3\xA9quipe", true},                     // équipe
      {repeated("a", 256), true},
      {repeated("a", 257), false},
      {repeated("\xE4\xB8\xAD", 85), true},        // 255 bytes
      {repeated("\xE4\xB8\xAD", 86), false},       // 86 characters but 258 bytes
      {"", false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\x7F", false},
      {"a\xE2\x80\x8B", false},                    // zero-width space (format)
      {"\xEF\xBB\xBFprofile", false},              // byte-order mark (format)
  };
  for (const auto& c : cases) {
    const auto id = AgentPermissionProfileID::initValidatingName(c.name);
    EXPECT_EQ(id.has_value(), c.valid) << c.name;
    if (id) {
      EXPECT_EQ(id->rawValue, c.name);
    } else {
      EXPECT_EQ(id.error(), AgentModeResolutionFailure::invalidPermissionProfileID());
    }
  }
}

TEST(AgentPermissionProfileID, StoredFormIsARawValueObjectTakenAsStored) {
  const AgentPermissionProfileID id{":workspace"};
  EXPECT_EQ(*foundation::writeJson(toJSON(id)), R"({"rawValue":":workspace"})");
  EXPECT_EQ(foundation::decodeJSON<AgentPermissionProfileID>(toJSON(id)), id);

  // The stored name is not re-validated; the runtime judges it.
  const auto empty = foundation::decodeJSON<AgentPermissionProfileID>(*foundation::readJson(R"({"rawValue":""})"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->rawValue, "");

  EXPECT_FALSE(foundation::decodeJSON<AgentPermissionProfileID>(foundation::Json(":workspace")));
  EXPECT_FALSE(foundation::decodeJSON<AgentPermissionProfileID>(*foundation::readJson(R"({"name":"x"})")));
}

TEST(AgentPermissionProfileID, EqualityAndHashingGoByTheText) {
  const std::hash<AgentPermissionProfileID> hash;
  EXPECT_EQ(AgentPermissionProfileID{"a"}, AgentPermissionProfileID{"a"});
  EXPECT_EQ(hash(AgentPermissionProfileID{"a"}), hash(AgentPermissionProfileID{"a"}));
  EXPECT_NE(AgentPermissionProfileID{"a"}, AgentPermissionProfileID{"A"});
  // Canonically equivalent but different texts are different names.
  EXPECT_NE(AgentPermissionProfileID{"\xC3\xA9"}, AgentPermissionProfileID{"e\xCC\x81"});
}

TEST(AgentModeResolutionFailure, EqualWhenCaseAndPayloadAreEqual) {
  using Failure = AgentModeResolutionFailure;
  const AgentPermissionProfileID a{"a"};
  EXPECT_EQ(Failure::permissionProfileMissing(a), Failure::permissionProfileMissing(a));
  EXPECT_NE(Failure::permissionProfileMissing(a), Failure::permissionProfileMissing(AgentPermissionProfileID{"b"}));
  EXPECT_NE(Failure::permissionProfileMissing(a), Failure::permissionProfileDisallowed(a));
  EXPECT_NE(Failure::permissionProfileDisallowed(a), Failure::builtInProfileCannotBeNamed(a));
  EXPECT_NE(Failure::approvalPolicyDisallowed(AgentApprovalPolicy::never),
            Failure::approvalPolicyDisallowed(AgentApprovalPolicy::untrusted));
  EXPECT_EQ(Failure::sandboxModeDisallowed(AgentSandboxMode::readOnly).kind(), Failure::Case::sandboxModeDisallowed);
  EXPECT_EQ(Failure::approvalsReviewerDisallowed(AgentApprovalsReviewer::user).payload(),
            Failure::Payload(AgentApprovalsReviewer::user));
  EXPECT_NE(Failure::invalidPermissionProfileID(), Failure::customConfigurationMissing());
}

}  // namespace
}  // namespace wayfern
