// The scroll element's accessibility reading: the fill reading's shapes and limits, without the disabled
// state, reported as the scroll's own failure.
#include <gtest/gtest.h>

#include "browser_provider/element_actions/semantic_revalidation/scroll_revalidation.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

std::string scrollReading(std::string_view nodes) {
  auto read = parseScrollAXNodes(foundation::readJson(R"({"nodes": )" + std::string(nodes) + "}").value(), 42);
  if (read) return read->accessibilityNodeID + "|" + read->role + "|" + read->name;
  const auto& failure = read.error().payloadAs<ScrollFailurePayload>();
  EXPECT_EQ(failure.kind, BrowserPageScrollFailureKind::accessibilityObservationInvalid);
  EXPECT_FALSE(failure.pageMayHaveScrolled || failure.pointerMoveDispatched || failure.wheelDispatched);
  return failure.evidence;
}

TEST(ScrollRevalidation, ReadsTheNodeWithoutItsProperties) {
  const std::string node = R"({"backendDOMNodeId": 42, "ignored": false, "nodeId": "7",
                               "role": {"type": "role", "value": "region"}, "name": {"type": "x", "value": "Box"})";
  EXPECT_EQ(scrollReading("[" + node + "}]"), "7|region|Box");
  // A disabled element scrolls; a malformed properties list is never read.
  EXPECT_EQ(scrollReading("[" + node + R"(, "properties": [{"name": "disabled", "value": {"value": true}}]}])"),
            "7|region|Box");
  EXPECT_EQ(scrollReading("[" + node + R"(, "properties": "none"}])"), "7|region|Box");
  EXPECT_EQ(scrollReading("[" + node + R"(}, "stray"])"), "Accessibility node is not an object");
  EXPECT_EQ(scrollReading("[]"), "requested accessibility node count invalid");
  EXPECT_EQ(scrollReading(R"([{"backendDOMNodeId": 42.0, "ignored": false, "nodeId": "7"}])"),
            "requested accessibility node count invalid");
  EXPECT_EQ(scrollReading(R"([{"backendDOMNodeId": 42, "ignored": true, "nodeId": "7"}])"),
            "requested accessibility node shape invalid");
  EXPECT_EQ(scrollReading("5"), "Accessibility.getPartialAXTree nodes invalid");
}

}  // namespace
}  // namespace browser_provider
