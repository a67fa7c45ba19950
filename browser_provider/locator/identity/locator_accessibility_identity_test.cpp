// Picking the resolved element's node out of accessibility-tree answers of every shape, then the same
// reading of what chromium itself answers for elements of a fixture page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/locator/click/testing/click_page_bed.hpp"
#include "browser_provider/locator/identity/locator_accessibility_identity.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Identity = BrowserLocatorAccessibilityIdentity;

const BrowserProgramJSONValue kTarget =
    testJSON(R"({"browserInstanceId":"instance","connectionId":"connection","tabId":7})");

Failure observationInvalid(std::string evidence) {
  return Failure::locatorResolutionFailed("browser.locator.setChecked",
                                          BrowserLocatorResolutionFailureKind::observationInvalid, std::move(evidence),
                                          kTarget);
}

std::expected<Identity, Failure> read(const std::string& answer, std::int64_t backendNodeID = 42) {
  return readLocatorAccessibilityIdentity(testJSON(answer), backendNodeID, "browser.locator.setChecked", "page-role",
                                          "page name", kTarget);
}

std::string nodes(const std::string& list) { return R"({"nodes":[)" + list + "]}"; }

TEST(LocatorAccessibilityIdentity, TakesTheFirstNodeOfTheElementAndItsOwnRoleAndName) {
  const auto invalid = observationInvalid("locator accessibility response invalid");
  const auto missing = observationInvalid("locator accessibility identity missing");
  const auto ignored = observationInvalid("resolved locator accessibility node is ignored");
  const auto badID = observationInvalid("resolved locator accessibility nodeId invalid");
  const std::string button =
      R"({"backendDOMNodeId":42,"ignored":false,"nodeId":"17","role":{"type":"role","value":"button"},
          "name":{"type":"computedString","value":"Save"}})";
  const auto withID = [](const std::string& id) {
    return nodes(R"({"backendDOMNodeId":42,"ignored":false,"nodeId":")" + id + R"("})");
  };
  struct Case {
    const char* name;
    std::string answer;
    std::expected<Identity, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"the element's node", nodes(button), Identity{"17", "button", "Save"}},
      {"after other nodes and shapes skipped",
       nodes(R"(7,{},[],{"backendDOMNodeId":41,"ignored":false,"nodeId":"1"},)" + button), Identity{"17", "button", "Save"}},
      {"no role or name of its own", nodes(R"({"backendDOMNodeId":42,"ignored":false,"nodeId":"9"})"),
       Identity{"9", "page-role", "page name"}},
      {"the first of two nodes, ignored, decides",
       nodes(R"({"backendDOMNodeId":42,"ignored":true,"nodeId":"1"},)" + button), std::unexpected(ignored)},
      {"an id given as a double never matches", nodes(R"({"backendDOMNodeId":42.0,"ignored":false,"nodeId":"1"})"),
       std::unexpected(missing)},
      {"an id given as text never matches", nodes(R"({"backendDOMNodeId":"42","ignored":false,"nodeId":"1"})"),
       std::unexpected(missing)},
      {"no nodes", nodes(""), std::unexpected(missing)},
      {"role as plain text, name without a value",
       nodes(R"({"backendDOMNodeId":42,"ignored":false,"nodeId":"3","role":"button","name":{"type":"computedString"}})"),
       Identity{"3", "page-role", "page name"}},
      {"a name value that is no text",
       nodes(R"({"backendDOMNodeId":42,"ignored":false,"nodeId":"3","role":{"value":"link"},"name":{"value":5}})"),
       Identity{"3", "link", "page name"}},
      {"an empty name is a name", nodes(R"({"backendDOMNodeId":42,"ignored":false,"nodeId":"3","name":{"value":""}})"),
       Identity{"3", "page-role", ""}},
      {"ignored missing", nodes(R"({"backendDOMNodeId":42,"nodeId":"1"})"), std::unexpected(ignored)},
      {"ignored as text", nodes(R"({"backendDOMNodeId":42,"ignored":"false","nodeId":"1"})"), std::unexpected(ignored)},
      {"8192-byte node id", withID(std::string(8192, 'n')), Identity{std::string(8192, 'n'), "page-role", "page name"}},
      {"8193-byte node id", withID(std::string(8193, 'n')), std::unexpected(badID)},
      {"empty node id", withID(""), std::unexpected(badID)},
      {"numeric node id", nodes(R"({"backendDOMNodeId":42,"ignored":false,"nodeId":17})"), std::unexpected(badID)},
      {"nodes not an array", R"({"nodes":{}})", std::unexpected(invalid)},
      {"no nodes member", R"({"other":[]})", std::unexpected(invalid)},
      {"an empty answer", "{}", std::unexpected(invalid)},
      {"an answer that is no object", "[]", std::unexpected(invalid)},
  };
  for (const auto& test : cases) EXPECT_EQ(read(test.answer), test.expected) << test.name;
  // An unsigned integer beyond the signed range is never a node id that exists.
  EXPECT_EQ(read(nodes(R"({"backendDOMNodeId":18446744073709551615,"ignored":false,"nodeId":"1"})"), -1),
            std::unexpected(missing));
}

class LocatorAccessibilityIdentityInChromium : public testing::ClickPageBed {};

TEST_F(LocatorAccessibilityIdentityInChromium, ReadsTheBrowsersOwnNodeOfAnElement) {
  open("click_targets.html");
  const auto targetJSON = target().jsonValue();
  struct Case {
    const char* name;
    const char* element;
    bool fetchRelatives;
    std::optional<std::pair<std::string, std::string>> roleAndName;
    const char* evidence;
  };
  const std::vector<Case> cases = {
      {"a button", "document.getElementById('plain')", false, std::pair{"button", "Plain"}, nullptr},
      {"among its relatives", "document.getElementById('with-child')", true, std::pair{"button", "Child"}, nullptr},
      {"inside a shadow root", "document.getElementById('host').shadowRoot.getElementById('shadowed')", false,
       std::pair{"button", "Shadowed"}, nullptr},
      {"hidden from the tree", "document.querySelector('#ignored button')", false, std::nullopt,
       "resolved locator accessibility node is ignored"},
  };
  for (const auto& test : cases) {
    const auto backendNodeID = backendNodeOf(test.element);
    auto reading = session();
    auto answer = reading.sendCommand("Accessibility.getPartialAXTree",
                                      foundation::JsonObject{{"backendNodeId", backendNodeID},
                                                             {"fetchRelatives", test.fetchRelatives}});
    ASSERT_TRUE(answer) << test.name << ": " << answer.error().code();
    auto identity = readLocatorAccessibilityIdentity(*answer, backendNodeID, "browser.locator.click", "fallback",
                                                     "fallback", targetJSON);
    if (test.roleAndName) {
      ASSERT_TRUE(identity) << test.name << ": " << encodedData(identity.error().detailsJSON()).value_or("");
      EXPECT_FALSE(identity->accessibilityNodeID.empty()) << test.name;
      EXPECT_EQ(std::pair(identity->role, identity->name), *test.roleAndName) << test.name;
    } else {
      EXPECT_EQ(identity, std::unexpected(Failure::locatorResolutionFailed(
                              "browser.locator.click", BrowserLocatorResolutionFailureKind::observationInvalid,
                              test.evidence, targetJSON)))
          << test.name;
    }
  }
}

}  // namespace
}  // namespace browser_provider
