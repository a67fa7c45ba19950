#include "app/windows/shared_observation/mac_os_shared_window_observation_source.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <future>
#include <string>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "app/windows/observation_sources/testing/scripted_observation_sources.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using SharedSource = WindowEvidenceSource;
using SharedEvent = WindowObservationEvent;
using SharedKind = WindowObservedFactKind;
using SharedObservation = std::expected<ObservationStream<SharedEvent>, WindowObservationSourceError>;

constexpr WindowIdentity kSharedWindow{812, 4410};
constexpr WindowIdentity kSharedWindowOtherProcess{812, 4411};

using SharedSubscriberReader = testing::ObservationStreamReader<SharedEvent>;

// The fact kinds of every `observed` event, in arrival order.
std::vector<std::vector<SharedKind>> observedKinds(const SharedSubscriberReader& reader) {
  std::vector<std::vector<SharedKind>> kinds;
  for (const auto& arrival : reader.arrivals()) {
    if (const auto* observed = std::get_if<SharedEvent::observed>(&arrival.event.value)) {
      auto& batch = kinds.emplace_back();
      for (const auto& observation : observed->batch.observations()) batch.push_back(observation.fact.kind());
    }
  }
  return kinds;
}

class SharedWindowObservationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    readers.clear();
    shared.reset();
    io.poll();
  }

  std::future<SharedObservation> startObserving(WindowIdentity identity = kSharedWindow) {
    auto observing = foundation::testing::futureOfAwaitable(io.get_executor(), shared->observe(identity));
    io.poll();
    return observing;
  }

  // Observes and reads the stream; fails the test when `observe` did not end with a stream.
  SharedSubscriberReader& subscribe(WindowIdentity identity = kSharedWindow) {
    auto observing = startObserving(identity);
    EXPECT_TRUE(foundation::test_support::isReady(observing));
    auto stream = observing.get();
    EXPECT_TRUE(stream.has_value());
    return adopt(std::move(*stream));
  }

  SharedSubscriberReader& adopt(ObservationStream<SharedEvent> stream) {
    readers.push_back(std::make_unique<SharedSubscriberReader>(io.get_executor(), std::move(stream)));
    io.poll();
    return *readers.back();
  }

  void send(SharedEvent event) {
    upstream->send(std::move(event));
    io.poll();
  }

  // Whether the shared source still holds the latest upstream stream (only the scripted source does
  // once the shared source let it go).
  bool upstreamHeld() const { return upstream->latestStream().use_count() > 1; }

  static WindowObservation factOf(WindowObservedFact fact, WindowIdentity identity = kSharedWindow) {
    return testing::observationOf(identity, std::move(fact), testing::evidenceOf(SharedSource::accessibility));
  }
  static WindowObservedFact geometry(double x) { return WindowObservedFact::geometry{testing::geometryAt(x, 100)}; }
  static WindowObservedFact lifecycle(WindowLifecycle value) { return WindowObservedFact::lifecycle{value}; }
  static WindowObservedFact visibility(WindowVisibility value) { return WindowObservedFact::visibility{value}; }
  static SharedEvent observed(std::vector<WindowObservation> observations) {
    return SharedEvent::observed{testing::batchOf(std::move(observations))};
  }

  boost::asio::io_context io;
  // Polls keep running after every task has ended.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepPolling =
      boost::asio::make_work_guard(io);
  std::shared_ptr<testing::ScriptedWindowObservationSource> upstream =
      std::make_shared<testing::ScriptedWindowObservationSource>(SharedSource::accessibility);
  std::shared_ptr<MacOSSharedWindowObservationSource> shared =
      MacOSSharedWindowObservationSource::make(io.get_executor(), upstream);
  std::vector<std::unique_ptr<SharedSubscriberReader>> readers;
};

TEST_F(SharedWindowObservationTest, ObserversOfOneWindowShareOneUpstreamAndReceiveTheSameEvents) {
  EXPECT_EQ(shared->evidenceSource(), SharedSource::accessibility);
  auto& first = subscribe();
  auto& second = subscribe();
  EXPECT_EQ(upstream->observeCallCount(), 1);

  send(observed({factOf(geometry(10))}));
  send(SharedEvent::geometryInteraction{kSharedWindow, WindowGeometryInteractionKind::moved,
                                  testing::evidenceOf(SharedSource::accessibility)});
  for (const auto* reader : {&first, &second}) {
    ASSERT_EQ(reader->arrivals().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SharedEvent::observed>(reader->arrivals()[0].event.value));
    EXPECT_TRUE(std::holds_alternative<SharedEvent::geometryInteraction>(reader->arrivals()[1].event.value));
  }
}

