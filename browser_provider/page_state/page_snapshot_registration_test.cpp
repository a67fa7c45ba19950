#include <gtest/gtest.h>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

using Mode = BrowserPageRevisionProjectionMode;
using Reason = BrowserPageFullReason;
using page_state_testing::revisionCandidate;
using page_state_testing::hasIdentifierForm;
using page_state_testing::newInvocationContext;
using page_state_testing::pageTab;

std::vector<std::string> elementReferencesOf(const BrowserPageRevisionProjection& projection) {
  std::vector<std::string> found;
  for (const foundation::Json& element : projection.elements) found.push_back(*element.findString("elementRef"));
  return found;
}

std::int64_t fullElementsTextLength(const BrowserPageRevisionProjection& projection) {
  return static_cast<std::int64_t>(
      foundation::text::utf16Length(*encodedData(foundation::JsonArray(projection.elements))));
}

// Candidates "a" and "b" whose full element list is exactly `length` UTF-16 units of JSON text.
std::vector<BrowserPageRevisionCandidate> twoCandidatesOfLength(std::int64_t length) {
  auto probe = newInvocationContext();
  const auto unpadded = probe->registerPageSnapshot(pageTab(1), "F", "L", "u", {revisionCandidate("a"), revisionCandidate("b")}, false);
  const std::int64_t padding = length - fullElementsTextLength(*unpadded) - static_cast<std::int64_t>(std::string_view(",\"padding\":\"\"").size());
  return {revisionCandidate("a", "", static_cast<std::size_t>(padding)), revisionCandidate("b")};
}

TEST(PageSnapshotRegistration, FirstInspectionIsFullWithFreshReferencesInCaptureOrder) {
  auto context = newInvocationContext();
  const auto projection =
      context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {revisionCandidate("b"), revisionCandidate("a")}, false).value();
  EXPECT_TRUE(hasIdentifierForm(projection.snapshotID, "snapshot-"));
  EXPECT_EQ(projection.baseSnapshotID, std::nullopt);
  EXPECT_EQ(projection.mode, Mode::full);
  EXPECT_EQ(projection.fullReason, Reason::initialCapture);
  ASSERT_EQ(projection.elements.size(), 2u);
  EXPECT_EQ(*projection.elements[0].findString("name"), "b");
  EXPECT_EQ(projection.elements[0].find("changeKind"), nullptr);
  for (const std::string& reference : elementReferencesOf(projection)) EXPECT_TRUE(hasIdentifierForm(reference, "element-"));
  EXPECT_TRUE(projection.removedElementReferences.empty());
  EXPECT_EQ(context->revisions().at(pageTab(7)).nextOrdinal, 2);
}

