// The answers of the window server and the liveness executor that a real display cannot be made to
// give on demand (a malformed record, no list at all, an executor that sees the window or is cancelled),
// scripted per window number; the display test covers the answers a real desktop gives.
#include "app/companion/successor_activation/companion_successor_predecessor_search.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/model/binding/testing/binding_test_samples.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;
using platform::RecordValue;
using Liveness = ComputerTargetWindowLivenessFailure;
using LivenessCase = ComputerTargetWindowLivenessFailure::Case;
using Error = CompanionAgentSuccessorActivationError;
namespace key = platform::window_record_key;

constexpr std::int32_t kOwner = 77;

RecordValue record(std::uint32_t windowID, std::int64_t owner = kOwner, double width = 300, bool onScreen = true) {
  return RecordValue::dictionary({{std::string(key::windowNumber), RecordValue::integer(windowID)},
                                  {std::string(key::ownerPID), RecordValue::integer(owner)},
                                  {std::string(key::layer), RecordValue::integer(0)},
                                  {std::string(key::isOnScreen), RecordValue::boolean(onScreen)},
                                  {std::string(key::bounds), platform::boundsRecord({10, 20, width, 200})}});
}

class ScriptedWindowRecords final : public platform::WindowListQueries {
 public:
  std::optional<platform::WindowRecordList> copyWindowRecords(std::uint32_t windowID) override {
    const auto found = answers.find(windowID);
    return found == answers.end() ? platform::WindowRecordList{} : found->second;
  }
  std::optional<platform::WindowRecordList> copyWindowRecords(std::span<const std::uint32_t>) override { return {}; }
  std::optional<platform::WindowRecordList> copyOnScreenWindowList() override { return {}; }
  std::map<std::uint32_t, std::optional<platform::WindowRecordList>> answers;  // none listed: no record
};

class ScriptedLiveness final : public ComputerTargetWindowLivenessExecuting {
 public:
  boost::asio::awaitable<ComputerTargetWindowLivenessOutcome> execute(WindowIdentity identity) override {
    asked.push_back(identity);
    const auto found = answers.find(identity.windowID);
    co_return found == answers.end() ? ComputerTargetWindowLivenessOutcome{std::expected<bool, Liveness>(false)}
                                     : found->second;
  }
  std::map<std::uint32_t, ComputerTargetWindowLivenessOutcome> answers;  // none given: closed
  std::vector<WindowIdentity> asked;
};

std::vector<CompanionSuccessorPredecessorCandidate> candidatesFor(const std::vector<std::uint32_t>& windows) {
  std::vector<CompanionSuccessorPredecessorCandidate> candidates;
  for (const auto windowID : windows) {
    candidates.push_back({ThreadWindowBindingSnapshot::createdBy(firstMessageCommand(ThreadWindowBindingID::fresh())),
                          WindowIdentity{windowID, kOwner}});
  }
  return candidates;
}

class CompanionSuccessorPredecessorSearchTest : public ::testing::Test {
 protected:
  std::expected<CompanionSuccessorPredecessorCandidate, Error> search(const std::vector<std::uint32_t>& windows) {
    auto found = foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                        findClosedPredecessor(candidatesFor(windows), records_, liveness_));
    io_.restart();
    io_.run();
    return found.get();
  }
  static Liveness failure(LivenessCase kind, std::uint32_t windowID, std::int32_t actual = 0) {
    return {.kind = kind, .identity = {windowID, kOwner}, .count = 0, .actualProcessID = actual};
  }

  boost::asio::io_context io_;
  ScriptedWindowRecords records_;
  ScriptedLiveness liveness_;
};

