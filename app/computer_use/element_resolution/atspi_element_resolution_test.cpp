// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): references to
// buttons of the desktop target program, resolved after their window moved, after the button was taken
// out of its window, and after the window closed.
#include <gtest/gtest.h>

#include "app/computer_use/element_resolution/testing/atspi_reference_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using ReferenceFailureCase = ComputerElementReferenceResolutionFailure::Case;

class AtspiElementResolutionTest : public AtspiReferenceFixture {
 protected:
  // The id the walk of the window gives its button with this title.
  std::optional<ComputerAccessibilityElementID> buttonID(std::uint32_t windowID, std::string_view title) {
    const auto read = tree_->read(windowID, clock_.now() + std::chrono::seconds(10), {});
    if (!read) return std::nullopt;
    for (const auto& candidate : read->candidates) {
      if (candidate.facts.role == "AXButton" && candidate.facts.title == title) return ComputerAccessibilityElementID::parse(candidate.id);
    }
    return std::nullopt;
  }
  // The stored reference as the model keeps it, and the same without its live element.
  std::vector<ComputerElementReferenceDescriptor> stored(std::uint32_t windowID, const ComputerAccessibilityElementID& id) {
    const auto described = resolver_->describe(windowID, id);
    if (!described) return {};
    auto withoutElement = *described;
    withoutElement.retainedIdentity.reset();
    return {*described, withoutElement};
  }
  static std::string trace(const ComputerElementReferenceDescriptor& descriptor) {
    return descriptor.retainedIdentity ? "with the live element" : "without the live element";
  }
};

TEST_F(AtspiElementResolutionTest, AReferenceResolvesExactlyAfterItsWindowMoved) {
  const auto pressID = buttonID(windowID_, "Press me");
  ASSERT_TRUE(pressID);
  const auto references = stored(windowID_, *pressID);
  ASSERT_EQ(references.size(), 2u);
  const auto before = reader(false).readFrameRequired(frame_);
  ASSERT_TRUE(before);
  ASSERT_TRUE(target_->expectOk("move main " + std::to_string(static_cast<int>(before->x) + 60) + " " +
                                std::to_string(static_cast<int>(before->y) + 40)));
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto now = reader(false).readFrameRequired(frame_);
    return now && now->x != before->x;
  })) << "the window never moved";
  for (const auto& reference : references) {
    SCOPED_TRACE(trace(reference));
    const auto resolved = resolver_->resolve(reference, "e1", true);
    ASSERT_TRUE(resolved) << foundation::writeJson(resolved.error().jsonValue()).value_or("?");
    EXPECT_EQ(resolved->elementID, *pressID);
  }
}

TEST_F(AtspiElementResolutionTest, AReferenceToARemovedButtonIsUnavailableAndToAClosedWindowFailsItsRead) {
  const auto opened = target_->command("dialog main confirm");
  ASSERT_TRUE(opened && opened->starts_with("ok opened confirm ")) << opened.value_or(opened.error());
  const auto dialogID = static_cast<std::uint32_t>(std::stoul(opened->substr(std::string("ok opened confirm ").size())));
  std::optional<ComputerAccessibilityElementID> okID;
  ASSERT_TRUE(posted_.runUntil([&] { return (okID = buttonID(dialogID, "OK")).has_value(); })) << "no OK button";
  const auto references = stored(dialogID, *okID);
  ASSERT_EQ(references.size(), 2u);
  for (const auto& reference : references) {
    SCOPED_TRACE(trace(reference));
    EXPECT_TRUE(resolver_->resolve(reference, "e2", true));
  }

  ASSERT_TRUE(target_->expectOk("remove-button confirm OK"));
  ASSERT_TRUE(posted_.runUntil([&] { return !buttonID(dialogID, "OK") && buttonID(dialogID, "Cancel"); }));
  for (const auto& reference : references) {
    SCOPED_TRACE(trace(reference));
    const auto resolved = resolver_->resolve(reference, "e2", false);
    ASSERT_FALSE(resolved) << resolved->elementID.rawValue();
    EXPECT_EQ(resolved.error().kind, ReferenceFailureCase::unavailable)
        << foundation::writeJson(resolved.error().jsonValue()).value_or("?");
  }

  ASSERT_TRUE(target_->expectOk("close confirm"));
  ASSERT_TRUE(posted_.runUntil([&] { return !desktop_->copyWindowRecords(dialogID).value_or(platform::WindowRecordList{}).size(); }));
  const auto resolved = resolver_->resolve(references.front(), "e2", false);
  ASSERT_FALSE(resolved);
  ASSERT_EQ(resolved.error().kind, ReferenceFailureCase::inspection);
  EXPECT_EQ(resolved.error().inspection->kind, ComputerInspectFailure::Case::windowUnavailable);
}

}  // namespace
}  // namespace wayfern
