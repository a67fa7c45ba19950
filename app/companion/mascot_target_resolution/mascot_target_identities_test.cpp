#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace wayfern {
namespace mascot_target_identities_test {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
const foundation::Uuid kScope = foundation::Uuid::random();
const foundation::Uuid kOtherScope = foundation::Uuid::random();

MascotSelectionID selection(std::uint64_t sequence, foundation::Uuid scope = kScope) {
  return {foundation::Uuid::random(), scope, sequence};
}

MascotSelectionCursor cursorAt(std::uint64_t sequence) {
  MascotSelectionCursor cursor;
  EXPECT_TRUE(cursor.accept(selection(sequence)).has_value());
  return cursor;
}

TEST(MascotStampCursor, AnEmptyCursorAcceptsAnySequence) {
  for (const std::uint64_t sequence : {std::uint64_t{0}, std::uint64_t{1}, kLargest}) {
    MascotSelectionCursor cursor;
    ASSERT_TRUE(cursor.accept(selection(sequence)).has_value()) << sequence;
    EXPECT_EQ(cursor, MascotSelectionCursor(MascotSelectionCursor::accepted{kScope, sequence}));
  }
}

TEST(MascotStampCursor, AcceptsOnlyHigherSequencesOfItsOwnScopeAndKeepsItsPlaceOnRefusal) {
  using Violation = MascotSelectionOrderViolation;
  struct Case {
    const char* name;
    MascotSelectionID id;
    std::optional<Violation> refusal;
    std::uint64_t sequenceAfter;
  };
  const Case cases[] = {
      {"the next sequence", selection(6), std::nullopt, 6},
      {"after a gap", selection(9), std::nullopt, 9},
      {"the largest sequence", selection(kLargest), std::nullopt, kLargest},
      {"the same sequence", selection(5), Violation::sequenceNotIncreasing{kScope, 5, 5}, 5},
      {"a lower sequence", selection(4), Violation::sequenceNotIncreasing{kScope, 5, 4}, 5},
      {"another scope", selection(100, kOtherScope), Violation::scopeChanged{kScope, kOtherScope}, 5},
  };
  for (const Case& c : cases) {
    MascotSelectionCursor cursor = cursorAt(5);
    const auto result = cursor.accept(c.id);
    if (c.refusal) {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), *c.refusal) << c.name;
    } else {
      EXPECT_TRUE(result.has_value()) << c.name;
    }
    EXPECT_EQ(cursor, MascotSelectionCursor(MascotSelectionCursor::accepted{kScope, c.sequenceAfter})) << c.name;
  }
}

TEST(MascotStampCursor, IgnoresTheRawValueWhileEqualityDoesNot) {
  const MascotSelectionID first = selection(3);
  const MascotSelectionID sameStampOtherRaw = selection(3);
  EXPECT_NE(first, sameStampOtherRaw);
  MascotSelectionCursor cursor;
  ASSERT_TRUE(cursor.accept(first).has_value());
  const auto second = cursor.accept(sameStampOtherRaw);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(),
            MascotSelectionOrderViolation(MascotSelectionOrderViolation::sequenceNotIncreasing{kScope, 3, 3}));
}

TEST(MascotTargetEvaluationContext, DiffersWhenOnlyTheTriggerDiffers) {
  const MascotTargetEvaluationID evaluation{foundation::Uuid::random(), kOtherScope, 1};
  const MascotTargetEvaluationContext changed{evaluation, selection(1),
                                              MascotTargetEvaluationTrigger::focusedWindowChanged};
  MascotTargetEvaluationContext reaffirmed = changed;
  reaffirmed.trigger = MascotTargetEvaluationTrigger::focusedWindowReaffirmed;
  EXPECT_NE(changed, reaffirmed);
  EXPECT_EQ(changed, MascotTargetEvaluationContext(changed));
}

TEST(MascotStampIDs, HashOverEveryField) {
  const MascotSelectionID id = selection(1);
  std::unordered_set<MascotSelectionID> ids{
      id, {id.rawValue, id.scopeID, 2}, {id.rawValue, kOtherScope, 1}, {foundation::Uuid::random(), id.scopeID, 1}};
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_TRUE(ids.contains(MascotSelectionID{id.rawValue, id.scopeID, 1}));
  std::unordered_set<MascotWindowOrderingQueryID> queries{{kScope, 1}, {kScope, 2}, {kOtherScope, 1}, {kScope, 1}};
  EXPECT_EQ(queries.size(), 3u);
}

TEST(MascotTargetEvaluationTrigger, TextFormsGoBothWaysAndOnlyExactTextsNameATrigger) {
  using Trigger = MascotTargetEvaluationTrigger;
  const std::pair<Trigger, std::string_view> forms[] = {
      {Trigger::frontmostApplicationChanged, "frontmost-application-changed"},
      {Trigger::frontmostApplicationReaffirmed, "frontmost-application-reaffirmed"},
      {Trigger::frontmostApplicationTerminated, "frontmost-application-terminated"},
      {Trigger::focusedWindowChanged, "focused-window-changed"},
      {Trigger::focusedWindowReaffirmed, "focused-window-reaffirmed"},
      {Trigger::activeSpaceChanged, "active-space-changed"},
      {Trigger::windowOrderingChanged, "window-ordering-changed"},
      {Trigger::sourceFailure, "source-failure"},
  };
  for (const auto& [trigger, text] : forms) {
    EXPECT_EQ(rawValueOf(trigger), text);
    EXPECT_EQ(mascotTargetEvaluationTrigger(text), trigger) << text;
  }
  for (const std::string_view text :
       {"SOURCE-FAILURE", "", "focused_window_changed", "source-failure ", "sourceFailure"}) {
    EXPECT_EQ(mascotTargetEvaluationTrigger(text), std::nullopt) << text;
  }
}

TEST(MascotTargetEvaluationSuccessor, MovesForwardWithinTheScopeAndRepeatsOnlyTheSameEvaluation) {
  const MascotTargetEvaluationID current{foundation::Uuid::random(), kScope, 5};
  const foundation::Uuid fresh = foundation::Uuid::random();
  struct Case {
    const char* name;
    MascotTargetEvaluationID next;
    bool valid;
  };
  const Case cases[] = {
      {"the same evaluation again", current, true},
      {"a fresh evaluation", {fresh, kScope, 6}, true},
      {"a fresh evaluation after a gap", {fresh, kScope, 40}, true},
      {"another raw value at the same sequence", {fresh, kScope, 5}, false},
      {"the same raw value at a higher sequence", {current.rawValue, kScope, 6}, false},
      {"a lower sequence", {fresh, kScope, 4}, false},
      {"another scope", {current.rawValue, kOtherScope, 5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidEvaluationSuccessor(current, c.next), c.valid) << c.name;
  }
}

}  // namespace mascot_target_identities_test
}  // namespace wayfern