TEST_F(SharedWindowObservationTest, AnObserverArrivingWhileTheUpstreamStartsWaitsForItAndThenSharesIt) {
  upstream->holdNextObserve();
  auto creating = startObserving();
  auto waiting = startObserving();
  EXPECT_FALSE(foundation::test_support::isReady(creating));
  EXPECT_FALSE(foundation::test_support::isReady(waiting));

  upstream->releaseHeldObserve();
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(waiting));
  auto& first = adopt(*creating.get());
  auto& second = adopt(*waiting.get());
  EXPECT_EQ(upstream->observeCallCount(), 1);

  send(observed({factOf(geometry(10))}));
  EXPECT_EQ(observedKinds(first), (std::vector<std::vector<SharedKind>>{{SharedKind::geometry}}));
  EXPECT_EQ(observedKinds(second), observedKinds(first));
}

TEST_F(SharedWindowObservationTest, ALateObserverReceivesTheCurrentFactsAtOnceAndOnlyWhenThereAreSome) {
  auto& early = subscribe();
  auto& beforeFacts = subscribe();
  EXPECT_TRUE(beforeFacts.arrivals().empty());

  send(observed({factOf(visibility(WindowVisibility::orderedOnScreen)), factOf(geometry(10))}));
  auto& late = subscribe();
  EXPECT_EQ(observedKinds(late), (std::vector<std::vector<SharedKind>>{{SharedKind::geometry, SharedKind::visibility}}));
  EXPECT_EQ(early.arrivals().size(), 1u);
  EXPECT_EQ(beforeFacts.arrivals().size(), 1u);
}

TEST_F(SharedWindowObservationTest, EveryBatchCarriesTheCompleteCurrentFactSetInFactKindOrder) {
  auto& reader = subscribe();
  send(observed({factOf(visibility(WindowVisibility::orderedOnScreen)), factOf(lifecycle(WindowLifecycle::live)),
                 factOf(geometry(10))}));
  send(observed({factOf(geometry(20))}));
  const std::vector<SharedKind> all = {SharedKind::geometry, SharedKind::lifecycle, SharedKind::visibility};
  EXPECT_EQ(observedKinds(reader), (std::vector<std::vector<SharedKind>>{all, all}));
  const auto& latest = std::get<SharedEvent::observed>(reader.arrivals().back().event.value).batch.observations();
  EXPECT_EQ(latest.front().fact, geometry(20));
  EXPECT_EQ(latest[1].fact, lifecycle(WindowLifecycle::live));
}

TEST_F(SharedWindowObservationTest, AnUnavailableFactReplacesTheKnownFactOfItsKind) {
  auto& reader = subscribe();
  send(observed({factOf(geometry(10)), factOf(visibility(WindowVisibility::orderedOnScreen))}));
  const WindowObservedFact unavailable = WindowObservedFact::unavailable{
      SharedKind::geometry, SharedSource::accessibility,
      WindowSourceUnavailabilityReason::observationStreamEnded{SharedSource::accessibility}};
  send(observed({factOf(unavailable)}));
  const auto& latest = std::get<SharedEvent::observed>(reader.arrivals().back().event.value).batch.observations();
  ASSERT_EQ(latest.size(), 2u);
  EXPECT_EQ(latest.front().fact, unavailable);
}

TEST_F(SharedWindowObservationTest, AMalformedBatchIsIgnoredAndTheUnchangedFactsAreSentAgain) {
  struct MalformedCase {
    const char* name;
    std::vector<WindowObservation> observations;
  };
  const MalformedCase cases[] = {
      {"an observation of another process's window", {factOf(geometry(30), kSharedWindowOtherProcess)}},
      {"an observation of another window", {factOf(geometry(30), {813, 4410})}},
      {"two observations of one kind", {factOf(geometry(30)), factOf(geometry(40))}},
  };
  for (const auto& [name, observations] : cases) {
    SCOPED_TRACE(name);
    auto& reader = subscribe();
    send(observed({factOf(geometry(10))}));
    send(observed(observations));
    ASSERT_EQ(reader.arrivals().size(), 2u);
    const auto& again = std::get<SharedEvent::observed>(reader.arrivals().back().event.value).batch.observations();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().fact, geometry(10));
    EXPECT_FALSE(reader.ended());
    reader.release();
    io.poll();
  }
}

