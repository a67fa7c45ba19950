// The capture's two answers read from their texts: only the members the projection reads are built, and a
// repeated accessibility node is still compared whole, members the projection never reads included.
#include "browser_provider/page_inspect/projector/capture_text_reading.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider::page_inspect {
namespace {

std::string evidenceOf(const BrowserProgramFailure& failure) {
  return failure.kind() == BrowserProgramFailure::Case::pageSnapshotInvalid ? failure.payloadAs<SnapshotInvalidPayload>().evidence : failure.code();
}

TEST(PageInspectCaptureText, ComparesRepeatedNodesWholeAndKeepsOnlyTheMembersRead) {
  const auto repeated = [](std::string_view laterDescription) {
    return R"({"nodes": [{"nodeId": "5", "ignored": false, "description": {"value": "a"},
                          "name": {"type": "computedString", "value": "Go", "sources": [{"type": "contents"}]}},
                         {"nodeId": "6", "ignored": true, "ignoredReasons": [{"name": "notRendered"}]},
                         {"nodeId": "5", "ignored": false, "description": {"value": ")" +
           std::string(laterDescription) + R"("},
                          "name": {"type": "computedString", "value": "Go", "sources": [{"type": "contents"}]}}]})";
  };
  const auto same = readUniqueAXNodesText(repeated("a"));
  ASSERT_TRUE(same) << same.error().code();
  EXPECT_EQ(same->receivedCount, 3);
  ASSERT_EQ(same->unique.size(), 2u);
  EXPECT_EQ(BrowserProgramJSONValue(same->unique[0]), testJSON(R"({"nodeId": "5", "ignored": false,
      "description": {"value": "a"}, "name": {"type": "computedString", "value": "Go", "sources": [{"type": "contents"}]}})"));

  const auto different = readUniqueAXNodesText(repeated("b"));
  ASSERT_FALSE(different);
  EXPECT_EQ(evidenceOf(different.error()), "conflicting-duplicate-node-identity");

  const auto unrepeated = readUniqueAXNodesText(
      R"({"nodes": [{"nodeId": "6", "ignored": true, "ignoredReasons": [{"name": "notRendered"}], "frameId": "F",
                     "role": {"type": "role", "value": "none"}, "chromeRole": {"type": "internalRole", "value": 0},
                     "properties": [{"name": "focusable", "value": {"type": "booleanOrUndefined", "value": true}}]}]})");
  ASSERT_TRUE(unrepeated);
  EXPECT_EQ(BrowserProgramJSONValue(unrepeated->unique.at(0)),
            testJSON(R"({"nodeId": "6", "ignored": true, "role": {"value": "none"}, "chromeRole": {"value": 0},
                         "properties": [{"name": "focusable", "value": {"value": true}}]})"));
}

TEST(PageInspectCaptureText, ReadsOfTheDOMSnapshotOnlyWhatTheProjectionReads) {
  const auto snapshot = readDOMSnapshotText(
      R"({"strings": ["F", "u"], "documents": [{"frameId": 0, "documentURL": 1, "title": 1, "baseURL": 1,
          "nodes": {"backendNodeId": [3], "nodeName": [0], "attributes": [[]], "parentIndex": [-1], "nodeValue": [1]},
          "layout": {"nodeIndex": [0], "bounds": [[1, 2, 3, 4]], "text": [-1], "styles": [[]]},
          "textBoxes": {"layoutIndex": []}}]})");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(BrowserProgramJSONValue(*snapshot), testJSON(R"({"strings": ["F", "u"], "documents": [{"frameId": 0,
      "documentURL": 1, "title": 1, "nodes": {"backendNodeId": [3], "nodeName": [0], "attributes": [[]]},
      "layout": {"nodeIndex": [0], "bounds": [[1, 2, 3, 4]]}}]})"));
}

}  // namespace
}  // namespace browser_provider::page_inspect