TEST_F(CompanionSuccessorPredecessorSearchTest, EachAnswerAboutOneCandidateMeansWhatItSays) {
  const Liveness ambiguous{.kind = LivenessCase::closureAccessibilityAmbiguous, .identity = {10, kOwner}, .count = 2};
  const struct {
    const char* name;
    std::optional<std::optional<platform::WindowRecordList>> record;  // none: no record of the number
    std::optional<ComputerTargetWindowLivenessOutcome> liveness;      // none: closed
    std::optional<Error> failure;                                     // none: the candidate is the predecessor
    bool livenessAsked;
  } cases[] = {
      {"still there", platform::WindowRecordList{record(10)}, {}, Error::predecessorWindowStillExists(), false},
      // Withdrawn on its way to being destroyed, or minimised: only a closure the executor proves counts.
      {"off screen and proven closed", platform::WindowRecordList{record(10, kOwner, 300, false)}, {}, std::nullopt,
       true},
      {"off screen and seen by the executor", platform::WindowRecordList{record(10, kOwner, 300, false)},
       ComputerTargetWindowLivenessOutcome{std::expected<bool, Liveness>(true)}, Error::predecessorWindowStillExists(),
       true},
      {"off screen and the executor failed", platform::WindowRecordList{record(10, kOwner, 300, false)},
       ComputerTargetWindowLivenessOutcome{std::unexpected(ambiguous)}, Error::predecessorWindowStillExists(), true},
      {"another owner", platform::WindowRecordList{record(10, kOwner + 5)}, {},
       Error::predecessorLiveness(failure(LivenessCase::identityMismatch, 10, kOwner + 5)), false},
      {"no window list", std::optional<platform::WindowRecordList>{}, {},
       Error::predecessorLiveness(failure(LivenessCase::queryUnavailable, 10)), false},
      {"two records", platform::WindowRecordList{record(10), record(10)}, {},
       Error::predecessorLiveness(failure(LivenessCase::recordInvalid, 10)), false},
      {"an invalid owner", platform::WindowRecordList{record(10, 0)}, {},
       Error::predecessorLiveness(failure(LivenessCase::recordInvalid, 10)), false},
      {"invalid bounds", platform::WindowRecordList{record(10, kOwner, -1)}, {},
       Error::predecessorLiveness(failure(LivenessCase::recordInvalid, 10)), false},
      {"gone and proven closed", {}, {}, std::nullopt, true},
      {"gone but the executor sees it", {}, ComputerTargetWindowLivenessOutcome{std::expected<bool, Liveness>(true)},
       Error::predecessorLiveness(failure(LivenessCase::closureConfirmationUnavailable, 10)), true},
      {"gone and the executor failed", {}, ComputerTargetWindowLivenessOutcome{std::unexpected(ambiguous)},
       Error::predecessorLiveness(ambiguous), true},
      {"gone and the executor was cancelled", {}, ComputerTargetWindowLivenessOutcome{std::nullopt},
       Error::predecessorLiveness(failure(LivenessCase::cancelled, 10)), true},
  };
  for (const auto& each : cases) {
    records_.answers.clear();
    liveness_.answers.clear();
    liveness_.asked.clear();
    if (each.record) records_.answers[10] = *each.record;
    if (each.liveness) liveness_.answers[10] = *each.liveness;
    const auto found = search({10});
    if (each.failure) {
      EXPECT_EQ(found, std::unexpected(*each.failure)) << each.name;
    } else {
      EXPECT_TRUE(found && found->window == (WindowIdentity{10, kOwner})) << each.name;
    }
    EXPECT_EQ(!liveness_.asked.empty(), each.livenessAsked) << each.name;
  }
}

TEST_F(CompanionSuccessorPredecessorSearchTest, TheFirstFailureMetCountsUnlessALaterCandidateIsClosed) {
  records_.answers[10] = std::nullopt;                               // no list
  records_.answers[20] = platform::WindowRecordList{record(20, 99)};  // another owner
  records_.answers[30] = platform::WindowRecordList{record(30)};      // still there
  EXPECT_EQ(search({30, 10, 20}), std::unexpected(Error::predecessorLiveness(failure(LivenessCase::queryUnavailable, 10))));
  EXPECT_EQ(search({20, 10}), std::unexpected(Error::predecessorLiveness(failure(LivenessCase::identityMismatch, 20, 99))));

  const auto found = search({20, 30, 40, 50});  // 40 has no record and is closed; 50 is never examined
  ASSERT_TRUE(found);
  EXPECT_EQ(found->window, (WindowIdentity{40, kOwner}));
  EXPECT_EQ(liveness_.asked, (std::vector{WindowIdentity{40, kOwner}}));
}

}  // namespace
}  // namespace wayfern
