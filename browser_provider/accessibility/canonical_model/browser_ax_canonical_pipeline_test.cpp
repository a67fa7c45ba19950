// The whole pipeline on replies chromium gave for a page with credential fields and two iframes: each
// frame's DOM metadata, its normalized document, the joined capture and its JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_combiner.hpp"
#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_normalizer.hpp"
#include "browser_provider/accessibility/canonical_model/testing/canonical_model_testdata.hpp"

namespace browser_provider {
namespace {

using foundation::Json;

constexpr std::int64_t kTabID = 41;

// The backend ids of a frame's non-ignored nodes, as the capture selects them.
std::unordered_set<std::int64_t> selectedBackends(const foundation::JsonArray& nodes) {
  std::unordered_set<std::int64_t> selected;
  for (const auto& node : nodes) {
    const auto* backend = node.find("backendDOMNodeId");
    if (!*node.find("ignored")->ifBool() && backend != nullptr) selected.insert(*integerValue(*backend));
  }
  return selected;
}

BrowserAXCanonicalDocument frameDocument(std::string_view treeFile, const BrowserProgramJSONValue& snapshot,
                                         std::string_view frame, const std::optional<std::string>& target,
                                         std::optional<std::string> parent, std::optional<std::int64_t> owner) {
  const auto tree = canonicalModelTestdata(treeFile);
  const auto& nodes = *tree.find("nodes")->ifArray();
  const auto metadata = BrowserAXCanonicalDOMMetadata::read(snapshot, frame, selectedBackends(nodes));
  EXPECT_TRUE(metadata.has_value()) << treeFile;
  const auto source = target.value_or(browserAXCanonicalTabSourceKey(kTabID));
  auto normalized = BrowserAXCanonicalNormalizer::normalize(nodes, metadata.value_or(BrowserAXCanonicalDOMMetadata::ByBackendID{}),
                                                            source, target, frame);
  EXPECT_TRUE(normalized.has_value()) << treeFile;
  return {std::string(frame), std::move(parent), owner, source, normalized.value_or(std::vector<BrowserAXCanonicalNode>{})};
}

BrowserAXCanonicalCapture fixtureCapture() {
  const auto tabSnapshot = canonicalModelTestdata("tab_dom_snapshot.json");
  const std::string top(kTopFrameID);
  std::vector<BrowserAXCanonicalDocument> documents{
      frameDocument("top_frame_ax_tree.json", tabSnapshot, kTopFrameID, std::nullopt, std::nullopt, std::nullopt),
      frameDocument("same_site_frame_ax_tree.json", tabSnapshot, kSameSiteFrameID, std::nullopt, top,
                    kSameSiteOwnerBackendID),
      frameDocument("cross_site_frame_ax_tree.json", canonicalModelTestdata("cross_site_dom_snapshot.json"),
                    kCrossSiteFrameID, std::string(kCrossSiteFrameID), top, kCrossSiteOwnerBackendID)};
  auto combined = BrowserAXCanonicalCombiner::combine(documents);
  EXPECT_TRUE(combined.has_value());
  if (!combined) return {};
  return {"2027-01-01T09:30:00Z", kTabID, "Canonical accessibility fields", std::nullopt, true,
          std::move(combined->nodes), std::move(combined->warnings)};
}

const BrowserAXCanonicalNode* nodeWith(const BrowserAXCanonicalCapture& capture, std::string_view frame,
                                       std::int64_t backend) {
  for (const auto& node : capture.nodes) {
    if (node.frameID == frame && node.backendDOMNodeID == backend) return &node;
  }
  ADD_FAILURE() << "no node of backend " << backend << " in " << frame;
  return nullptr;
}

TEST(BrowserAXCanonicalPipeline, WithholdsEveryCredentialOfARealPageAcrossItsFrames) {
  const auto capture = fixtureCapture();
  const auto encoded = encodedData(capture.jsonValue());
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(encoded->find(kFixtureSecretMarker), std::string::npos);
  EXPECT_EQ(encoded->find("482916"), std::string::npos);
  EXPECT_TRUE(capture.warnings.empty());

  struct Field {
    std::string_view frame;
    std::int64_t backend;
    Json name;
  };
  // Email, one-time code, password, the E-mail placeholder field and the cross-site frame's phone number.
  const std::vector<Field> credentials{{kTopFrameID, 3, Json("Email address")},
                                       {kTopFrameID, 4, Json("Code from the app")},
                                       {kTopFrameID, 5, Json("Secret word")},
                                       {kTopFrameID, 6, Json("Enter your E-mail")},
                                       {kCrossSiteFrameID, 1, Json("Phone number")}};
  for (const auto& field : credentials) {
    const auto* node = nodeWith(capture, field.frame, field.backend);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, field.name);
    EXPECT_TRUE(node->value.isNull()) << field.backend;
    EXPECT_TRUE(node->description.isNull()) << field.backend;
    const auto& dom = *node->dom.ifObject();
    EXPECT_EQ(dom.at("bounds").ifArray()->size(), 4U) << field.backend;
    for (const auto& [key, fact] : dom) EXPECT_TRUE(key == "bounds" || fact.isNull()) << key;
  }
}

TEST(BrowserAXCanonicalPipeline, KeepsWhatIsNotACredentialReadable) {
  const auto capture = fixtureCapture();
  const auto* city = nodeWith(capture, kTopFrameID, 7);
  ASSERT_NE(city, nullptr);
  EXPECT_EQ(city->value, Json("Lisbon"));
  EXPECT_EQ(city->description, Json("Where you live"));
  EXPECT_EQ(city->nameSource, BrowserAXCanonicalNameSource::attribute);
  EXPECT_EQ(city->dom.find("tagName")->ifString()[0], "input");
  // Only an input is a credential field: a textarea named "password" is not, nor is "hotel".
  EXPECT_EQ(nodeWith(capture, kTopFrameID, 9)->value, Json("plain notes"));
  EXPECT_EQ(nodeWith(capture, kTopFrameID, 8)->value, Json("Harbour Inn"));
  // The options of a plain select stay readable below its popup.
  EXPECT_EQ(nodeWith(capture, kTopFrameID, 43)->name, Json("Small"));
  EXPECT_EQ(nodeWith(capture, kTopFrameID, 45)->name, Json("Large"));
  const auto* button = nodeWith(capture, kTopFrameID, 11);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->nameSource, BrowserAXCanonicalNameSource::relatedElement);
  EXPECT_EQ(button->dom.find("hasAriaDescription")->ifBool()[0], true);
  const auto& labelledBy = button->properties.at("labelledby").relatedNodes;
  ASSERT_EQ(labelledBy.size(), 1U);
  EXPECT_EQ(capture.nodes.at(static_cast<std::size_t>(labelledBy[0].targetIndex)).backendDOMNodeID, 48);
}

