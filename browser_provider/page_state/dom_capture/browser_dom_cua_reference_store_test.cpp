// The node ids a registration of DOM captures hands out: stable within a document, never handed out twice
// in it, numbered again for a new one, and refused whole when a capture cannot be trusted.
#include "browser_provider/page_state/dom_capture/browser_dom_cua_reference_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace browser_provider {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;
using StoreCaptures = std::vector<BrowserDOMCUAFrameCapture>;

const BrowserPageTarget kStoreTab{"instance-1", "connection-1", 7};

struct StoreElement {
  std::string localRef;
  bool interactive = true;
};

std::vector<BrowserVisibleTextCandidate> storeCandidates(const BrowserPageFrame& frame,
                                                         const std::vector<StoreElement>& elements) {
  std::vector<BrowserVisibleTextCandidate> candidates;
  for (const auto& element : elements) {
    candidates.push_back(
        {frame.frameID + '\x1f' + frame.loaderID + '\x1f' + element.localRef,
         {frame.frameID, frame.loaderID, element.localRef},
         JsonObject{{"tagName", "button"}, {"text", element.localRef}, {"interactive", element.interactive}}});
  }
  return candidates;
}

BrowserDOMCUAFrameCapture storeMainCapture(const std::string& loader, const std::vector<StoreElement>& elements) {
  BrowserDOMCUAFrameCapture capture;
  capture.projection.frame = {"main", loader, "http://site-a.test/", true};
  capture.projection.viewport = {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}, {"scale", 1}};
  capture.projection.candidates = storeCandidates(capture.projection.frame, elements);
  capture.path = {{"main", loader, std::nullopt, std::nullopt, std::nullopt}};
  return capture;
}

BrowserDOMCUAFrameCapture storeChildCapture(const std::string& mainLoader, const std::vector<StoreElement>& elements) {
  BrowserDOMCUAFrameCapture capture;
  capture.projection.frame = {"child", "child-loader", "http://site-a.test/child", false};
  capture.projection.candidates = storeCandidates(capture.projection.frame, elements);
  capture.path = {{"main", mainLoader, std::nullopt, std::nullopt, std::nullopt},
                  {"child", "child-loader", "main", 400.0, 200.0}};
  return capture;
}

std::vector<std::string> nodeIDsOf(const JsonArray& elements) {
  std::vector<std::string> ids;
  for (const auto& element : elements) ids.push_back(*element.findString("node_id"));
  return ids;
}

std::string storeEvidence(const BrowserProgramFailure& failure) {
  if (failure.kind() == BrowserProgramFailure::Case::pageSnapshotInvalid) {
    return failure.payloadAs<SnapshotInvalidPayload>().evidence;
  }
  return failure.payloadAs<std::string>();
}

TEST(BrowserDOMCUAReferenceStore, KeepsIdsWithinADocumentAndStartsAgainForANewOne) {
  BrowserDOMCUAReferenceStore store;
  auto first = store.registerCaptures(
      "session-1", kStoreTab,
      {storeMainCapture("loader-1", {{"node-1"}, {"node-2"}}), storeChildCapture("loader-1", {{"node-1"}})});
  ASSERT_TRUE(first) << storeEvidence(first.error());
  EXPECT_EQ(nodeIDsOf(*first), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(*(*first)[0].findString("text"), "node-1");
  auto inner = store.resolveNode("session-1", kStoreTab, "3");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->frameID, "child");
  EXPECT_EQ(inner->localReference, "node-1");
  EXPECT_EQ(inner->framePath.size(), 2U);
  EXPECT_EQ(store.resolveNode("session-1", kStoreTab, "1")->framePath.size(), 1U);

  // The second element went away, a new one came: the others keep their ids, the gone one resolves no more.
  auto second =
      store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", {{"node-3"}, {"node-1"}})});
  ASSERT_TRUE(second);
  EXPECT_EQ(nodeIDsOf(*second), (std::vector<std::string>{"4", "1"}));
  const auto gone = store.resolveNode("session-1", kStoreTab, "2");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind(), BrowserProgramFailure::Case::stalePageReference);
  EXPECT_EQ(storeEvidence(gone.error()), "DOM node 2 is stale or missing");

  // Forgotten nodes resolve nothing, yet the next read of the same document keeps the numbering.
  store.forgetNodes("session-1", kStoreTab);
  EXPECT_FALSE(store.resolveNode("session-1", kStoreTab, "1"));
  auto again = store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", {{"node-1"}})});
  ASSERT_TRUE(again);
  EXPECT_EQ(nodeIDsOf(*again), (std::vector<std::string>{"1"}));

  // Another document of the tab numbers from "1"; another session or tab never sees these ids.
  auto navigated = store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-2", {{"node-9"}})});
  ASSERT_TRUE(navigated);
  EXPECT_EQ(nodeIDsOf(*navigated), (std::vector<std::string>{"1"}));
  EXPECT_EQ(store.resolveNode("session-1", kStoreTab, "1")->loaderID, "loader-2");
  EXPECT_FALSE(store.resolveNode("session-2", kStoreTab, "1"));
  EXPECT_FALSE(store.resolveNode("session-1", BrowserPageTarget{"instance-1", "connection-1", 8}, "1"));
}