TEST_F(SharedWindowObservationTest, AMalformedFirstBatchLeavesNoFactsAndEndsTheConnection) {
  auto& reader = subscribe();
  send(observed({factOf(geometry(30)), factOf(geometry(40))}));
  ASSERT_EQ(reader.arrivals().size(), 1u);
  EXPECT_EQ(std::get<SharedEvent::sourceFailed>(reader.arrivals().front().event.value).error,
            WindowObservationSourceError(
                WindowObservationSourceError::batchCreation{WindowObservationBatchCreationFailure::empty}));
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(shared->connection(kSharedWindow), nullptr);
  EXPECT_FALSE(upstreamHeld());
}

TEST_F(SharedWindowObservationTest, ATerminalEventReachesEverySubscriberEndsTheStreamsAndTheNextObserveStartsAgain) {
  struct TerminalCase {
    const char* name;
    SharedEvent event;
  };
  const TerminalCase cases[] = {
      {"targetClosed", SharedEvent::targetClosed{kSharedWindow, testing::evidenceOf(SharedSource::accessibility)}},
      {"processTerminated", SharedEvent::processTerminated{kSharedWindow.processID, testing::evidenceOf(SharedSource::accessibility)}},
      {"sourceFailed", SharedEvent::sourceFailed{WindowObservationSourceError::permissionDenied{SharedSource::accessibility}}},
  };
  int expectedObserveCalls = 0;
  for (const auto& [name, event] : cases) {
    SCOPED_TRACE(name);
    auto& first = subscribe();
    auto& second = subscribe();
    EXPECT_EQ(upstream->observeCallCount(), ++expectedObserveCalls);
    send(observed({factOf(geometry(10))}));
    send(event);
    for (const auto* reader : {&first, &second}) {
      ASSERT_EQ(reader->arrivals().size(), 2u);
      EXPECT_EQ(reader->arrivals().back().event.value.index(), event.value.index());
      EXPECT_TRUE(reader->ended());
    }
    EXPECT_FALSE(upstreamHeld());
    EXPECT_EQ(shared->connection(kSharedWindow), nullptr);
  }
}

TEST_F(SharedWindowObservationTest, TheUpstreamEndsOnlyWithItsLastSubscriber) {
  auto& first = subscribe();
  auto& second = subscribe();
  first.release();
  io.poll();
  EXPECT_TRUE(upstreamHeld());
  send(observed({factOf(geometry(10))}));
  EXPECT_EQ(second.arrivals().size(), 1u);
  EXPECT_TRUE(first.arrivals().empty());

  second.release();
  io.poll();
  EXPECT_FALSE(upstreamHeld());
  EXPECT_EQ(shared->connection(kSharedWindow), nullptr);
  subscribe();
  EXPECT_EQ(upstream->observeCallCount(), 2);
}

TEST_F(SharedWindowObservationTest, AnUpstreamThatEndsByItselfEndsEverySubscriber) {
  auto& reader = subscribe();
  send(observed({factOf(geometry(10))}));
  upstream->latestStream()->finish();
  io.poll();
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(shared->connection(kSharedWindow), nullptr);
}

TEST_F(SharedWindowObservationTest, AFailedStartLeavesNoConnectionAndALaterObserveTriesAgain) {
  const WindowObservationSourceError denied = WindowObservationSourceError::permissionDenied{SharedSource::accessibility};
  upstream->failNextObserve(denied);
  auto failing = startObserving();
  ASSERT_TRUE(foundation::test_support::isReady(failing));
  EXPECT_EQ(failing.get().error(), denied);
  EXPECT_EQ(shared->connection(kSharedWindow), nullptr);

  auto& reader = subscribe();
  EXPECT_EQ(upstream->observeCallCount(), 2);
  send(observed({factOf(geometry(10))}));
  EXPECT_EQ(reader.arrivals().size(), 1u);
}

TEST_F(SharedWindowObservationTest, WaitersOfAStartThatFailsReceiveTheSameError) {
  const WindowObservationSourceError refused = WindowObservationSourceError::streamFailed{SharedSource::accessibility, 9};
  auto gate = std::make_shared<foundation::OneShot<bool>>();
  // A wrapped source that waits for the gate and then fails.
  class FailingLater final : public WindowObservationSource {
   public:
    FailingLater(std::shared_ptr<foundation::OneShot<bool>> gate, WindowObservationSourceError error)
        : gate_(std::move(gate)), error_(std::move(error)) {}
    WindowEvidenceSource evidenceSource() const override { return SharedSource::accessibility; }
    boost::asio::awaitable<SharedObservation> observe(WindowIdentity) override {
      ++calls;
      co_await gate_->wait();
      co_return std::unexpected(error_);
    }
    int calls = 0;

   private:
    std::shared_ptr<foundation::OneShot<bool>> gate_;
    WindowObservationSourceError error_;
  };
  auto failingLater = std::make_shared<FailingLater>(gate, refused);
  shared = MacOSSharedWindowObservationSource::make(io.get_executor(), failingLater);
  auto creating = startObserving();
  auto waiting = startObserving();
  gate->resume(true);
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(creating));
  ASSERT_TRUE(foundation::test_support::isReady(waiting));
  EXPECT_EQ(creating.get().error(), refused);
  EXPECT_EQ(waiting.get().error(), refused);
  EXPECT_EQ(failingLater->calls, 1);
  EXPECT_EQ(shared->connection(kSharedWindow), nullptr);
}

