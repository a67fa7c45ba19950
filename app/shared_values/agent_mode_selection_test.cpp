#include "app/shared_values/agent_mode_selection.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using testing::json;

TEST(AgentModeSelection, StoredFormHasKindAndOnlyForProfilesTheName) {
  struct Case {
    AgentModeSelection selection;
    std::string text;
  };
  const Case cases[] = {
      {AgentModeSelection::requestApproval(), R"({"kind":"requestApproval"})"},
      {AgentModeSelection::approveForMe(), R"({"kind":"approveForMe"})"},
      {AgentModeSelection::fullAccess(), R"({"kind":"fullAccess"})"},
      {AgentModeSelection::customConfiguration(), R"({"kind":"customConfiguration"})"},
      {AgentModeSelection::namedPermissionProfile(AgentPermissionProfileID{"team"}),
       R"({"kind":"namedPermissionProfile","permissionProfileID":"team"})"},
      {AgentModeSelection::legacyPermissionProfile(AgentPermissionProfileID{":workspace"}),
       R"({"kind":"legacyPermissionProfile","permissionProfileID":":workspace"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*foundation::writeJson(toJSON(c.selection)), c.text);
    EXPECT_EQ(foundation::decodeJSON<AgentModeSelection>(json(c.text)), c.selection) << c.text;
  }
}

TEST(AgentModeSelection, DecodingIgnoresMembersItDoesNotNeed) {
  EXPECT_EQ(foundation::decodeJSON<AgentModeSelection>(json(R"({"kind":"fullAccess","permissionProfileID":"x"})")),
            AgentModeSelection::fullAccess());
  EXPECT_EQ(foundation::decodeJSON<AgentModeSelection>(json(R"({"kind":"approveForMe","extra":[1]})")),
            AgentModeSelection::approveForMe());
}

TEST(AgentModeSelection, DecodingFailures) {
  struct Case {
    const char* text;
    foundation::DecodingFailure::Kind kind;
    std::vector<std::string> path;
    std::string description;  // checked when not empty
  };
  const Case cases[] = {
      {R"({"kind":"namedPermissionProfile"})", foundation::DecodingFailure::Kind::keyNotFound,
       {"permissionProfileID"}, ""},
      {R"({"kind":"namedPermissionProfile","permissionProfileID":""})", foundation::DecodingFailure::Kind::dataCorrupted,
       {"permissionProfileID"}, "Invalid permission profile ID"},
      {R"({"kind":"legacyPermissionProfile","permissionProfileID":"a\u200Bb"})",
       foundation::DecodingFailure::Kind::dataCorrupted, {"permissionProfileID"}, "Invalid permission profile ID"},
      {R"({"kind":"legacyPermissionProfile","permissionProfileID":{"rawValue":"a"}})",
       foundation::DecodingFailure::Kind::typeMismatch, {"permissionProfileID"}, ""},
      {R"({"kind":"profile"})", foundation::DecodingFailure::Kind::dataCorrupted, {"kind"}, ""},
      {R"({"kind":"FullAccess"})", foundation::DecodingFailure::Kind::dataCorrupted, {"kind"}, ""},
      {R"({"permissionProfileID":"a"})", foundation::DecodingFailure::Kind::keyNotFound, {"kind"}, ""},
      {R"("fullAccess")", foundation::DecodingFailure::Kind::typeMismatch, {}, ""},
  };
  for (const auto& c : cases) {
    const auto selection = foundation::decodeJSON<AgentModeSelection>(json(c.text));
    ASSERT_FALSE(selection) << c.text;
    EXPECT_EQ(selection.error().kind, c.kind) << c.text;
    EXPECT_EQ(selection.error().codingPath, c.path) << c.text;
    if (!c.description.empty()) {
      EXPECT_EQ(selection.error().description, c.description) << c.text;
    }
  }
}

TEST(AgentModeSelection, ProfileCasesCompareByCaseAndName) {
  const AgentPermissionProfileID a{"a"};
  EXPECT_EQ(AgentModeSelection::namedPermissionProfile(a), AgentModeSelection::namedPermissionProfile(a));
  EXPECT_NE(AgentModeSelection::namedPermissionProfile(a), AgentModeSelection::legacyPermissionProfile(a));
  EXPECT_NE(AgentModeSelection::namedPermissionProfile(a),
            AgentModeSelection::namedPermissionProfile(AgentPermissionProfileID{"b"}));
  EXPECT_NE(AgentModeSelection::requestApproval(), AgentModeSelection::approveForMe());
  EXPECT_EQ(AgentModeSelection::fullAccess().permissionProfile(), nullptr);
}

}  // namespace
}  // namespace wayfern
