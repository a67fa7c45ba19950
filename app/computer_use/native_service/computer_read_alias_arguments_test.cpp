#include "app/computer_use/native_service/computer_read_alias_arguments.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;
using ResolutionFailure = ComputerElementReferenceResolutionFailure;

ComputerElementReferenceDescriptor storedElement(const std::string& id, std::string identifier) {
  return ComputerElementReferenceDescriptor{7, 100, *ComputerAccessibilityElementID::parse(id), "state",
                                            ComputerElementReferenceAnchor{std::move(identifier), "AXButton", {}, {}, {}},
                                            std::nullopt};
}

// The element stored at 0/1 has moved to 0/4; the one stored at 0/2 is gone.
std::expected<ComputerElementReferenceResolution, ResolutionFailure> movedElements(
    const ComputerElementReferenceDescriptor& descriptor, std::string_view reference) {
  if (descriptor.originalElementID.rawValue() == "0/2") {
    return std::unexpected(ResolutionFailure::of(ResolutionFailure::Case::unavailable, 7, std::string(reference)));
  }
  return ComputerElementReferenceResolution{*ComputerAccessibilityElementID::parse("0/4"),
                                            ComputerAccessibilityElementSignature::digest(std::string_view("x")), std::nullopt};
}

class ComputerReadAliasArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store_.assign({{"0/1", storedElement("0/1", "a")}, {"0/2", storedElement("0/2", "b")}}, scope_, 7),
              (ComputerElementAliasesByID{{"0/1", "e1"}, {"0/2", "e2"}}));
  }

  foundation::VirtualClock clock_;
  ComputerElementIDAliasStore store_{clock_};
  ComputerToolCallScope scope_ = ComputerToolCallScope::debug();
  ComputerReadAliasArguments aliases_{store_, movedElements};
};

TEST_F(ComputerReadAliasArgumentsTest, RewritesAliasesAndRemembersWhatTheProgramUsed) {
  const auto resolved = aliases_.resolveRead(
      json(R"({"windowId":7,"elementIds":["e1","0/3",5],"fieldReads":[{"elementId":"e1","field":"value"},{},{"elementId":9}]})"), scope_);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(text(resolved->jsonValue),
            R"({"elementIds":["0/4","0/3",5],"fieldReads":[{"elementId":"0/4","field":"value"},{},{"elementId":9}],"windowId":7})");
  EXPECT_EQ(resolved->publicElementIDs, (ComputerPublicElementIDs{{"0/3", "0/3"}, {"0/4", "e1"}}));
  ASSERT_EQ(resolved->identityDescriptors.size(), 1u);
  EXPECT_EQ(resolved->identityDescriptors.at("0/4"), storedElement("0/1", "a"));
}

TEST_F(ComputerReadAliasArgumentsTest, UnusableWindowsAndFailures) {
  for (const char* arguments : {R"({"windowId":-1,"elementIds":["e1"]})", R"({"windowId":4294967296,"elementIds":["e1"]})",
                                R"({"windowId":"7","elementIds":["e1"]})", "{}", "[]"}) {
    const auto resolved = aliases_.resolveRead(json(arguments), scope_);
    ASSERT_TRUE(resolved.has_value()) << arguments;
    EXPECT_EQ(resolved->jsonValue, json(arguments));
    EXPECT_TRUE(resolved->publicElementIDs.empty());
  }
  const auto gone = aliases_.resolveRead(json(R"({"windowId":7,"subtreeRootElementId":"e1","fieldReads":[{"elementId":"e2"}]})"), scope_);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(text(gone.error().jsonValue()), R"({"elementId":"e2","error":"elementIdUnavailable","windowId":7})");
  const auto otherWindow = aliases_.resolveRead(json(R"({"windowId":8,"elementIds":["e1"]})"), scope_);
  EXPECT_EQ(text(otherWindow.error().jsonValue()),
            R"({"actualWindowId":8,"elementId":"e1","error":"elementIdAliasWindowMismatch","expectedWindowId":7})");
  // "e0", "e07" and "e" are plain ids and pass through.
  EXPECT_EQ(text(aliases_.resolveRead(json(R"({"windowId":7,"elementIds":["e0","e07","e"]})"), scope_)->jsonValue),
            R"({"elementIds":["e0","e07","e"],"windowId":7})");
}

