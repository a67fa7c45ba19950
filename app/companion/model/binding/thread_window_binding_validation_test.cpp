#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/companion/model/binding/testing/binding_test_samples.hpp"
#include "app/companion/model/binding/thread_window_binding_change_commands.hpp"
#include "app/companion/model/binding/thread_window_binding_policy.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;
using Evidence = ThreadWindowBindingEvidence;
using Failure = ThreadWindowBindingValidationFailure;
using Relation = ThreadWindowBindingRelation;
using Source = ThreadWindowBindingCreationSource;
using std::chrono::milliseconds;

const ToolCallID kOtherToolCall{uuid("7001CA11-0000-4000-8000-0000000000FF")};

ThreadWindowBindingTime at(milliseconds offset) { return {kCapturedAt.value + offset}; }

Evidence currentInstance() { return Evidence::currentWindowInstance(windowInstance()); }

void expectOutcome(const ThreadWindowBindingValidation& outcome, const std::optional<Failure>& failure) {
  if (!failure) {
    EXPECT_TRUE(outcome.has_value()) << "failed with case " << foundation::caseName(outcome.error().kind());
    return;
  }
  ASSERT_FALSE(outcome.has_value()) << "passed; expected " << foundation::caseName(failure->kind());
  EXPECT_EQ(outcome.error(), *failure) << foundation::caseName(outcome.error().kind());
}

CreateThreadWindowBindingCommand createCommand(Relation relation, Source source, std::vector<Evidence> evidence) {
  auto command = firstMessageCommand();
  command.relation = std::move(relation);
  command.creationSource = std::move(source);
  command.evidence = std::move(evidence);
  return command;
}

TEST(ThreadWindowBindingPolicy, ChecksACreateCommandsEvidenceRelationThenSource) {
  const struct {
    std::string_view name;
    CreateThreadWindowBindingCommand command;
    std::optional<Failure> failure;
  } cases[] = {
      {"first message", firstMessageCommand(), std::nullopt},
      {"conversation switch", createCommand(Relation::supporting(), Source::userConfirmed(), {Evidence::userConfirmed(), currentInstance()}),
       std::nullopt},
      {"successor window",
       createCommand(Relation::successor(kBindingB), Source::agentConfirmedSuccessor(AgentDynamicToolCallID{"call_9"}),
                     {currentInstance(), successorConfirmedBy("call_9")}),
       std::nullopt},
      {"successor confirmed in an equivalent call text",
       createCommand(Relation::successor(kBindingB), Source::agentConfirmedSuccessor(AgentDynamicToolCallID{"caf\u00e9"}),
                     {currentInstance(), successorConfirmedBy("cafe\u0301")}),
       std::nullopt},
      {"one tool item serves relation and source",
       createCommand(Relation::toolCreated(kToolCall), Source::agentTool(kToolCall), {toolCreatedBy(kToolCall)}),
       std::nullopt},
      {"a child needs no accessibility item",
       createCommand(Relation::child(kBindingB), Source::userConfirmed(), {Evidence::userConfirmed()}), std::nullopt},
      {"empty evidence before a self-naming child",
       createCommand(Relation::child(kBindingA), Source::userConfirmed(), {}), Failure::EvidenceMissing{}},
      {"self-naming successor before the missing confirmation",
       createCommand(Relation::successor(kBindingA), Source::userConfirmed(), {currentInstance()}),
       Failure::SelfReferentialRelation{kBindingA}},
      {"tool relation without its item",
       createCommand(Relation::toolCreated(kToolCall), Source::agentTool(kToolCall), {toolCreatedBy(kOtherToolCall)}),
       Failure::ToolCreatedEvidenceMissing{kToolCall}},
      {"tool source without its item",
       createCommand(Relation::origin(), Source::agentTool(kToolCall), {toolCreatedBy(kOtherToolCall), Evidence::userConfirmed()}),
       Failure::AgentToolEvidenceMissing{kToolCall}},
      {"successor source without its confirmation",
       createCommand(Relation::successor(kBindingB), Source::agentConfirmedSuccessor(AgentDynamicToolCallID{"call_9"}),
                     {currentInstance(), successorConfirmedBy("call_8")}),
       Failure::AgentSuccessorEvidenceMissing{AgentDynamicToolCallID{"call_9"}}},
      {"user source without the user's item",
       createCommand(Relation::origin(), Source::userConfirmed(), {currentInstance()}), Failure::UserConfirmationEvidenceMissing{}},
  };
  for (const auto& [name, command, failure] : cases) {
    SCOPED_TRACE(name);
    expectOutcome(ThreadWindowBindingPolicy{}.validateRelationEvidence(command), failure);
  }
}

