// The DOM snapshot readers on hostile and well-formed snapshots: the string table, the main frame's
// document, layout boxes and tag names.
#include <gtest/gtest.h>

#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Projector = CorvaneZurireviPageSnapshotProjector;

std::string componentAndEvidence(const BrowserProgramFailure& failure) {
  if (failure.kind() != BrowserProgramFailure::Case::pageSnapshotInvalid) return failure.code();
  const auto& payload = failure.payloadAs<SnapshotInvalidPayload>();
  return payload.component + "|" + payload.evidence;
}

// "component|evidence" of a snapshot failure, the code of any other, or "ok".
template <class T>
std::string failureOf(const std::expected<T, BrowserProgramFailure>& read) {
  return read ? "ok" : componentAndEvidence(read.error());
}

JsonArray strings(std::size_t count) { return JsonArray(count, Json("s")); }

TEST(PageInspectDOMSnapshot, ReadsTheStringTableWithinItsLimit) {
  EXPECT_EQ(failureOf(Projector::readStringTable(testJSON(R"({"documents": []})"))),
            "strings|strings-invalid-or-oversized");
  EXPECT_EQ(failureOf(Projector::readStringTable(testJSON("{}"))), "strings|strings-invalid-or-oversized");
  EXPECT_EQ(failureOf(Projector::readStringTable(Json(JsonObject{{"strings", strings(100'001)}}))),
            "strings|strings-invalid-or-oversized");
  EXPECT_EQ(Projector::readStringTable(Json(JsonObject{{"strings", strings(100'000)}}))->size(), 100'000u);
  EXPECT_EQ(failureOf(Projector::readStringTable(testJSON(R"({"strings": ["a", "b", 3]})"))),
            "strings|entry-not-string");
  EXPECT_TRUE(Projector::readStringTable(testJSON(R"({"strings": []})"))->empty());
}

TEST(PageInspectDOMSnapshot, FindsExactlyOneMainFrameDocument) {
  const std::vector<std::string> table{"main", "child", "https://a.test/", "Title", "https://b.test/"};
  struct Case {
    std::string_view documents;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"([{"frameId": 1, "documentURL": 99}, {"frameId": 0, "documentURL": 2, "title": 3}])", "ok"},
      {R"([{"frameId": 0, "documentURL": 2, "title": 3}, {"frameId": 0, "documentURL": 2, "title": 3}])",
       "documents|main-frame-document-count-invalid"},
      {R"([{"frameId": 1, "documentURL": 2, "title": 3}])", "documents|main-frame-document-count-invalid"},
      {R"([{"frameId": 5, "documentURL": 2, "title": 3}])", "documents.frameId|string-index-invalid"},
      {R"([{"frameId": 0.0, "documentURL": 2, "title": 3}])", "documents.frameId|string-index-invalid"},
      {R"([{}])", "documents.frameId|string-index-invalid"},
      {R"([3])", "documents|document-not-object"},
      {R"([{"frameId": 0, "documentURL": -1, "title": 3}])", "documents.documentURL|string-index-invalid"},
      {R"([{"frameId": 0, "documentURL": 2}])", "documents.title|string-index-invalid"},
      {R"([{"frameId": 0, "documentURL": 4, "title": 3}])", "browserProgram.documentChanged"},
      {R"({"frameId": 0})", "documents|documents-invalid-or-oversized"},
  };
  for (const auto& test : cases) {
    const auto snapshot = testJSON(R"({"documents": )" + std::string(test.documents) + "}");
    const auto read = Projector::readMainFrameDocument(snapshot, table, "main", "https://a.test/");
    EXPECT_EQ(failureOf(read), test.expected) << test.documents;
    if (read) {
      EXPECT_EQ(read->url, "https://a.test/");
      EXPECT_EQ(read->title, "Title");
    }
  }
  const auto changed =
      Projector::readMainFrameDocument(testJSON(R"({"documents": [{"frameId": 0, "documentURL": 4, "title": 3}]})"),
                                       table, "main", "https://a.test/");
  ASSERT_FALSE(changed);
  const auto& payload = changed.error().payloadAs<DocumentChangedPayload>();
  EXPECT_EQ(payload.stage, BrowserDocumentIdentityCheckStage::domSnapshotProjection);
  EXPECT_EQ(payload.changedFields, std::vector{BrowserDocumentIdentityField::url});
  EXPECT_EQ(failureOf(Projector::readMainFrameDocument(
                Json(JsonObject{{"documents", JsonArray(4'097, Json(JsonObject{}))}}), table, "main", "")),
            "documents|documents-invalid-or-oversized");
}

TEST(PageInspectDOMSnapshot, ReadsLayoutBoxesAsTheUnionPerNode) {
  const std::string component = "DOMSnapshot.captureSnapshot";
  const auto layout = [&](std::string_view text) {
    const auto document = testJSON(text);
    return Projector::readLayoutBounds(*document.ifObject(), component);
  };
  const auto read = layout(R"({"nodes": {"backendNodeId": [7, 8]},
                               "layout": {"nodeIndex": [0, 0, 1], "bounds": [[0, 0, 10, 10], [20, 5, 10, 10],
                                                                             [-1000000000, 0.5, 1000000000, -0.0]]}})");
  ASSERT_TRUE(read) << failureOf(read);
  EXPECT_EQ(read->at(7), (PageInspectBounds{0, 0, 30, 15}));
  EXPECT_EQ(read->at(8), (PageInspectBounds{-1e9, 0.5, 1e9, 0}));
  EXPECT_FALSE(std::signbit(read->at(8).height));

  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"nodes": {"backendNodeId": [7]}})", "layout-shape-invalid"},
      {R"({"nodes": {"backendNodeId": [7]}, "layout": {"nodeIndex": [0, 0], "bounds": [[0, 0, 1, 1]]}})",
       "layout-shape-invalid"},
      {R"({"nodes": {}, "layout": {"nodeIndex": [], "bounds": []}})", "layout-shape-invalid"},
      {R"({"nodes": {"backendNodeId": [0]}, "layout": {"nodeIndex": [0], "bounds": [[0, 0, 1, 1]]}})",
       "layout-node-index-invalid"},
      {R"({"nodes": {"backendNodeId": [7]}, "layout": {"nodeIndex": [1], "bounds": [[0, 0, 1, 1]]}})",
       "layout-node-index-invalid"},
      {R"({"nodes": {"backendNodeId": [7]}, "layout": {"nodeIndex": [0], "bounds": [[0, 0, -1, 1]]}})",
       "layout-bounds-invalid"},
      {R"({"nodes": {"backendNodeId": [7]}, "layout": {"nodeIndex": [0], "bounds": [[1000000001, 0, 1, 1]]}})",
       "layout-bounds-invalid"},
      {R"({"nodes": {"backendNodeId": [7]}, "layout": {"nodeIndex": [0], "bounds": [[0, 0, 1]]}})",
       "layout-bounds-invalid"},
      {R"({"nodes": {"backendNodeId": [7]}, "layout": {"nodeIndex": [0], "bounds": [[0, 0, "1", 1]]}})",
       "layout-bounds-invalid"},
  };
  for (const auto& [document, evidence] : cases) {
    EXPECT_EQ(failureOf(layout(document)), component + "|" + std::string(evidence)) << document;
  }
  EXPECT_EQ(failureOf(Projector::readLayoutBounds(
                JsonObject{{"nodes", JsonObject{{"backendNodeId", JsonArray(100'001, Json(1))}}},
                           {"layout", JsonObject{{"nodeIndex", JsonArray{}}, {"bounds", JsonArray{}}}}},
                component)),
            component + "|layout-shape-invalid");
}

TEST(PageInspectDOMSnapshot, ReadsTagNamesOrNoneAtAll) {
  const std::vector<std::string> table{"INPUT", "DIV"};
  const auto names = [&](std::string_view text) {
    return Projector::readNodeNames(*testJSON(text).ifObject(), table);
  };
  const auto read = names(R"({"nodes": {"backendNodeId": [4, 9], "nodeName": [0, 1]}})");
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at(4), "INPUT");
  EXPECT_TRUE(names(R"({"nodes": {"backendNodeId": [4, 9], "nodeName": [0]}})").empty());
  EXPECT_TRUE(names(R"({"nodes": {"backendNodeId": [4, 4], "nodeName": [0, 1]}})").empty());
  EXPECT_TRUE(names(R"({"nodes": {"backendNodeId": [4, 9], "nodeName": [0, 2]}})").empty());
  EXPECT_TRUE(names(R"({"nodes": {"backendNodeId": [0], "nodeName": [0]}})").empty());
}

}  // namespace
}  // namespace browser_provider
