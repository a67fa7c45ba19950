// The frame-tree readers' rules and limits, on trees and texts built here (no browser builds a tree 257 frames
// deep or with 4,097 children in a test's time).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree_walk.hpp"
#include "browser_provider/prepared_sessions/frames/reload_source_read.hpp"
#include "foundation/json/json_text.hpp"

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

// The frame list read straight from a result's text against the reading it replaces (the text decoded
// into the provider's value, then its "frameTree" collected): both give the same frames or the same
// failure, on texts where a reader of its own could go its own way.
using JSONDecode = BrowserProgramJSONDecodeFailure;
using FrameListReading = std::expected<std::vector<BrowserPageFrame>, FrameTreeTextFailure>;

FrameListReading readThroughDecodedValue(std::string_view text) {
  auto value = decodeBrowserProgramJSON(text);
  if (!value) return std::unexpected(value.error());
  auto tree = frame_tree_walk::frameTreeOf<Json>(*value);
  if (!tree) return std::unexpected(tree.error());
  auto frames = collectBrowserPageFrames(**tree);
  if (!frames) return std::unexpected(frames.error());
  return std::move(*frames);
}

// The main frame as the decoded value gave it: only the root is read, so the walk's limits do not apply.
std::expected<BrowserPageFrame, FrameTreeTextFailure> mainFrameThroughDecodedValue(std::string_view text) {
  auto value = decodeBrowserProgramJSON(text);
  if (!value) return std::unexpected(value.error());
  auto tree = frame_tree_walk::frameTreeOf<Json>(*value);
  if (!tree) return std::unexpected(tree.error());
  auto root = parseBrowserPageFrame(**tree, true);
  if (!root) return std::unexpected(root.error());
  return std::move(*root);
}

Failure frameCountOrDepthLimit(std::uint64_t maximum) {
  return Failure::resourceLimit(BrowserProgramResource::pageVisibleTextFrames, maximum);
}

Json answerNode(std::string id, JsonArray children = {}) {
  JsonObject node{{"frame", JsonObject{{"id", id}, {"loaderId", "L" + id}, {"url", "https://a.test/" + id}}}};
  if (!children.empty()) node.emplace("childFrames", std::move(children));
  return node;
}

std::string frameTreeAnswer(Json tree) { return foundation::writeJson(Json(JsonObject{{"frameTree", std::move(tree)}})).value(); }

std::string chainFrameTreeAnswer(std::size_t below) {
  Json tree = answerNode("F" + std::to_string(below));
  for (std::size_t level = below; level-- > 0;) tree = answerNode("F" + std::to_string(level), JsonArray{tree});
  return frameTreeAnswer(std::move(tree));
}

// A root with `branches` children of `leaves` children each, and `extra` more under the last one.
std::string broadFrameTreeAnswer(std::size_t branches, std::size_t leaves, std::size_t extra = 0) {
  JsonArray children;
  for (std::size_t b = 0; b < branches; ++b) {
    JsonArray grandchildren(leaves + (b + 1 == branches ? extra : 0), answerNode("leaf"));
    children.push_back(answerNode("branch" + std::to_string(b), std::move(grandchildren)));
  }
  return frameTreeAnswer(answerNode("root", std::move(children)));
}

// A frame tree whose root frame carries `extra` members after its own (text of `"name":value` pairs).
std::string rootFrameWith(std::string_view extra) {
  return R"({"frameTree":{"frame":{"id":"R","loaderId":"L","url":"u")" + std::string(extra) + "}}}";
}

// `containers` arrays nested in the root frame tree's object, which is inside two objects already.
std::string rootWithNestedArrays(std::size_t containers) {
  return R"({"frameTree":{"frame":{"id":"R","loaderId":"L","url":"u"},"nested":)" + std::string(containers, '[') +
         std::string(containers, ']') + "}}";
}

std::string rootFrameWithMembers(std::size_t count, std::string_view last) {
  std::string members;
  for (std::size_t index = 0; index < count; ++index) members += ",\"m" + std::to_string(index) + "\":0";
  return rootFrameWith(members + std::string(last));
}