TEST(PageSnapshotRegistration, AnUnchangedDocumentIsUnchangedOnlyWhenThatSavesFourThousandUnits) {
  struct Case {
    std::int64_t fullLength;
    Mode mode;
    std::optional<Reason> reason;
  };
  // The empty difference {"elements":[],"removedElementRefs":[]} is 39 units long.
  const Case cases[] = {{10'000, Mode::unchanged, std::nullopt},
                        {4'039, Mode::unchanged, std::nullopt},
                        {4'038, Mode::full, Reason::differenceNotEfficient}};
  for (const Case& test : cases) {
    auto context = newInvocationContext();
    const auto first = context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", twoCandidatesOfLength(test.fullLength), false)
                           .value();
    ASSERT_EQ(fullElementsTextLength(first), test.fullLength);
    const auto second =
        context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", twoCandidatesOfLength(test.fullLength), false).value();
    EXPECT_EQ(second.mode, test.mode) << test.fullLength;
    EXPECT_EQ(second.fullReason, test.reason) << test.fullLength;
    EXPECT_EQ(second.baseSnapshotID, first.snapshotID);
    if (test.mode == Mode::unchanged) {
      EXPECT_TRUE(second.elements.empty());
    }
    EXPECT_TRUE(second.removedElementReferences.empty());
    // The new snapshot id resolves every earlier reference; the old one no longer resolves.
    for (const std::string& reference : elementReferencesOf(first)) {
      EXPECT_TRUE(context->resolveElementReference(second.snapshotID, reference, pageTab(7)).has_value());
      EXPECT_EQ(context->resolveElementReference(first.snapshotID, reference, pageTab(7)).error(),
                BrowserProgramFailure::snapshotNotFound(first.snapshotID));
    }
  }
}

TEST(PageSnapshotRegistration, ADifferenceHoldsAtMostThreeHundredTwoLines) {
  struct Case {
    int added;
    Mode mode;
    std::optional<Reason> reason;
  };
  const Case cases[] = {{302, Mode::diff, std::nullopt}, {303, Mode::full, Reason::differenceLineBudgetExceeded}};
  for (const Case& test : cases) {
    auto context = newInvocationContext();
    const auto first = context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {revisionCandidate("big", "", 20'000)}, false);
    std::vector<BrowserPageRevisionCandidate> next{revisionCandidate("big", "", 20'000)};
    for (int index = 0; index < test.added; ++index) next.push_back(revisionCandidate("n" + std::to_string(index)));
    const auto projection = context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", std::move(next), false).value();
    EXPECT_EQ(projection.mode, test.mode) << test.added;
    EXPECT_EQ(projection.fullReason, test.reason) << test.added;
    if (test.mode == Mode::diff) {
      ASSERT_EQ(projection.elements.size(), 302u);
      EXPECT_EQ(*projection.elements[0].findString("changeKind"), "added");
      EXPECT_EQ(*projection.elements[0].findString("name"), "n0");
    }
  }
}

TEST(PageSnapshotRegistration, ChangedAndRemovedElementsFormTheDifference) {
  auto context = newInvocationContext();
  std::vector<BrowserPageRevisionCandidate> initial{revisionCandidate("big", "", 6'000), revisionCandidate("kept"), revisionCandidate("edited"),
                                                    revisionCandidate("gone"), revisionCandidate("normalised", "Cafe\u0301")};
  const auto first = context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", std::move(initial), false).value();
  const std::vector<std::string> firstReferences = elementReferencesOf(first);
  const auto second = context
                          ->registerPageSnapshot(pageTab(7), "F1", "L1", "u",
                                                 {revisionCandidate("big", "", 6'000), revisionCandidate("edited", "Edited"),
                                                  revisionCandidate("kept"), revisionCandidate("normalised", "Caf\u00e9")},
                                                 false)
                          .value();
  ASSERT_EQ(second.mode, Mode::diff);
  ASSERT_EQ(second.elements.size(), 1u);
  EXPECT_EQ(*second.elements[0].findString("changeKind"), "changed");
  EXPECT_EQ(*second.elements[0].findString("elementRef"), firstReferences[2]);
  EXPECT_EQ(second.removedElementReferences, std::vector<std::string>{firstReferences[3]});
  EXPECT_FALSE(context->resolveElementReference(second.snapshotID, firstReferences[3], pageTab(7)).has_value());
}

TEST(PageSnapshotRegistration, OrdinalsRecordFirstSightWithinTheDocument) {
  auto context = newInvocationContext();
  context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {revisionCandidate("a"), revisionCandidate("b")}, false).value();
  context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {revisionCandidate("c"), revisionCandidate("a")}, false).value();
  context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {revisionCandidate("b"), revisionCandidate("c")}, false).value();
  const BrowserPageRevisionState& revision = context->revisions().at(pageTab(7));
  EXPECT_EQ(revision.orderedIdentities, (std::vector<std::string>{"b", "c"}));
  // "b" was dropped by the second capture, so it comes back as a new element with the next ordinal.
  EXPECT_EQ(revision.nodes.at("c").ordinal, 2);
  EXPECT_EQ(revision.nodes.at("b").ordinal, 3);
  EXPECT_EQ(revision.nextOrdinal, 4);
}

TEST(PageSnapshotRegistration, AnotherDocumentOrDisabledDiffingGivesFullProjections) {
  struct Case {
    const char* name;
    std::string loaderID;
    std::string url;
    bool diffDisabled;
    Reason reason;
    bool referencesCarriedOver;
  };
  const Case cases[] = {
      {"navigation", "L1", "https://b.example/", false, Reason::documentChanged, false},
      {"new loader for the same URL", "L2", "https://a.example/", false, Reason::documentChanged, false},
      {"diffing disabled", "L1", "https://a.example/", true, Reason::diffDisabled, true},
  };
  for (const Case& test : cases) {
    auto context = newInvocationContext();
    const auto first = context->registerPageSnapshot(pageTab(7), "F1", "L1", "https://a.example/",
                                                     {revisionCandidate("x"), revisionCandidate("big", "", 10'000), revisionCandidate("a")}, false)
                           .value();
    const auto second = context->registerPageSnapshot(pageTab(7), "F1", test.loaderID, test.url,
                                                      {revisionCandidate("big", "", 10'000), revisionCandidate("a")}, test.diffDisabled)
                            .value();
    EXPECT_EQ(second.mode, Mode::full) << test.name;
    EXPECT_EQ(second.fullReason, test.reason) << test.name;
    EXPECT_EQ(second.baseSnapshotID, first.snapshotID) << test.name;
    ASSERT_EQ(second.elements.size(), 2u);
    const std::vector<std::string> firstReferences = elementReferencesOf(first);
    const std::vector<std::string> carried(firstReferences.begin() + 1, firstReferences.end());
    EXPECT_EQ(elementReferencesOf(second) == carried, test.referencesCarriedOver) << test.name;
    // A new document restarts the ordinals; the same document continues them.
    EXPECT_EQ(context->revisions().at(pageTab(7)).nextOrdinal, test.referencesCarriedOver ? 3 : 2) << test.name;
    EXPECT_FALSE(context->snapshots().contains(first.snapshotID)) << test.name;
  }
}

TEST(PageSnapshotRegistration, ADuplicateIdentityFailsAndLeavesThePreviousRevisionInPlace) {
  auto context = newInvocationContext();
  const auto first = context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {revisionCandidate("a")}, false).value();
  const auto duplicate =
      context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {revisionCandidate("a"), revisionCandidate("b"), revisionCandidate("a")}, false);
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error(),
            BrowserProgramFailure::pageSnapshotInvalid("Accessibility.getFullAXTree", "duplicate-node-identity"));
  EXPECT_TRUE(context->resolveElementReference(first.snapshotID, elementReferencesOf(first)[0], pageTab(7)).has_value());
  EXPECT_EQ(context->revisions().at(pageTab(7)).snapshotID, first.snapshotID);
  EXPECT_EQ(context->snapshots().size(), 1u);
}

TEST(PageSnapshotRegistration, ANonFiniteNumberFailsOnlyWhereLengthsAreMeasured) {
  auto context = newInvocationContext();
  BrowserPageRevisionCandidate broken = revisionCandidate("a");
  broken.semanticObject.insert_or_assign("value", std::numeric_limits<double>::quiet_NaN());
  ASSERT_TRUE(context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {broken}, false).has_value());
  const auto measured = context->registerPageSnapshot(pageTab(7), "F1", "L1", "u", {broken}, false);
  ASSERT_FALSE(measured.has_value());
  EXPECT_EQ(measured.error(), BrowserProgramFailure::workerProtocolViolation("non-finite JSON number"));
  EXPECT_EQ(context->snapshots().size(), 1u);
}

TEST(VisibleTextSnapshotRegistration, ReferencesCarryOverWithinTheSameMainFrameDocument) {
  auto context = newInvocationContext();
  const BrowserVisibleTextCandidate hello{"h", {"F1", "L1", "1"}, {{"text", "hello"}}};
  const BrowserVisibleTextCandidate world{"w", {"F1", "L1", "2"}, {{"text", "world"}}};
  const auto first = context->registerVisibleTextSnapshot(pageTab(7), {"F1", "L1", "u", true}, {hello, world}).value();
  EXPECT_TRUE(hasIdentifierForm(first.snapshotID, "visible-text-snapshot-"));
  ASSERT_EQ(first.elements.size(), 2u);
  EXPECT_EQ(*first.elements[1].findString("text"), "world");

  // The main-frame flag takes no part in the comparison of documents.
  const auto same = context->registerVisibleTextSnapshot(pageTab(7), {"F1", "L1", "u", false}, {world, hello}).value();
  EXPECT_EQ(*same.elements[0].findString("elementRef"), *first.elements[1].findString("elementRef"));
  EXPECT_FALSE(context->visibleTextSnapshots().contains(first.snapshotID));
  EXPECT_TRUE(context->visibleTextSnapshots().contains(same.snapshotID));

  const auto reloaded = context->registerVisibleTextSnapshot(pageTab(7), {"F1", "L2", "u", true}, {hello}).value();
  EXPECT_NE(*reloaded.elements[0].findString("elementRef"), *same.elements[1].findString("elementRef"));

  const auto duplicate = context->registerVisibleTextSnapshot(pageTab(7), {"F1", "L2", "u", true}, {hello, hello});
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error(),
            BrowserProgramFailure::pageSnapshotInvalid("Runtime.evaluate", "duplicate-visible-text-node-identity"));
  EXPECT_TRUE(context->visibleTextSnapshots().contains(reloaded.snapshotID));
}

}  // namespace
}  // namespace browser_provider