ThreadWindowBindingSnapshot storedAt(ThreadWindowBindingRevision revision, ThreadWindowBindingLifecycle lifecycle,
                                     ThreadWindowBindingTime createdAt, ThreadWindowBindingTime updatedAt) {
  auto snapshot = ThreadWindowBindingSnapshot::createdBy(firstMessageCommand());
  snapshot.revision = revision;
  snapshot.lifecycle = lifecycle;
  snapshot.createdAt = createdAt;
  snapshot.updatedAt = updatedAt;
  return snapshot;
}

TEST(ThreadWindowBindingSnapshot, ValidatesAStoredBindingInTheRulesOrder) {
  using enum ThreadWindowBindingLifecycle;
  const ThreadWindowBindingRevision zero{0}, one{1}, two{2};
  const auto withEvidence = [](ThreadWindowBindingSnapshot snapshot, std::vector<Evidence> evidence) {
    snapshot.evidence = std::move(evidence);
    return snapshot;
  };
  const auto withRelation = [](ThreadWindowBindingSnapshot snapshot, Relation relation) {
    snapshot.relation = std::move(relation);
    return snapshot;
  };
  const auto t0 = at(milliseconds(0));
  const auto t1 = at(milliseconds(1));
  const struct {
    std::string_view name;
    ThreadWindowBindingSnapshot snapshot;
    std::optional<Failure> failure;
  } cases[] = {
      {"as created", storedAt(zero, active, t0, t0), std::nullopt},
      {"retired later", storedAt(one, retired, t0, t1), std::nullopt},
      {"revised twice", storedAt(two, active, t0, t1), std::nullopt},
      {"updated before created, with no evidence", withEvidence(storedAt(one, active, t1, t0), {}),
       Failure::CommittedBeforeCreation{t1, t0}},
      {"no evidence", withEvidence(storedAt(one, active, t0, t1), {}), Failure::EvidenceMissing{}},
      {"names itself, at revision 0 retired", withRelation(storedAt(zero, retired, t0, t0), Relation::child(kBindingA)),
       Failure::SelfReferentialRelation{kBindingA}},
      {"lost the user's item", withEvidence(storedAt(one, active, t0, t1), {currentInstance()}),
       Failure::UserConfirmationEvidenceMissing{}},
      {"retired at revision 0", storedAt(zero, retired, t0, t0), Failure::ImpossibleLifecycleRevision{retired, zero}},
      {"retired at revision 0 updated later", storedAt(zero, retired, t0, t1),
       Failure::ImpossibleLifecycleRevision{retired, zero}},
      {"revision 0 updated later", storedAt(zero, active, t0, t1), Failure::InitialRevisionTimestampMismatch{t0, t1}},
  };
  for (const auto& [name, snapshot, failure] : cases) {
    SCOPED_TRACE(name);
    expectOutcome(snapshot.validate(), failure);
  }
}

ReviseThreadWindowBindingCommand reviseCommand(ThreadWindowBindingTime committedAt, std::vector<Evidence> evidence,
                                               Relation relation = Relation::origin()) {
  return ReviseThreadWindowBindingCommand{kBindingA, ThreadWindowBindingRevision{3}, std::move(relation),
                                          editorDescriptor(), std::move(evidence), committedAt};
}

TEST(ThreadWindowBindingSnapshot, ValidatesARevisionAgainstTheCurrentBinding) {
  const auto created = at(milliseconds(0));
  const auto updated = at(milliseconds(10));
  const auto current = storedAt(ThreadWindowBindingRevision{3}, ThreadWindowBindingLifecycle::active, created, updated);
  const std::vector<Evidence> kept{Evidence::userConfirmed(), Evidence::currentWindowInstance(windowInstance(9))};
  const struct {
    std::string_view name;
    ReviseThreadWindowBindingCommand command;
    std::optional<Failure> failure;
  } cases[] = {
      {"at the current update time", reviseCommand(updated, kept), std::nullopt},
      {"later, now a supporting window", reviseCommand(at(milliseconds(11)), kept, Relation::supporting()), std::nullopt},
      {"before creation, with no evidence", reviseCommand(at(milliseconds(-1)), {}),
       Failure::CommittedBeforeCreation{created, at(milliseconds(-1))}},
      {"between creation and the current revision", reviseCommand(at(milliseconds(9)), kept),
       Failure::CommittedBeforeCurrentRevision{updated, at(milliseconds(9))}},
      {"no evidence", reviseCommand(updated, {}), Failure::EvidenceMissing{}},
      {"names itself", reviseCommand(updated, {currentInstance()}, Relation::successor(kBindingA)),
       Failure::SelfReferentialRelation{kBindingA}},
      {"drops the user's item the binding was created with", reviseCommand(updated, {currentInstance()}),
       Failure::UserConfirmationEvidenceMissing{}},
  };
  for (const auto& [name, command, failure] : cases) {
    SCOPED_TRACE(name);
    expectOutcome(current.validateRevision(command), failure);
  }
}

