// The walk of one target's frame tree over answers a page cannot shape: limits, repeats and contradictions.
#include "browser_provider/locator/frame_scope/verification/frame_record_walk.hpp"

#include <gtest/gtest.h>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Records = std::expected<std::vector<BrowserLocatorFrameRecord>, Failure>;

Json node(const std::string& id, JsonArray children = {}, Json parent = Json()) {
  JsonObject frame{{"id", id}, {"loaderId", "L-" + id}};
  if (!parent.isNull()) frame.emplace("parentId", std::move(parent));
  JsonObject result{{"frame", std::move(frame)}};
  if (!children.empty()) result.emplace("childFrames", std::move(children));
  return result;
}
Json answer(Json tree) { return JsonObject{{"frameTree", std::move(tree)}}; }

// A chain of frames "f0" (the root) to "f<deepest>".
Json chain(std::size_t deepest) {
  Json tree = node("f" + std::to_string(deepest));
  for (std::size_t depth = deepest; depth-- > 0;) tree = node("f" + std::to_string(depth), {std::move(tree)});
  return tree;
}

JsonArray leaves(std::size_t count, const std::string& prefix) {
  JsonArray children;
  for (std::size_t i = 0; i < count; ++i) children.push_back(node(prefix + std::to_string(i)));
  return children;
}

std::unexpected<Failure> stale(const char* reason) { return std::unexpected(Failure::stalePageReference(reason)); }

TEST(BrowserLocatorFrameRecordWalk, ReadsParentsFromPositionAndTheRootsOwnClaim) {
  struct Case {
    const char* name;
    Json answer;
    std::string frameID;
    Records expected;
  };
  const Case cases[] = {
      {"the main frame has no parent", answer(node("M", {node("A")})), "M", Records{{{"L-M", {}}}}},
      {"a child's parent is its position", answer(node("M", {node("A", {}, "M")})), "A", Records{{{"L-A", "M"}}}},
      {"an out-of-process root states its parent", answer(node("R", {}, "M")), "R", Records{{{"L-R", "M"}}}},
      {"a parent of another type says nothing", answer(node("R", {node("A", {}, 5)}, 5)), "A", Records{{{"L-A", "R"}}}},
      {"a frame not there", answer(node("M", {node("A")})), "Z", Records{}},
      {"a child's parent contradicts its position", answer(node("M", {node("A", {}, "X")})), "M",
       stale("frame-locator-frame-parent-mismatch")},
      {"no frame tree", JsonObject{{"frame", JsonObject{}}}, "M", stale("frame-locator-frame-tree-invalid")},
      {"no object", Json("tree"), "M", stale("frame-locator-frame-tree-invalid")},
      {"an empty node", answer(JsonObject{}), "M", stale("frame-locator-frame-tree-invalid")},
      {"an empty frame", answer(JsonObject{{"frame", JsonObject{}}}), "M", stale("frame-locator-frame-tree-invalid")},
      {"an empty id", answer(node("")), "", stale("frame-locator-frame-tree-invalid")},
      {"no loader", answer(JsonObject{{"frame", JsonObject{{"id", "M"}}}}), "M",
       stale("frame-locator-frame-tree-invalid")},
      {"a child that is no object",
       answer(JsonObject{{"frame", JsonObject{{"id", "M"}, {"loaderId", "L"}}}, {"childFrames", JsonArray{Json(1)}}}),
       "M", stale("frame-locator-frame-tree-invalid")},
      // The repeat fails before the matches are counted, wherever it is.
      {"a repeated id", answer(node("M", {node("A"), node("B", {node("A")})})), "A",
       stale("frame-locator-frame-tree-invalid")},
      {"children that are no array",
       answer(JsonObject{{"frame", JsonObject{{"id", "M"}, {"loaderId", "L"}}}, {"childFrames", JsonObject{}}}), "M",
       stale("frame-locator-frame-children-invalid")},
      {"the deepest accepted nesting", answer(chain(255)), "f255", Records{{{"L-f255", "f254"}}}},
      {"one level deeper", answer(chain(256)), "f0", stale("frame-locator-frame-tree-invalid")},
      {"the most children a node may have", answer(node("M", leaves(4'096, "c"))), "c4095",
       Records{{{"L-c4095", "M"}}}},
      {"one child more", answer(node("M", leaves(4'097, "c"))), "M", stale("frame-locator-frame-children-invalid")},
  };
  for (const Case& c : cases) EXPECT_EQ(findFrameRecords(c.answer, c.frameID), c.expected) << c.name;
}

TEST(BrowserLocatorFrameRecordWalk, HoldsAtMostAHundredThousandFrameIds) {
  // 25 nodes of 4,000 leaves each: with the root and the 25, 100,026 ids, or 100,000 with 26 fewer leaves.
  const auto tree = [](std::size_t leavesTrimmed) {
    JsonArray groups;
    for (std::size_t g = 0; g < 25; ++g)
      groups.push_back(node("g" + std::to_string(g), leaves(4'000, "g" + std::to_string(g) + "-")));
    auto& last = *groups.back().ifObject()->find("childFrames")->second.ifArray();
    last.resize(last.size() - leavesTrimmed);
    return answer(node("M", std::move(groups)));
  };
  EXPECT_EQ(findFrameRecords(tree(26), "M"), (Records{{{"L-M", {}}}}));
  EXPECT_EQ(findFrameRecords(tree(25), "M"), stale("frame-locator-frame-tree-invalid"));
}

}  // namespace
}  // namespace browser_provider
