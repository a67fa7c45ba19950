#include <gtest/gtest.h>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"

namespace browser_provider {
namespace {

using page_state_testing::revisionCandidate;
using page_state_testing::hasIdentifierForm;
using page_state_testing::newInvocationContext;
using page_state_testing::pageTab;

TEST(BrowserProgramInvocationContext, ScreenshotsAreKeptUpToSixteenMebibytesPerCall) {
  auto context = newInvocationContext();
  auto first = context->registerScreenshot(std::vector<std::uint8_t>(16'777'215, 1), 800, 600);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(hasIdentifierForm(*first, "image-"));
  auto exactlyFull = context->registerScreenshot({2}, 1, 1);
  ASSERT_TRUE(exactlyFull.has_value());
  EXPECT_EQ(context->screenshotBytes(), 16'777'216);

  auto overLimit = context->registerScreenshot({3}, 1, 1);
  ASSERT_FALSE(overLimit.has_value());
  EXPECT_EQ(overLimit.error(), BrowserProgramFailure::screenshotLimitExceeded(16'777'217, 16'777'216));
  EXPECT_EQ(context->screenshotBytes(), 16'777'216);
  EXPECT_EQ(context->screenshots().size(), 2u);
  const BrowserProgramImageContent& kept = context->screenshots().at(*exactlyFull);
  EXPECT_EQ(kept, (BrowserProgramImageContent{*exactlyFull, "image/png", {2}, 1, 1}));
}

TEST(BrowserProgramInvocationContext, ImageReferencesBecomeDescriptorsNumberedInKeyOrder) {
  auto context = newInvocationContext();
  const std::string first = context->registerScreenshot({1, 2, 3}, 30, 20).value();
  const std::string second = context->registerScreenshot({4, 5}, 10, 5).value();
  const std::string unused = context->registerScreenshot({6}, 1, 1).value();
  const foundation::Json result = foundation::JsonObject{
      {"b", first},
      {"a", foundation::JsonArray{second, first, 7, nullptr, true}},
      {"c", foundation::JsonObject{{"again", first}, {"lookalike", "image-00000000-0000-4000-8000-000000000000"}}},
  };
  std::vector<BrowserProgramImageContent> images;
  std::unordered_map<std::string, std::int64_t> indexes;
  const foundation::Json replaced = context->replaceImageReferences(result, images, indexes);

  const auto descriptor = [](std::int64_t index, std::int64_t bytes, std::int64_t width, std::int64_t height) {
    return foundation::Json(foundation::JsonObject{{"type", "image"},     {"index", index},   {"mimeType", "image/png"},
                                                   {"decodedBytes", bytes}, {"width", width}, {"height", height}});
  };
  const foundation::Json expected = foundation::JsonObject{
      {"a", foundation::JsonArray{descriptor(0, 2, 10, 5), descriptor(1, 3, 30, 20), 7, nullptr, true}},
      {"b", descriptor(1, 3, 30, 20)},
      {"c", foundation::JsonObject{{"again", descriptor(1, 3, 30, 20)},
                                   {"lookalike", "image-00000000-0000-4000-8000-000000000000"}}},
  };
  EXPECT_EQ(replaced, expected);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].reference, second);
  EXPECT_EQ(images[1].reference, first);
  EXPECT_FALSE(indexes.contains(unused));
}