TEST(BrowserDOMCUAReferenceStore, RefusesARegistrationThatCannotBeTrustedAndKeepsWhatItHad) {
  struct Case {
    const char* name;
    StoreCaptures captures;
    const char* evidence;
  };
  auto wrongPath = storeChildCapture("loader-1", {{"node-1"}});
  wrongPath.path.front().frameID = "elsewhere";
  auto otherDocument = storeMainCapture("loader-1", {{"node-6"}});
  otherDocument.projection.candidates.front().reference.loaderID = "loader-0";
  const std::vector<Case> cases = {
      {"nothing captured", {}, "child-frame-dom-cua-target-routing-unverified"},
      {"child frame first", {storeChildCapture("loader-1", {})}, "child-frame-dom-cua-target-routing-unverified"},
      {"path from another frame",
       {storeMainCapture("loader-1", {}), wrongPath},
       "child-frame-dom-cua-target-routing-unverified"},
      {"element not interactive", {storeMainCapture("loader-1", {{"node-5", false}})}, "invalid-node-identity"},
      {"element twice", {storeMainCapture("loader-1", {{"node-5"}, {"node-5"}})}, "invalid-node-identity"},
      {"element of another document", {otherDocument}, "invalid-node-identity"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    BrowserDOMCUAReferenceStore store;
    ASSERT_TRUE(store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", {{"a"}})}));
    auto refused = store.registerCaptures("session-1", kStoreTab, test.captures);
    ASSERT_FALSE(refused);
    EXPECT_EQ(storeEvidence(refused.error()), test.evidence);
    EXPECT_EQ(store.resolveNode("session-1", kStoreTab, "1")->localReference, "a");
  }
}

// An id a program kept must not come to name another element: past the bound, the identities the latest read
// did not see are forgotten, and numbering goes on instead of starting again.
TEST(BrowserDOMCUAReferenceStore, NeverHandsOutAnIdTwiceInOneDocument) {
  BrowserDOMCUAReferenceStore store;
  for (std::size_t round = 0; round <= kDOMCUAPublicIDsMaximum / 1000; ++round) {
    std::vector<StoreElement> elements;
    for (std::size_t index = 0; index < 1000; ++index) {
      elements.push_back({"node-" + std::to_string(round * 1000 + index)});
    }
    if (round > 0) elements.front() = {"kept"};
    ASSERT_TRUE(store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", elements)}));
  }
  const auto kept = store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", {{"kept"}, {"x"}})});
  ASSERT_TRUE(kept);
  EXPECT_EQ(nodeIDsOf(*kept), (std::vector<std::string>{"1001", "5997"}));
  EXPECT_FALSE(store.resolveNode("session-1", kStoreTab, "1"));
  // The first element, unseen since, comes back under a new id.
  const auto back = store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", {{"node-0"}})});
  ASSERT_TRUE(back);
  EXPECT_EQ(nodeIDsOf(*back), (std::vector<std::string>{"5998"}));
}

}  // namespace
}  // namespace browser_provider
