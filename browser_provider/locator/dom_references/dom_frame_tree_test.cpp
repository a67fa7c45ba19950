// A tab's frame tree as DOM captures parse it, over answers no browser gives: limits, repeats and parents
// that contradict the tree.
#include "browser_provider/locator/dom_references/dom_frame_tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json treeNode(const std::string& id, JsonArray children = {}, Json parent = Json()) {
  JsonObject frame{{"id", id}, {"loaderId", "L-" + id}, {"url", "http://site-a.test/" + id}};
  if (!parent.isNull()) frame.emplace("parentId", std::move(parent));
  JsonObject result{{"frame", std::move(frame)}};
  if (!children.empty()) result.emplace("childFrames", std::move(children));
  return result;
}

Json frameChain(std::size_t deepest) {
  Json tree = treeNode("f" + std::to_string(deepest));
  for (std::size_t depth = deepest; depth-- > 0;) tree = treeNode("f" + std::to_string(depth), {std::move(tree)});
  return tree;
}

JsonArray frameLeaves(std::size_t count) {
  JsonArray children;
  for (std::size_t index = 0; index < count; ++index) children.push_back(treeNode("c" + std::to_string(index)));
  return children;
}

TEST(DOMCUAFrameTreeParse, AcceptsTheLimitsAndRefusesOneBeyondThem) {
  struct Row {
    const char* name;
    Json tree;
    std::string evidence;  // empty: accepted
  };
  const Row rows[] = {
      {"257 levels", frameChain(256), ""},
      {"258 levels", frameChain(257), "frame-tree-invalid"},
      {"4,096 children", treeNode("M", frameLeaves(4'096)), ""},
      {"4,097 children", treeNode("M", frameLeaves(4'097)), "frame-children-invalid"},
      {"children of no array", JsonObject{{"frame", *treeNode("M").find("frame")}, {"childFrames", "x"}},
       "frame-children-invalid"},
      {"one id twice", treeNode("M", {treeNode("A", {treeNode("M")})}), "frame-tree-invalid"},
      {"an empty loader", JsonObject{{"frame", JsonObject{{"id", "M"}, {"loaderId", ""}, {"url", ""}}}},
       "frame-tree-invalid"},
      {"a stated parent that is its position", treeNode("M", {treeNode("A", {}, "M")}), ""},
      {"a child without a stated parent", treeNode("M", {treeNode("A")}), ""},
      {"a parent of another type says nothing", treeNode("M", {treeNode("A", {}, 5)}), ""},
      {"a stated parent elsewhere", treeNode("M", {treeNode("A", {}, "B")}), "frame-parent-mismatch"},
      {"a root with a parent", treeNode("M", {}, "X"), "frame-parent-mismatch"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parseDOMCUAFrameTree(JsonObject{{"frameTree", row.tree}});
    EXPECT_EQ(parsed ? "" : parsed.error().payloadAs<SnapshotInvalidPayload>().evidence, row.evidence);
  }
  const auto tree = parseDOMCUAFrameTree(JsonObject{{"frameTree", treeNode("M", {treeNode("A", {treeNode("B")})})}});
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->entries.size(), 3U);
  EXPECT_TRUE(tree->entries[0].frame.isMain);
  EXPECT_EQ(tree->entries[2].parentID, "A");
  EXPECT_FALSE(parseDOMCUAFrameTree(JsonObject{}));
}

}  // namespace
}  // namespace browser_provider
