// The mailbox keeps the newest undelivered observation of each fact, serves waiting consumers in order,
// and ends as finish and fail say.
#include "app/windows/window_server_source/window_server_observation_mailbox.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <future>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

constexpr WindowIdentity kMailed{812, 4410};

WindowObservation mailedObservation(WindowObservedFact fact) {
  return testing::observationOf(kMailed, std::move(fact), windowServerEvidence(std::chrono::system_clock::now()));
}

WindowServerObservationBatch geometryBatch(double x) {
  WindowServerObservationBatch batch;
  batch.geometry = mailedObservation(WindowObservedFact::geometry{testing::geometryAt(x, 100)});
  return batch;
}

WindowServerObservationBatch lifecycleBatch(WindowLifecycle lifecycle) {
  WindowServerObservationBatch batch;
  batch.lifecycle = mailedObservation(WindowObservedFact::lifecycle{lifecycle});
  return batch;
}

WindowObservationEvent mailedFailure() {
  return WindowObservationEvent::sourceFailed{
      WindowObservationSourceError::windowServer{WindowServerObservationFailure::clockFailure{}}};
}

std::vector<WindowObservedFact> mailedFacts(const std::optional<WindowObservationEvent>& event) {
  std::vector<WindowObservedFact> facts;
  if (!event) return facts;
  if (const auto* observed = std::get_if<WindowObservationEvent::observed>(&event->value)) {
    for (const auto& observation : observed->batch.observations()) facts.push_back(observation.fact);
  }
  return facts;
}

bool isFailure(const std::optional<WindowObservationEvent>& event) {
  return event && std::holds_alternative<WindowObservationEvent::sourceFailed>(event->value);
}

class WindowServerObservationMailboxTest : public ::testing::Test {
 protected:
  std::future<std::optional<WindowObservationEvent>> next() {
    auto future = foundation::testing::futureOfAwaitable(io.get_executor(), mailbox.next());
    io.poll();
    return future;
  }
  std::optional<WindowObservationEvent> nextNow() {
    auto future = next();
    if (!foundation::test_support::isReady(future)) {
      ADD_FAILURE() << "next() did not answer at once";
      return std::nullopt;
    }
    return future.get();
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard keepPolling{io.get_executor()};
  WindowServerObservationMailbox mailbox;
};

TEST_F(WindowServerObservationMailboxTest, KeepsTheNewestOfEachFactInTheOrderLastEnqueued) {
  mailbox.enqueue(geometryBatch(10));
  mailbox.enqueue(lifecycleBatch(WindowLifecycle::live));
  mailbox.enqueue(geometryBatch(20));
  EXPECT_EQ(mailedFacts(nextNow()), (std::vector<WindowObservedFact>{
                                        WindowObservedFact::lifecycle{WindowLifecycle::live},
                                        WindowObservedFact::geometry{testing::geometryAt(20, 100)}}));

  WindowServerObservationBatch both = geometryBatch(30);
  both.visibility = mailedObservation(WindowObservedFact::visibility{WindowVisibility::orderedOnScreen});
  mailbox.enqueue(both);
  EXPECT_EQ(mailedFacts(nextNow()), (std::vector<WindowObservedFact>{
                                        WindowObservedFact::geometry{testing::geometryAt(30, 100)},
                                        WindowObservedFact::visibility{WindowVisibility::orderedOnScreen}}));
}

TEST_F(WindowServerObservationMailboxTest, WaitingConsumersAreServedFirstInFirstOut) {
  auto first = next();
  auto second = next();
  EXPECT_EQ(mailbox.waiterCount(), 2u);
  mailbox.enqueue(geometryBatch(10));
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(first));
  EXPECT_EQ(mailedFacts(first.get()).size(), 1u);
  EXPECT_FALSE(foundation::test_support::isReady(second));

  // Finishing resumes the one still waiting, with no event.
  mailbox.finish();
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(second));
  EXPECT_FALSE(second.get().has_value());
}

TEST_F(WindowServerObservationMailboxTest, FinishAndFailEndTheMailboxAsEachSays) {
  struct EndingCase {
    const char* name;
    std::function<void(WindowServerObservationMailbox&)> end;
    bool observedFirst;
    bool failureLast;
  };
  const std::vector<EndingCase> cases = {
      {"finish discards what is pending", [](auto& box) { box.finish(); }, false, false},
      {"fail hands out the pending facts, then the failure", [](auto& box) { box.fail(mailedFailure()); }, true, true},
      {"finish after fail changes nothing",
       [](auto& box) {
         box.fail(mailedFailure());
         box.finish();
       },
       true, true},
      {"a second fail is ignored",
       [](auto& box) {
         box.fail(mailedFailure());
         box.fail(WindowObservationEvent::sourceFailed{WindowObservationSourceError::invalidPayload{}});
       },
       true, true},
  };
  for (const auto& testCase : cases) {
    WindowServerObservationMailbox box;
    box.enqueue(geometryBatch(10));
    testCase.end(box);
    box.enqueue(geometryBatch(20));  // dropped: the mailbox is finished
    std::vector<std::optional<WindowObservationEvent>> events;
    for (int taken = 0; taken < 3; ++taken) {
      auto future = foundation::testing::futureOfAwaitable(io.get_executor(), box.next());
      io.poll();
      ASSERT_TRUE(foundation::test_support::isReady(future)) << testCase.name;
      events.push_back(future.get());
    }
    std::size_t at = 0;
    if (testCase.observedFirst) {
      EXPECT_EQ(mailedFacts(events[at++]), (std::vector<WindowObservedFact>{
                                               WindowObservedFact::geometry{testing::geometryAt(10, 100)}}))
          << testCase.name;
    }
    if (testCase.failureLast) {
      EXPECT_TRUE(isFailure(events[at])) << testCase.name;
      if (isFailure(events[at])) {
        EXPECT_EQ(std::get<WindowObservationEvent::sourceFailed>(events[at]->value).error,
                  std::get<WindowObservationEvent::sourceFailed>(mailedFailure().value).error)
            << testCase.name;
      }
      ++at;
    }
    for (; at < events.size(); ++at) EXPECT_FALSE(events[at].has_value()) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