TEST(BrowserProgramInvocationContext, InvalidationForgetsOnlyTheTabsPageState) {
  auto context = newInvocationContext();
  const BrowserPageTarget invalidated = pageTab(7);
  const BrowserPageTarget sameConnection = pageTab(8);
  const auto inspection = context->registerPageSnapshot(invalidated, "F1", "L1", "u", {revisionCandidate("a")}, false).value();
  const auto kept = context->registerPageSnapshot(sameConnection, "F2", "L2", "v", {revisionCandidate("a")}, false).value();
  const BrowserPageActionElementBinding located =
      context->registerLocatedElement({invalidated, {"F1", "L1", "u"}, "ax-9", 9, "link", "Next", std::nullopt});
  const BrowserVisibleTextCandidate text{"F1\x1fL1\x1f" "1", {"F1", "L1", "1"}, {{"text", "hello"}}};
  const auto visibleText = context->registerVisibleTextSnapshot(invalidated, {"F1", "L1", "u", true}, {text}).value();
  const std::string screenshot = context->registerScreenshot({1}, 1, 1).value();

  context->invalidatePageState(pageTab(99));  // a tab without state
  EXPECT_EQ(context->snapshots().size(), 3u);

  context->invalidatePageState(invalidated);
  EXPECT_FALSE(context->revisions().contains(invalidated));
  EXPECT_FALSE(context->visibleTextRevisions().contains(invalidated));
  EXPECT_FALSE(context->visibleTextSnapshots().contains(visibleText.snapshotID));
  const std::string elementOfInvalidated = *inspection.elements[0].findString("elementRef");
  EXPECT_EQ(context->resolveElementReference(inspection.snapshotID, elementOfInvalidated, invalidated).error(),
            BrowserProgramFailure::snapshotNotFound(inspection.snapshotID));
  EXPECT_EQ(context->resolveElementReference(located.snapshotID, located.elementReference, invalidated).error(),
            BrowserProgramFailure::snapshotNotFound(located.snapshotID));
  EXPECT_TRUE(context->resolveElementReference(kept.snapshotID, *kept.elements[0].findString("elementRef"),
                                               sameConnection)
                  .has_value());
  EXPECT_TRUE(context->revisions().contains(sameConnection));
  EXPECT_TRUE(context->screenshots().contains(screenshot));

  const auto fresh = context->registerPageSnapshot(invalidated, "F1", "L1", "u", {revisionCandidate("a")}, false).value();
  EXPECT_EQ(fresh.fullReason, BrowserPageFullReason::initialCapture);
  EXPECT_EQ(fresh.baseSnapshotID, std::nullopt);
  EXPECT_NE(*fresh.elements[0].findString("elementRef"), elementOfInvalidated);
}

TEST(BrowserProgramInvocationContext, LookupsFailInTheirOrderAndLeaveReferencesUsable) {
  auto context = newInvocationContext();
  const BrowserPageTarget target = pageTab(7);
  const auto projection =
      context->registerPageSnapshot(target, "F1", "L1", "https://a.example/", {revisionCandidate("a"), revisionCandidate("x", "", 0, false)},
                                    false)
          .value();
  const std::string snapshot = projection.snapshotID;
  const std::string withDOMNode = *projection.elements[0].findString("elementRef");
  const std::string withoutDOMNode = *projection.elements[1].findString("elementRef");
  const auto visibleText =
      context->registerVisibleTextSnapshot(target, {"F1", "L1", "https://a.example/", true},
                                           {{"t", {"F1", "L1", "1"}, {{"text", "hi"}}}})
          .value();

  struct Case {
    const char* name;
    std::string snapshotID;
    std::string elementReference;
    BrowserPageTarget target;
    BrowserProgramFailure failure;
  };
  const Case cases[] = {
      {"unknown snapshot", "snapshot-unknown", withDOMNode, target, BrowserProgramFailure::snapshotNotFound("snapshot-unknown")},
      {"visible-text snapshot", visibleText.snapshotID, *visibleText.elements[0].findString("elementRef"), target,
       BrowserProgramFailure::snapshotNotFound(visibleText.snapshotID)},
      {"other tab", snapshot, withDOMNode, pageTab(8), BrowserProgramFailure::referenceTargetMismatch()},
      {"other tab before a missing element", snapshot, "element-missing", pageTab(8),
       BrowserProgramFailure::referenceTargetMismatch()},
      {"missing element", snapshot, "element-missing", target, BrowserProgramFailure::elementNotFound("element-missing")},
      {"element without DOM node", snapshot, withoutDOMNode, target, BrowserProgramFailure::elementNotFound(withoutDOMNode)},
  };
  for (const Case& test : cases) {
    auto binding = context->resolveElementReference(test.snapshotID, test.elementReference, test.target);
    ASSERT_FALSE(binding.has_value()) << test.name;
    EXPECT_EQ(binding.error(), test.failure) << test.name;
    auto wait = context->resolveWaitReference(test.snapshotID, test.elementReference, test.target);
    ASSERT_FALSE(wait.has_value()) << test.name;
    EXPECT_EQ(wait.error(), test.failure) << test.name;
  }

  const BrowserPageActionElementBinding binding = context->resolveElementReference(snapshot, withDOMNode, target).value();
  const BrowserPageRevisionCandidate expected = revisionCandidate("a");
  EXPECT_EQ(binding, (BrowserPageActionElementBinding{snapshot, withDOMNode, target, {"F1", "L1", "https://a.example/"},
                                                      "ax-a", *expected.reference.backendDOMNodeID, "button", "a",
                                                      BrowserPageActionElementResolutionKind::snapshotReference,
                                                      std::nullopt}));
  EXPECT_EQ(context->resolveWaitReference(snapshot, withDOMNode, target).value(),
            (BrowserPageElementWaitReference{snapshot, withDOMNode, target, "F1", "L1", "https://a.example/",
                                             *expected.reference.backendDOMNodeID}));
}

