// The frame-tree reader's rules and limits, on trees built here (no browser builds a tree 257 frames
// deep or with 4,097 children in a test's time).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/frames/reload_source_read.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json frameNode(JsonObject frame, std::optional<JsonArray> children = std::nullopt) {
  JsonObject node{{"frame", std::move(frame)}};
  if (children) node.emplace("childFrames", std::move(*children));
  return node;
}

JsonObject frameFields(std::string id, Json url = "https://a.test/") {
  return JsonObject{{"id", std::move(id)}, {"loaderId", "loader"}, {"url", std::move(url)}};
}

Failure invalid(std::string evidence) { return Failure::pageSnapshotInvalid("Page.getFrameTree", std::move(evidence)); }

TEST(PageFrameTreeReading, ParsesOneFrameByItsRules) {
  const std::string longURL(kFrameURLMaximumBytes, 'u');
  const std::string longID(kFrameIdentifierMaximumBytes, 'i');
  const auto with = [](JsonObject frame, std::string key, Json value) {
    frame.insert_or_assign(std::move(key), std::move(value));
    return frame;
  };
  struct Case {
    const char* name;
    Json node;
    std::expected<BrowserPageFrame, Failure> expected;
  };
  const auto base = frameFields("F");
  const std::vector<Case> cases = {
      {"plain", frameNode(base), BrowserPageFrame{"F", "loader", "https://a.test/", true}},
      {"fragment appended", frameNode(with(base, "urlFragment", "#top")),
       BrowserPageFrame{"F", "loader", "https://a.test/#top", true}},
      {"empty fragment", frameNode(with(base, "urlFragment", "")), BrowserPageFrame{"F", "loader", "https://a.test/", true}},
      {"fragment without #", frameNode(with(base, "urlFragment", "top")), std::unexpected(invalid("frame-url-fragment-invalid"))},
      {"fragment not a string", frameNode(with(base, "urlFragment", std::int64_t{1})),
       std::unexpected(invalid("frame-url-fragment-invalid"))},
      {"fragment with NUL", frameNode(with(base, "urlFragment", std::string("#a\0b", 4))),
       std::unexpected(invalid("frame-url-fragment-invalid"))},
      {"url at its limit", frameNode(with(base, "url", longURL)), BrowserPageFrame{"F", "loader", longURL, true}},
      {"url at its limit, empty fragment", frameNode(with(with(base, "url", longURL), "urlFragment", "")),
       BrowserPageFrame{"F", "loader", longURL, true}},
      {"joined url one byte over", frameNode(with(with(base, "url", longURL), "urlFragment", "#")),
       std::unexpected(invalid("frame-url-oversized"))},
      {"url over", frameNode(with(base, "url", longURL + "u")), std::unexpected(invalid("frame-invalid"))},
      {"empty url", frameNode(with(base, "url", "")), BrowserPageFrame{"F", "loader", "", true}},
      {"id at its limit", frameNode(frameFields(longID)), BrowserPageFrame{longID, "loader", "https://a.test/", true}},
      {"id over", frameNode(frameFields(longID + "i")), std::unexpected(invalid("frame-invalid"))},
      {"empty id", frameNode(frameFields("")), std::unexpected(invalid("frame-invalid"))},
      {"empty loader id", frameNode(with(base, "loaderId", "")), std::unexpected(invalid("frame-invalid"))},
      {"id with NUL", frameNode(frameFields(std::string("F\0", 2))), std::unexpected(invalid("frame-invalid"))},
      {"url not a string", frameNode(with(base, "url", Json())), std::unexpected(invalid("frame-invalid"))},
      {"no frame", Json(JsonObject{}), std::unexpected(invalid("frame-invalid"))},
      {"frame not an object", Json(JsonObject{{"frame", "F"}}), std::unexpected(invalid("frame-invalid"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseBrowserPageFrame(c.node, true), c.expected);
  }
}

// A chain of `depth` frames below the root.
Json chain(std::size_t depth) {
  Json node = frameNode(frameFields("F" + std::to_string(depth)));
  for (std::size_t level = depth; level-- > 0;) node = frameNode(frameFields("F" + std::to_string(level)), JsonArray{node});
  return node;
}

// A root with `branches` children of `leaves` children each, and `extra` more under the last one.
Json broad(std::size_t branches, std::size_t leaves, std::size_t extra = 0) {
  JsonArray children;
  for (std::size_t b = 0; b < branches; ++b) {
    JsonArray grandchildren(leaves + (b + 1 == branches ? extra : 0), frameNode(frameFields("leaf")));
    children.push_back(frameNode(frameFields("branch"), std::move(grandchildren)));
  }
  return frameNode(frameFields("root"), std::move(children));
}

TEST(PageFrameTreeReading, WalksTheTreeWithinItsLimits) {
  struct Case {
    const char* name;
    Json tree;
    std::expected<std::size_t, Failure> frames;
  };
  const auto limit = [](std::uint64_t maximum) {
    return std::unexpected(Failure::resourceLimit(BrowserProgramResource::pageVisibleTextFrames, maximum));
  };
  std::vector<Case> cases;
  cases.push_back({"256 levels deep", chain(256), 257});
  cases.push_back({"257 levels deep", chain(257), limit(256)});
  cases.push_back({"4,096 children", broad(1, 4096), 4098});
  cases.push_back({"4,097 children", broad(1, 4097), std::unexpected(invalid("child-frames-invalid"))});
  cases.push_back({"100,000 frames", broad(41, 2438), 100'000});
  cases.push_back({"100,001 frames", broad(41, 2438, 1), limit(100'000)});
  cases.push_back({"no child frames", frameNode(frameFields("root"), std::nullopt), 1});
  JsonObject notArray{{"frame", frameFields("root")}, {"childFrames", JsonObject{}}};
  cases.push_back({"child frames an object", Json(notArray), std::unexpected(invalid("child-frames-invalid"))});
  cases.push_back({"child not an object", frameNode(frameFields("root"), JsonArray{frameNode(frameFields("a")), "b"}),
                   std::unexpected(invalid("child-frame-not-object"))});
  // The walk is in order: a bad frame deep in the first child is met before a bad second child.
  cases.push_back({"first failure in order",
                   frameNode(frameFields("root"), JsonArray{frameNode(frameFields("a"), JsonArray{frameNode(frameFields(""))}), "b"}),
                   std::unexpected(invalid("frame-invalid"))});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto frames = collectBrowserPageFrames(c.tree);
    if (!c.frames) {
      ASSERT_FALSE(frames);
      EXPECT_EQ(frames.error(), c.frames.error());
    } else {
      ASSERT_TRUE(frames) << frames.error().code();
      EXPECT_EQ(frames->size(), *c.frames);
    }
  }
}

TEST(PageFrameTreeReading, ListsFramesInPreOrderWithOnlyTheRootMain) {
  const auto tree = frameNode(frameFields("root"),
                              JsonArray{frameNode(frameFields("a"), JsonArray{frameNode(frameFields("a1"))}),
                                        frameNode(frameFields("b"))});
  auto frames = collectBrowserPageFrames(tree);
  ASSERT_TRUE(frames);
  std::vector<std::pair<std::string, bool>> seen;
  for (const auto& frame : *frames) seen.emplace_back(frame.frameID, frame.isMain);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"root", true}, {"a", false}, {"a1", false}, {"b", false}}));
}

TEST(PageFrameTreeReading, ReloadsOnlyDocumentsFromTheWeb) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://a.test/page#part", true}, {"HTTP://a.test:8080/", true}, {"hTTps://a.test", true},
      {"https://@a.test/", false},          {"file:///etc/hosts", false}, {"about:blank", false},
      {"chrome://settings", false},        {"https://user@a.test/", false}, {"https://:secret@a.test/", false},
      {"https://user:secret@a.test/", false}, {"http:///path", false},   {"", false},
      {"data:text/html,hi", false},        {"not a url", false},
  };
  for (const auto& [url, accepted] : cases) {
    const auto checked = checkReloadSource(url);
    EXPECT_EQ(checked.has_value(), accepted) << url;
    if (!accepted && !checked) {
      EXPECT_EQ(checked.error(), Failure::pageReloadSourceUnsupported(url)) << url;
    }
  }
}

}  // namespace
}  // namespace browser_provider