TEST(BrowserAXCanonicalPipeline, HangsBothFramesUnderTheirIframesWithTheirSource) {
  const auto capture = fixtureCapture();
  struct Frame {
    std::string_view frame;
    std::int64_t owner;
    std::optional<std::string> targetID;
  };
  const std::vector<Frame> frames{{kSameSiteFrameID, kSameSiteOwnerBackendID, std::nullopt},
                                  {kCrossSiteFrameID, kCrossSiteOwnerBackendID, std::string(kCrossSiteFrameID)}};
  for (const auto& frame : frames) {
    std::size_t roots = 0;
    for (const auto& node : capture.nodes) {
      if (node.frameID != frame.frame) continue;
      EXPECT_EQ(node.targetID, frame.targetID);
      const auto& parent = capture.nodes.at(static_cast<std::size_t>(node.parentIndex));
      if (parent.frameID == frame.frame) continue;
      ++roots;
      EXPECT_EQ(parent.frameID, kTopFrameID);
      EXPECT_EQ(parent.backendDOMNodeID, frame.owner);
      EXPECT_EQ(node.role, Json("RootWebArea"));
    }
    EXPECT_EQ(roots, 1U) << frame.frame;
  }
  EXPECT_EQ(capture.nodes.front().parentIndex, -1);
  EXPECT_EQ(capture.nodes.front().nodeID, "tab:41:" + std::string(kTopFrameID) + ":13");
}

}  // namespace
}  // namespace browser_provider