TEST(PageFrameTreeText, ReadsAsTheDecodedValueIsRead) {
  struct Case {
    const char* name;
    std::string text;
    std::expected<std::size_t, FrameTreeTextFailure> outcome;
  };
  const std::vector<Case> cases = {
      // Texts that are no value.
      {"empty text", "", std::unexpected(JSONDecode::invalidText)},
      {"cut short", R"({"frameTree":{"frame":{"id":"R")", std::unexpected(JSONDecode::invalidText)},
      {"trailing bytes", rootFrameWith("") + " x", std::unexpected(JSONDecode::invalidText)},
      {"trailing comma", rootFrameWith(","), std::unexpected(JSONDecode::invalidText)},
      {"invalid UTF-8", rootFrameWith(",\"x\":\"\xff\""), std::unexpected(JSONDecode::invalidText)},
      {"lone surrogate escape", rootFrameWith(",\"x\":\"\\ud800\""), std::unexpected(JSONDecode::invalidText)},
      {"number over a double", rootFrameWith(",\"x\":1e400"), std::unexpected(JSONDecode::nonFiniteNumber)},
      {"largest double", rootFrameWith(",\"x\":1.7976931348623157e308"), 1},
      {"repeated key", rootFrameWith(",\"url\":\"v\""), std::unexpected(JSONDecode::equivalentKeys)},
      {"equivalent keys", rootFrameWith(",\"\\u00e9\":1,\"e\\u0301\":2"), std::unexpected(JSONDecode::equivalentKeys)},
      {"ASCII key after its equivalent", rootFrameWith(",\"\\u212a\":1,\"K\":2"), std::unexpected(JSONDecode::equivalentKeys)},
      {"equivalent of an ASCII key after it", rootFrameWith(",\"K\":1,\"\\u212a\":2"), std::unexpected(JSONDecode::equivalentKeys)},
      {"distinct non-ASCII keys", rootFrameWith(",\"\\u00e9\":1,\"\\u00e8\":2"), 1},
      {"repeat in a long object", rootFrameWithMembers(40, ",\"m3\":1"), std::unexpected(JSONDecode::equivalentKeys)},
      {"equivalent in a long object", rootFrameWithMembers(40, ",\"\\u212a\":1,\"K\":2"), std::unexpected(JSONDecode::equivalentKeys)},
      {"long object, keys distinct", rootFrameWithMembers(40, ""), 1},
      {"repeated frame", R"({"frameTree":{"frame":{"id":"R","loaderId":"L","url":"u"},"frame":{}}})",
       std::unexpected(JSONDecode::equivalentKeys)},
      {"keys alike in separate objects", R"({"frameTree":{"frame":{"id":"R","loaderId":"L","url":"u"},"x":{"frame":1}}})", 1},
      {"1,024 containers deep", rootWithNestedArrays(1'022), 1},
      {"1,025 containers deep", rootWithNestedArrays(1'023), std::unexpected(JSONDecode::depthExceeded)},
      // Values that are no frame tree.
      {"scalar answer", R"("frameTree")", std::unexpected(invalid("frame-tree-invalid"))},
      {"no frame tree", "{}", std::unexpected(invalid("frame-tree-invalid"))},
      {"frame tree an array", R"({"frameTree":[]})", std::unexpected(invalid("frame-tree-invalid"))},
      {"no frame", R"({"frameTree":{}})", std::unexpected(invalid("frame-invalid"))},
      {"frame a string", R"({"frameTree":{"frame":"R"}})", std::unexpected(invalid("frame-invalid"))},
      {"no loader", R"({"frameTree":{"frame":{"id":"R","url":"u"}}})", std::unexpected(invalid("frame-invalid"))},
      {"id a number", R"({"frameTree":{"frame":{"id":1,"loaderId":"L","url":"u"}}})", std::unexpected(invalid("frame-invalid"))},
      {"escaped NUL in an id", R"({"frameTree":{"frame":{"id":"R\u0000","loaderId":"L","url":"u"}}})",
       std::unexpected(invalid("frame-invalid"))},
      {"fragment without #", rootFrameWith(R"(,"urlFragment":"top")"), std::unexpected(invalid("frame-url-fragment-invalid"))},
      {"escaped fragment", rootFrameWith(R"(,"urlFragment":"\u0023top")"), 1},
      {"child frames an object", R"({"frameTree":{"frame":{"id":"R","loaderId":"L","url":"u"},"childFrames":{}}})",
       std::unexpected(invalid("child-frames-invalid"))},
      {"child not an object", R"({"frameTree":{"frame":{"id":"R","loaderId":"L","url":"u"},"childFrames":[null]}})",
       std::unexpected(invalid("child-frame-not-object"))},
      {"children before their frame",
       R"({"frameTree":{"childFrames":[{"frame":{"id":"C","loaderId":"L","url":"v"}}],"frame":{"id":"R","loaderId":"L","url":"u"}}})", 2},
      {"bad child before a bad frame",
       R"({"frameTree":{"childFrames":[1],"frame":{"id":"","loaderId":"L","url":"u"}}})", std::unexpected(invalid("frame-invalid"))},
      // The limits.
      {"256 levels deep", chainFrameTreeAnswer(256), 257},
      {"257 levels deep", chainFrameTreeAnswer(257), std::unexpected(frameCountOrDepthLimit(256))},
      {"4,096 children", broadFrameTreeAnswer(1, 4'096), 4'098},
      {"4,097 children", broadFrameTreeAnswer(1, 4'097), std::unexpected(invalid("child-frames-invalid"))},
      {"100,000 frames", broadFrameTreeAnswer(41, 2'438), 100'000},
      {"100,001 frames", broadFrameTreeAnswer(41, 2'438, 1), std::unexpected(frameCountOrDepthLimit(100'000))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = readBrowserPageFrames(c.text);
    EXPECT_EQ(read, readThroughDecodedValue(c.text));
    const auto main = readBrowserPageMainFrame(c.text);
    EXPECT_EQ(main, mainFrameThroughDecodedValue(c.text));
    // Past the syntax, only the root's own rules refuse the main frame.
    if (read) {
      EXPECT_EQ(main, read->front());
    }
    if (c.outcome) {
      ASSERT_TRUE(read);
      EXPECT_EQ(read->size(), *c.outcome);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.outcome.error());
    }
  }
}

TEST(PageFrameTreeText, KeepsEveryFrameAsWritten) {
  // Escapes unescaped, also where a string starts with one (the parser unescapes into a buffer of its
  // own, which the next string reuses), strings left whole beside them, the fragment joined, pre-order
  // with only the root main.
  const std::string text =
      R"({"frameTree":{"frame":{"id":"R\u0031","loaderId":"L\"1\"","url":"https:\/\/a.test\/","urlFragment":"#\u00e9"},)"
      R"("childFrames":[{"frame":{"id":"A","loaderId":"LA","url":"https://a.test/a"},"childFrames":[)"
      R"({"frame":{"id":"A1","loaderId":"LA1","url":"about:blank"}}]},)"
      R"({"frame":{"id":"\u0042\t","loaderId":"\u004cB","url":"\u0068ttps://b.test/\u4e2d"}}]}})";
  const std::vector<BrowserPageFrame> expected = {
      {"R1", "L\"1\"", "https://a.test/#\xc3\xa9", true},
      {"A", "LA", "https://a.test/a", false},
      {"A1", "LA1", "about:blank", false},
      {"B\t", "LB", "https://b.test/\xe4\xb8\xad", false},
  };
  EXPECT_EQ(readBrowserPageFrames(text), FrameListReading(expected));
  EXPECT_EQ(readThroughDecodedValue(text), FrameListReading(expected));
}

}  // namespace
}  // namespace browser_provider