TEST(ThreadWindowBindingSnapshot, CommitTimesEqualToTheBindingsOwnPass) {
  const auto created = at(milliseconds(0));
  const auto updated = at(milliseconds(10));
  const auto current = storedAt(ThreadWindowBindingRevision{3}, ThreadWindowBindingLifecycle::active, created, updated);
  const struct {
    ThreadWindowBindingTime committedAt;
    std::optional<Failure> failure;
  } cases[] = {
      {updated, std::nullopt},
      {at(std::chrono::hours(24)), std::nullopt},
      {{updated.value - std::chrono::microseconds(1)},
       Failure::CommittedBeforeCurrentRevision{updated, {updated.value - std::chrono::microseconds(1)}}},
      {created, Failure::CommittedBeforeCurrentRevision{updated, created}},
      {at(milliseconds(-1)), Failure::CommittedBeforeCreation{created, at(milliseconds(-1))}},
  };
  for (const auto& [committedAt, failure] : cases) {
    SCOPED_TRACE(committedAt.value.time_since_epoch().count());
    expectOutcome(current.validateCommitTime(committedAt), failure);
  }
}

TEST(ThreadWindowBindingSnapshot, RevisingAndRetiringAdvanceOneRevisionUntilTheMaximum) {
  const auto created = ThreadWindowBindingSnapshot::createdBy(firstMessageCommand());
  const std::vector<Evidence> reattached{Evidence::userConfirmed(), Evidence::currentWindowInstance(windowInstance(9))};
  auto revise = reviseCommand(at(milliseconds(5)), reattached, Relation::supporting());

  const auto once = created.revisedBy(revise);
  ASSERT_TRUE(once);
  const auto twice = once->revisedBy(revise);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->revision, ThreadWindowBindingRevision{2});
  EXPECT_EQ(twice->lifecycle, ThreadWindowBindingLifecycle::active);
  EXPECT_EQ(twice->relation, Relation::supporting());
  EXPECT_EQ(twice->evidence, reattached);
  EXPECT_EQ(twice->updatedAt, revise.committedAt);
  EXPECT_EQ(twice->createdAt, created.createdAt);
  EXPECT_EQ(twice->creationSource, created.creationSource);

  const auto retired = twice->retiredAt(at(milliseconds(7)));
  ASSERT_TRUE(retired);
  EXPECT_EQ(retired->revision, ThreadWindowBindingRevision{3});
  EXPECT_EQ(retired->lifecycle, ThreadWindowBindingLifecycle::retired);
  EXPECT_EQ(retired->evidence, reattached);
  EXPECT_EQ(retired->updatedAt, at(milliseconds(7)));

  auto nearlyExhausted = created;
  nearlyExhausted.revision = ThreadWindowBindingRevision{ThreadWindowBindingRevision::kMaximum - 1};
  const auto last = nearlyExhausted.revisedBy(revise);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->revision.rawValue, ThreadWindowBindingRevision::kMaximum);
  const Failure exhausted = Failure::RevisionExhausted{ThreadWindowBindingRevision{ThreadWindowBindingRevision::kMaximum}};
  EXPECT_EQ(last->revisedBy(revise).error(), exhausted);
  EXPECT_EQ(last->retiredAt(at(milliseconds(9))).error(), exhausted);
}

TEST(ThreadWindowBindingPolicy, FindsTheTransferredWindowOnlyInAnEqualInstanceItem) {
  const std::vector<Evidence> evidence{Evidence::userConfirmed(), currentInstance(), toolCreatedBy(kToolCall)};
  EXPECT_TRUE(carriesCurrentWindowInstance(evidence, windowInstance()));
  EXPECT_FALSE(carriesCurrentWindowInstance(evidence, windowInstance(4201, at(milliseconds(1)))));
  EXPECT_FALSE(carriesCurrentWindowInstance(evidence, windowInstance(4202)));
  // The tool item names the same window, but only an instance item holds it.
  EXPECT_FALSE(carriesCurrentWindowInstance({toolCreatedBy(kToolCall)}, windowInstance()));
}

}  // namespace
}  // namespace wayfern
