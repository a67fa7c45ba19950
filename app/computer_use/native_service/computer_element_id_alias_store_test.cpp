#include "app/computer_use/native_service/computer_element_id_alias_store.hpp"
#include "app/computer_use/native_service/computer_inspect_aliases.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"
#include "app/computer_use/request_model/testing/test_element_identity.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using wayfern::testing::text;
using AliasCase = ComputerElementIDAliasFailure::Case;

ComputerToolCallScope turnScope(int thread, const std::string& turn, int generation = 1) {
  return ComputerToolCallScope::runtime(AgentRuntimeGeneration{*foundation::Uuid::parse(
                                            "00000000-0000-0000-0000-00000000000" + std::to_string(generation))},
                                        *ThreadID::initValidatingAppServerValue("thread-" + std::to_string(thread)),
                                        *AgentTurnID::initValidatingAppServerValue(turn));
}

ComputerElementReferenceDescriptor elementAt(const std::string& id, std::string identifier, std::uint32_t window = 7,
                                             std::int32_t process = 100) {
  return ComputerElementReferenceDescriptor{window, process, *ComputerAccessibilityElementID::parse(id), "state",
                                            ComputerElementReferenceAnchor{std::move(identifier), "AXButton", {}, {}, {}},
                                            std::nullopt};
}

class ComputerElementIDAliasStoreTest : public ::testing::Test {
 protected:
  foundation::VirtualClock clock_;
  ComputerElementIDAliasStore store_{clock_};
  ComputerToolCallScope scope_ = turnScope(1, "turn-1");
};

TEST_F(ComputerElementIDAliasStoreTest, MintsInAscendingIdOrderAndReusesWithinTheThread) {
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "one")}}, scope_, 7), (ComputerElementAliasesByID{{"0/1", "e1"}}));
  EXPECT_EQ(store_.assign({{"0/3", elementAt("0/3", "b")}, {"0/2", elementAt("0/2", "a")}}, scope_, 7),
            (ComputerElementAliasesByID{{"0/2", "e2"}, {"0/3", "e3"}}));
  // A later turn of the same thread sees the same element: the same alias.
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "one")}}, turnScope(1, "turn-2"), 7), (ComputerElementAliasesByID{{"0/1", "e1"}}));
  // Another process under the same id, another thread, another window: new aliases.
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "one", 7, 101)}}, scope_, 7), (ComputerElementAliasesByID{{"0/1", "e4"}}));
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "one")}}, turnScope(2, "turn-1"), 7), (ComputerElementAliasesByID{{"0/1", "e5"}}));
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "one", 8)}}, scope_, 8), (ComputerElementAliasesByID{{"0/1", "e6"}}));
  EXPECT_EQ(store_.assign({}, scope_, 7), ComputerElementAliasesByID{});
  EXPECT_EQ(store_.entryCount(), 6u);
}

TEST_F(ComputerElementIDAliasStoreTest, RefusesSourcesThatDoNotMatchAndLeavesTheStoreAsItWas) {
  const auto refused = store_.assign({{"0/1", elementAt("0/1", "a")}, {"0/2", elementAt("0/9", "b")}}, scope_, 7);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(text(refused.error().jsonValue()), R"({"elementId":"0/2","error":"elementIdAliasSourceInvalid"})");
  EXPECT_EQ(store_.entryCount(), 0u);
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "a", 8)}}, scope_, 7).error().kind, AliasCase::invalidSourceElementID);
  // Nothing was minted by the refused calls: numbering starts at e1.
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "a")}}, scope_, 7), (ComputerElementAliasesByID{{"0/1", "e1"}}));
}

