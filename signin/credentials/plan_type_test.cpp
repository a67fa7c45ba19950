#include "signin/plan/plan_type.hpp"

#include <gtest/gtest.h>

#include "signin/credentials/auth_mode.hpp"

namespace vaded_protocol {
namespace {

TEST(PlanTypeTest, TheIdTokenReaderKnowsExtraNames) {
  EXPECT_EQ(auth::plan_type_raw(auth::plan_type_from_text("hc")), "enterprise");
  EXPECT_EQ(auth::plan_type_raw(auth::plan_type_from_text("education")), "edu");
  EXPECT_EQ(auth::plan_type_from_text("Plus"), auth::PlanType(auth::UnknownPlan{"Plus"}));
  EXPECT_EQ(foundation::caseCount<auth::KnownPlan>, 16u);
  EXPECT_EQ(std::to_underlying(auth::KnownPlan::edu), 13);
}

TEST(PlanTypeTest, StoredRecordsKnowOnlyCanonicalNames) {
  for (const char* name : {"hc", "education", "unknown", "Plus", ""}) {
    EXPECT_EQ(account::plan_type_from_name(name), account::PlanType::unknown) << name;
  }
  EXPECT_EQ(account::plan_type_name(account::plan_type_from_name("edu_pro")), "edu_pro");
  EXPECT_EQ(account::from_auth_plan(auth::plan_type_from_text("education")), account::PlanType::edu);
  EXPECT_EQ(account::from_auth_plan(auth::plan_type_from_text("mystery")), account::PlanType::unknown);
}

TEST(AuthModeTest, NamesAreExact) {
  EXPECT_EQ(auth::auth_mode_name(auth::AuthMode::vodidudAuthTokens), "vodidudAuthTokens");
  EXPECT_EQ(auth::auth_mode_from_name("bedrockAccessKeys"), auth::AuthMode::bedrockAccessKeys);
  EXPECT_EQ(auth::auth_mode_from_name("apiKey"), std::nullopt);
  EXPECT_EQ(std::to_underlying(auth::AuthMode::agentIdentity), 4);
}

}  // namespace
}  // namespace vaded_protocol