TEST_F(ComputerReadAliasArgumentsTest, ScanScrollRewritesOnlyAccessibilityRegions) {
  EXPECT_EQ(text(*aliases_.resolveScanScroll(json(R"({"windowId":7,"region":{"kind":"accessibility","elementId":"e1"},"startAt":"e1"})"), scope_)),
            R"({"region":{"elementId":"0/4","kind":"accessibility"},"startAt":"0/4","windowId":7})");
  const auto pointer = json(R"({"windowId":7,"region":{"kind":"pointer","elementId":"e1"},"startAt":"e1"})");
  EXPECT_EQ(*aliases_.resolveScanScroll(pointer, scope_), pointer);
}

TEST_F(ComputerReadAliasArgumentsTest, ScanScrollStartNeedsObservedReferences) {
  const std::pair<std::string, std::string> refused[] = {
      {R"({"windowId":7,"region":{"kind":"accessibility","elementId":"e1"},"startAt":null})", R"({"error":"startAtRequiresObservedReference"})"},
      {R"({"windowId":7,"region":{"kind":"accessibility","elementId":"e1"},"startAt":"0/3"})", R"({"error":"startAtRequiresObservedReference"})"},
      {R"({"windowId":-7,"region":{"kind":"accessibility","elementId":"e1"},"startAt":"e2"})", R"({"error":"startAtRequiresObservedReference"})"},
      {R"({"windowId":7,"region":{"kind":"accessibility","elementId":"0/1"},"startAt":"e2"})", R"({"error":"startAtRequiresObservedRegion"})"},
      {R"({"windowId":7,"region":{"kind":"pointer"},"startAt":"e2"})", R"({"error":"startAtRequiresObservedRegion"})"},
      {R"({"windowId":7,"region":{"kind":"accessibility","elementId":"e1"},"startAt":"e9"})",
       R"({"elementId":"e9","error":"elementIdAliasUnavailable","windowId":7})"},
  };
  for (const auto& [arguments, expected] : refused) {
    const auto checked = aliases_.checkScanScrollStart(json(arguments), scope_);
    ASSERT_FALSE(checked.has_value()) << arguments;
    EXPECT_EQ(text(checked.error()), expected);
  }
  const auto both = aliases_.checkScanScrollStart(json(R"({"windowId":7,"region":{"kind":"accessibility","elementId":"e1"},"startAt":"e2"})"), scope_);
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(both->region, storedElement("0/1", "a"));
  EXPECT_EQ(both->start, storedElement("0/2", "b"));
  const auto none = aliases_.checkScanScrollStart(json(R"({"windowId":7})"), scope_);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->region.has_value());
}

TEST_F(ComputerReadAliasArgumentsTest, RefreshRenewsOnlyAliasesTheProgramUsed) {
  auto moved = storedElement("0/4", "a");
  EXPECT_TRUE(refreshReadAliases(store_, {{"0/4", moved}, {"0/3", storedElement("0/3", "z")}}, {{"0/4", "e1"}, {"0/3", "0/3"}},
                                 scope_, 7).has_value());
  EXPECT_EQ(store_.resolve("e1", scope_, 7), moved);
  const auto conflict = refreshReadAliases(store_, {{"0/4", moved}, {"0/5", storedElement("0/5", "a")}},
                                           {{"0/4", "e1"}, {"0/5", "e1"}}, scope_, 7);
  ASSERT_FALSE(conflict.has_value());
  EXPECT_EQ(conflict.error().kind, ComputerElementIDAliasFailure::Case::refreshRejected);
  EXPECT_TRUE(refreshReadAliases(store_, {}, {}, scope_, 7).has_value());
}

}  // namespace
}  // namespace wayfern