TEST(BrowserProgramInvocationContext, SnapshotDocumentLookupsTieAccessibilityCapturesToThisCallAndTab) {
  auto context = newInvocationContext();
  const BrowserPageTarget target = pageTab(7);
  const auto projection =
      context->registerPageSnapshot(target, "F1", "L1", "u", {revisionCandidate("a"), revisionCandidate("x", "", 0, false)}, false)
          .value();
  const BrowserProgramFailure mismatch = BrowserProgramFailure::stalePageReference("AX-capture-snapshot-mismatch");
  EXPECT_EQ(context->pageSnapshotMainFrame(projection.snapshotID, target).value(), (BrowserPageMainFrame{"F1", "L1", "u"}));
  EXPECT_EQ(context->pageSnapshotMainFrame("snapshot-unknown", target).error(), mismatch);
  EXPECT_EQ(context->pageSnapshotMainFrame(projection.snapshotID, pageTab(8)).error(), mismatch);

  EXPECT_EQ(context->resolveElementReferenceIfPresent("snapshot-unknown", "element-x", target).error(), mismatch);
  EXPECT_EQ(context->resolveElementReferenceIfPresent(projection.snapshotID, "element-missing", target).value(),
            std::nullopt);
  EXPECT_EQ(context->resolveElementReferenceIfPresent(projection.snapshotID,
                                                      *projection.elements[1].findString("elementRef"), target)
                .value(),
            std::nullopt);
  const auto present = context->resolveElementReferenceIfPresent(
      projection.snapshotID, *projection.elements[0].findString("elementRef"), target);
  ASSERT_TRUE(present.has_value() && present->has_value());
  EXPECT_EQ((*present)->accessibilityNodeID, "ax-a");
}

TEST(BrowserProgramInvocationContext, LocatedElementsAreSnapshotsOfTheirOwnThatInspectionsDoNotReplace) {
  auto context = newInvocationContext();
  const BrowserPageTarget target = pageTab(7);
  const BrowserLocatorFrameScope scope{{{"F1", "L1", {}, {}, {}, {}, {}, {}}, {"F2", "L2", "F1", 11, {}, {}, {}, "T"}}};
  const BrowserPageLocatedElement located{target, {"F1", "L1", "u"}, "ax-3", 33, "textbox", "Email", scope};
  const BrowserPageActionElementBinding binding = context->registerLocatedElement(located);
  EXPECT_TRUE(hasIdentifierForm(binding.snapshotID, "locator-snapshot-"));
  EXPECT_TRUE(hasIdentifierForm(binding.elementReference, "locator-element-"));
  EXPECT_EQ(binding.resolutionKind, BrowserPageActionElementResolutionKind::locator);
  EXPECT_EQ(binding.frameScope, scope);

  context->registerPageSnapshot(target, "F1", "L1", "u", {revisionCandidate("a")}, false).value();
  context->registerPageSnapshot(target, "F1", "L2", "u", {revisionCandidate("a")}, false).value();
  const BrowserPageActionElementBinding again =
      context->resolveElementReference(binding.snapshotID, binding.elementReference, target).value();
  BrowserPageActionElementBinding expected = binding;
  expected.resolutionKind = BrowserPageActionElementResolutionKind::snapshotReference;
  expected.frameScope.reset();
  EXPECT_EQ(again, expected);
}

}  // namespace
}  // namespace browser_provider