TEST_F(SharedWindowObservationTest, WhenTheStartingCallIsCancelledItsWaitersFailAndTheNextObserveStartsAfresh) {
  upstream->holdNextObserve();
  boost::asio::cancellation_signal cancelCreator;
  auto creating =
      foundation::testing::futureOfAwaitable(io.get_executor(), shared->observe(kSharedWindow), cancelCreator.slot());
  io.poll();
  auto waiting = startObserving();
  cancelCreator.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(creating));
  EXPECT_THROW(creating.get(), boost::system::system_error);
  ASSERT_TRUE(foundation::test_support::isReady(waiting));
  EXPECT_EQ(waiting.get().error(),
            WindowObservationSourceError(WindowObservationSourceError::streamFailed{SharedSource::accessibility, -1}));
  EXPECT_EQ(shared->connection(kSharedWindow), nullptr);

  subscribe();
  EXPECT_EQ(upstream->observeCallCount(), 2);
}

TEST_F(SharedWindowObservationTest, AStaleReleaseLeavesTheNewerConnectionOfTheWindowAlone) {
  auto& old = subscribe();
  // The old connection ends while its subscriber's stream is still held by the reader.
  old.release();
  send(SharedEvent::targetClosed{kSharedWindow, testing::evidenceOf(SharedSource::accessibility)});
  auto& current = subscribe();
  const auto newer = shared->connection(kSharedWindow);
  ASSERT_NE(newer, nullptr);
  readers.front().reset();
  io.poll();
  EXPECT_EQ(shared->connection(kSharedWindow), newer);
  EXPECT_TRUE(upstreamHeld());
  send(observed({factOf(geometry(10))}));
  EXPECT_EQ(current.arrivals().size(), 1u);
}

TEST_F(SharedWindowObservationTest, ASharedSourceThatGoesAwayEndsItsSubscribersAndItsUpstreams) {
  auto& reader = subscribe();
  shared.reset();
  io.poll();
  EXPECT_TRUE(reader.ended());
  EXPECT_FALSE(upstreamHeld());
}

TEST_F(SharedWindowObservationTest, AStartStillPendingWhenTheSourceIsLetGoCompletesAndThenEndsWithTheSource) {
  upstream->holdNextObserve();
  auto creating = startObserving();
  shared.reset();
  upstream->releaseHeldObserve();
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(creating));
  auto& reader = adopt(*creating.get());
  EXPECT_TRUE(reader.ended());
  EXPECT_FALSE(upstreamHeld());
}

TEST_F(SharedWindowObservationTest, WindowsThatDifferOnlyInProcessUseTwoConnections) {
  subscribe(kSharedWindow);
  subscribe(kSharedWindowOtherProcess);
  EXPECT_EQ(upstream->observeCallCount(), 2);
  EXPECT_EQ(upstream->observedIdentities(), (std::vector<WindowIdentity>{kSharedWindow, kSharedWindowOtherProcess}));
  EXPECT_NE(shared->connection(kSharedWindow), shared->connection(kSharedWindowOtherProcess));
}

TEST_F(SharedWindowObservationTest, ASubscriberThatFallsBehindGetsOnlyTheNewestEventWhichHoldsEveryFact) {
  auto observing = startObserving();
  auto stream = *observing.get();
  send(observed({factOf(geometry(10))}));
  send(observed({factOf(visibility(WindowVisibility::orderedOnScreen))}));
  send(observed({factOf(geometry(30))}));
  auto& reader = adopt(std::move(stream));
  ASSERT_EQ(reader.arrivals().size(), 1u);
  const auto& facts = std::get<SharedEvent::observed>(reader.arrivals().front().event.value).batch.observations();
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts.front().fact, geometry(30));
}

}  // namespace
}  // namespace wayfern