TEST_F(ComputerElementIDAliasStoreTest, ResolvesOnlyWithinTheThreadAndWindow) {
  ASSERT_TRUE(store_.assign({{"0/1", elementAt("0/1", "a")}}, scope_, 7).has_value());
  EXPECT_EQ(store_.resolve("e1", turnScope(1, "turn-9"), 7), elementAt("0/1", "a"));
  const std::pair<std::expected<ComputerElementReferenceDescriptor, ComputerElementIDAliasFailure>, std::string> cases[] = {
      {store_.resolve("e1", turnScope(2, "turn-1"), 7), R"({"elementId":"e1","error":"elementIdAliasScopeMismatch"})"},
      {store_.resolve("e1", turnScope(1, "turn-1", 2), 7), R"({"elementId":"e1","error":"elementIdAliasScopeMismatch"})"},
      {store_.resolve("e1", ComputerToolCallScope::debug(), 7), R"({"elementId":"e1","error":"elementIdAliasScopeMismatch"})"},
      {store_.resolve("e1", scope_, 9), R"({"actualWindowId":9,"elementId":"e1","error":"elementIdAliasWindowMismatch","expectedWindowId":7})"},
      {store_.resolve("e2", scope_, 7), R"({"elementId":"e2","error":"elementIdAliasUnavailable","windowId":7})"},
  };
  for (const auto& [outcome, expected] : cases) {
    ASSERT_FALSE(outcome.has_value()) << expected;
    EXPECT_EQ(text(outcome.error().jsonValue()), expected);
  }
}

TEST_F(ComputerElementIDAliasStoreTest, CapacityIsCheckedBeforeAnyAliasIsMinted) {
  ComputerElementDescriptorsByID many;
  for (int index = 0; index < 16383; ++index) {
    const std::string id = "0/" + std::to_string(index);
    many.emplace(id, elementAt(id, "x" + std::to_string(index)));
  }
  ASSERT_TRUE(store_.assign(many, scope_, 7).has_value());
  const auto full = store_.assign({{"m/1", elementAt("m/1", "p")}, {"m/2", elementAt("m/2", "q")}}, scope_, 7);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(text(full.error().jsonValue()), R"({"error":"elementIdAliasCapacityExceeded"})");
  EXPECT_EQ(store_.entryCount(), 16383u);
  // Released entries make room; numbering continues after the removal.
  store_.removeAll();
  EXPECT_EQ(store_.assign({{"m/1", elementAt("m/1", "p")}}, scope_, 7), (ComputerElementAliasesByID{{"m/1", "e16384"}}));
}

TEST_F(ComputerElementIDAliasStoreTest, RefreshIsAllOrNothing) {
  ASSERT_TRUE(store_.assign({{"0/1", elementAt("0/1", "a")}, {"0/2", elementAt("0/2", "b")}}, scope_, 7).has_value());
  auto moved = elementAt("0/5", "a");
  const auto rejected = store_.refresh({{"e1", moved}, {"e2", elementAt("0/2", "other")}}, scope_, 7);
  ASSERT_FALSE(rejected.has_value());
  EXPECT_EQ(text(rejected.error().jsonValue()), R"({"elementId":"e2","error":"elementIdAliasRefreshRejected"})");
  EXPECT_EQ(store_.resolve("e1", scope_, 7), elementAt("0/1", "a"));  // the first pair was not written either
  ASSERT_TRUE(store_.refresh({{"e1", moved}}, scope_, 7).has_value());
  EXPECT_EQ(store_.resolve("e1", scope_, 7), moved);
  EXPECT_EQ(store_.refresh({{"e1", elementAt("0/5", "a", 7, 101)}}, scope_, 7).error().kind, AliasCase::refreshRejected);
  EXPECT_EQ(store_.refresh({{"e9", moved}}, scope_, 7).error().kind, AliasCase::unavailable);
}

TEST_F(ComputerElementIDAliasStoreTest, ReuseFollowsTheNewestEntryOfAnElementId) {
  ASSERT_TRUE(store_.assign({{"0/1", elementAt("0/1", "old")}}, scope_, 7).has_value());
  clock_.advance(std::chrono::seconds(1));
  ASSERT_TRUE(store_.assign({{"0/1", elementAt("0/1", "new")}}, scope_, 7).has_value());  // e2 now holds 0/1
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "new")}}, scope_, 7), (ComputerElementAliasesByID{{"0/1", "e2"}}));
  // The older entry is no longer found by id, so its element gets a new alias.
  EXPECT_EQ(store_.assign({{"0/1", elementAt("0/1", "old")}}, scope_, 7), (ComputerElementAliasesByID{{"0/1", "e3"}}));
}

TEST_F(ComputerElementIDAliasStoreTest, ReleasesByThread) {
  const auto debug = ComputerToolCallScope::debug();
  ASSERT_TRUE(store_.assign({{"0/1", elementAt("0/1", "a")}}, scope_, 7).has_value());
  ASSERT_TRUE(store_.assign({{"0/1", elementAt("0/1", "a")}}, turnScope(2, "t"), 7).has_value());
  ASSERT_TRUE(store_.assign({{"0/1", elementAt("0/1", "a")}}, debug, 7).has_value());
  store_.releaseScopes(scope_.runtimeTurn()->generation, scope_.runtimeTurn()->threadID);
  EXPECT_EQ(store_.entryCount(), 2u);
  store_.release(debug);
  EXPECT_EQ(store_.entryCount(), 1u);
  store_.release(turnScope(2, "another turn"));
  EXPECT_EQ(store_.entryCount(), 0u);
}

TEST(ComputerToolCallScope, EqualityAndThreadSharing) {
  const auto a = turnScope(1, "t1");
  EXPECT_EQ(a, turnScope(1, "t1"));
  EXPECT_NE(a, turnScope(1, "t2"));
  EXPECT_TRUE(a.sharesThread(turnScope(1, "t2")));
  EXPECT_FALSE(a.sharesThread(turnScope(1, "t1", 2)));
  EXPECT_FALSE(a.sharesThread(ComputerToolCallScope::debug()));
  EXPECT_TRUE(ComputerToolCallScope::debug().sharesThread(ComputerToolCallScope::debug()));
  EXPECT_EQ(std::hash<ComputerToolCallScope>{}(a), std::hash<ComputerToolCallScope>{}(turnScope(1, "t1")));
  EXPECT_NE(std::hash<ComputerToolCallScope>{}(a), std::hash<ComputerToolCallScope>{}(ComputerToolCallScope::debug()));
}

TEST(ComputerElementIDAliasFailure, ResolutionFailuresKeepTheirOwnCode) {
  using ResolutionFailure = ComputerElementReferenceResolutionFailure;
  const auto changed = ComputerElementIDAliasFailure::resolutionFailed(
      "e4", ResolutionFailure::of(ResolutionFailure::Case::elementChanged, 7, "e4"));
  EXPECT_EQ(text(changed.jsonValue()), R"({"elementId":"e4","error":"elementIdChanged","windowId":7})");
  const auto inspection = ComputerElementIDAliasFailure::resolutionFailed(
      "e4", ResolutionFailure::inspectionFailed(ComputerInspectFailure(ComputerInspectFailure::Case::cancelled, 7)));
  EXPECT_EQ(text(inspection.jsonValue()),
            R"({"cause":{"error":"cancelled","windowId":7},"elementId":"e4","error":"elementIdResolutionFailed"})");
}

TEST_F(ComputerElementIDAliasStoreTest, InspectAnswersNameElementsByTheirAliases) {
  ComputerInspectResult result;
  result.windowID = 7;
  ComputerInspectElement child;
  child.id = "0/0/1";
  ComputerInspectElement parent;
  parent.id = "0/0";
  parent.children = {child};
  result.elements = {parent};
  result.referenceDescriptors = {{"0/0", elementAt("0/0", "group")}, {"0/0/1", elementAt("0/0/1", "ok")}};

  const auto first = aliasedInspectResult(result, store_, scope_);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->elements[0].id, "e1");
  EXPECT_EQ(first->elements[0].children[0].id, "e2");
  // The same elements read again in the same thread keep their aliases.
  const auto again = aliasedInspectResult(result, store_, scope_);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->elements[0].children[0].id, "e2");
  EXPECT_EQ(store_.resolve("e2", scope_, 7).value().originalElementID.rawValue(), "0/0/1");

  // A descriptor of another element than its id is refused and nothing is stored.
  auto mismatched = result;
  mismatched.referenceDescriptors.insert_or_assign("0/0/1", elementAt("0/0/2", "ok"));
  const auto entries = store_.entryCount();
  EXPECT_FALSE(aliasedInspectResult(mismatched, store_, scope_).has_value());
  EXPECT_EQ(store_.entryCount(), entries);
}

}  // namespace
}  // namespace wayfern
