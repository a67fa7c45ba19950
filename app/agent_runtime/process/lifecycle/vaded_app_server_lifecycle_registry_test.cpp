#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_registry.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using State = VadedAppServerLifecycleState;
using Registry = VadedAppServerLifecycleRegistry;
using foundation::StreamBuffering;

const foundation::Uuid kBus = *foundation::Uuid::parse("A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF");
const foundation::Uuid kOther = *foundation::Uuid::parse("A1B2C3D4-E5F6-4711-8899-AABBCCDDEE00");

const VadedAppServerProcessIdentity kLaunch{*foundation::Uuid::parse("5B0C7E9A-1D2F-4A3B-8C4D-6E7F8091A2B3"), 4242,
                                            VadedAppServerArchitecture::x86_64, "0.156.0"};
const State kReady = State::ready(kLaunch, VadedInitializeResponse{"vaded/0.156.0", "/home/u/VadedHome", "unix", "macos"});

std::vector<std::string> names(const std::vector<State>& states) {
  std::vector<std::string> result;
  for (const auto& state : states) result.emplace_back(state.name());
  return result;
}

// One observer as the runtime bus runs it: a task that reads its stream until the stream ends or
// the task is cancelled, which destroys the consumer end.
struct Observer {
  std::vector<State> received;
  bool ended = false;
  boost::asio::cancellation_signal stop;
};

boost::asio::awaitable<void> consume(VadedAppServerLifecycleStream stream, Observer& observer) {
  while (auto state = co_await stream.next()) observer.received.push_back(std::move(*state));
  observer.ended = true;
}

class VadedAppServerLifecycleRegistryTest : public ::testing::Test {
 protected:
  // Runs `step` on the registry's strand, then everything that is ready, including what it started.
  template <typename Step>
  void onStrand(Step step) {
    boost::asio::post(strand_, std::move(step));
    io_.poll();
  }

  void observe(Observer& observer, const foundation::Uuid& id,
               StreamBuffering buffering = StreamBuffering::newestOnly()) {
    VadedAppServerLifecycleStream stream(buffering);
    const auto continuation = stream.continuation();
    onStrand([&] { registry_->addLifecycleObserver(continuation, id); });
    foundation::spawnTask(io_, consume(std::move(stream), observer), "lifecycle consumer", observer.stop.slot());
    io_.poll();
  }

  void publish(const State& state) {
    onStrand([&] { registry_->publishLifecycleState(state); });
  }

  std::size_t observerCount() {
    std::size_t count = 0;
    onStrand([&] { count = registry_->observerCount(); });
    return count;
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
  Registry::Strand strand_{boost::asio::make_strand(boost::asio::any_io_executor(io_.get_executor()))};
  std::shared_ptr<Registry> registry_ = Registry::create(strand_);
};

TEST_F(VadedAppServerLifecycleRegistryTest, AnObserverStartsWithTheCurrentStateThenGetsEveryLaterOne) {
  Observer early;
  observe(early, kBus);
  EXPECT_EQ(names(early.received), (std::vector<std::string>{"stopped"}));

  for (const State& state : {State::validatingBundle(), State::launching(), State::initializing(kLaunch), kReady}) {
    publish(state);
  }
  Observer late;
  observe(late, kOther);
  publish(State::stopping(kLaunch));
  publish(State::stopped());

  EXPECT_EQ(names(early.received), (std::vector<std::string>{"stopped", "validatingBundle", "launching",
                                                             "initializing", "ready", "stopping", "stopped"}));
  ASSERT_EQ(late.received.size(), 3u);
  EXPECT_EQ(late.received[0], kReady);
  EXPECT_EQ(names(late.received), (std::vector<std::string>{"ready", "stopping", "stopped"}));
}

TEST_F(VadedAppServerLifecycleRegistryTest, EveryObserverGetsEveryAnnouncementEvenARepeatedOne) {
  Observer first;
  Observer second;
  observe(first, kBus);
  observe(second, kOther);
  const State failed = State::failed(VadedAppServerFailure::processExited(9));
  publish(failed);
  publish(failed);

  for (const Observer* observer : {&first, &second}) {
    ASSERT_EQ(observer->received.size(), 3u);
    EXPECT_EQ(observer->received[1], failed);
    EXPECT_EQ(observer->received[2], failed);
  }
  onStrand([&] { EXPECT_EQ(registry_->state(), failed); });
}

TEST_F(VadedAppServerLifecycleRegistryTest, TheObserverChoosesHowManyUnreadStatesItKeeps) {
  VadedAppServerLifecycleStream newestOnly(StreamBuffering::newestOnly());
  VadedAppServerLifecycleStream everything(StreamBuffering::all());
  onStrand([&] {
    registry_->addLifecycleObserver(newestOnly.continuation(), kBus);
    registry_->addLifecycleObserver(everything.continuation(), kOther);
    registry_->publishLifecycleState(State::validatingBundle());
    registry_->publishLifecycleState(State::launching());
  });
  newestOnly.continuation().finish();
  everything.continuation().finish();

  Observer keptNewest;
  Observer keptAll;
  foundation::spawnTask(io_, consume(std::move(newestOnly), keptNewest), "lifecycle consumer");
  foundation::spawnTask(io_, consume(std::move(everything), keptAll), "lifecycle consumer");
  io_.poll();
  EXPECT_EQ(names(keptNewest.received), (std::vector<std::string>{"launching"}));
  EXPECT_EQ(names(keptAll.received), (std::vector<std::string>{"stopped", "validatingBundle", "launching"}));
  EXPECT_TRUE(keptNewest.ended);
  EXPECT_TRUE(keptAll.ended);
}

TEST_F(VadedAppServerLifecycleRegistryTest, AnEndedObserverIsForgottenByALaterTask) {
  Observer staying;
  observe(staying, kOther);
  std::optional<VadedAppServerLifecycleStream> leaving(StreamBuffering::newestOnly());
  onStrand([&] {
    registry_->addLifecycleObserver(leaving->continuation(), kBus);
    leaving.reset();  // its consumer stops listening
    // The removal runs in its own task: until then the ended stream is still offered states.
    EXPECT_EQ(registry_->observerCount(), 2u);
    registry_->publishLifecycleState(State::validatingBundle());
  });
  EXPECT_EQ(observerCount(), 1u);
  publish(State::launching());
  EXPECT_EQ(names(staying.received), (std::vector<std::string>{"stopped", "validatingBundle", "launching"}));
}

TEST_F(VadedAppServerLifecycleRegistryTest, AStreamThatEndedBeforeItsRegistrationIsForgottenToo) {
  std::optional<VadedAppServerLifecycleStream> ended(StreamBuffering::newestOnly());
  const auto continuation = ended->continuation();
  ended.reset();
  onStrand([&] { registry_->addLifecycleObserver(continuation, kBus); });
  EXPECT_EQ(observerCount(), 0u);
}

TEST_F(VadedAppServerLifecycleRegistryTest, ACancelledObserverIsForgotten) {
  Observer observer;
  observe(observer, kBus);
  ASSERT_EQ(observerCount(), 1u);
  observer.stop.emit(boost::asio::cancellation_type::terminal);
  io_.poll();
  EXPECT_FALSE(observer.ended);  // unwound by the cancellation, not ended by the registry
  EXPECT_EQ(observerCount(), 0u);
  publish(State::launching());
  EXPECT_EQ(names(observer.received), (std::vector<std::string>{"stopped"}));
}

TEST_F(VadedAppServerLifecycleRegistryTest, RemovalAfterTheRegistryIsGoneDoesNothing) {
  std::optional<VadedAppServerLifecycleStream> stream(StreamBuffering::newestOnly());
  onStrand([&] {
    registry_->addLifecycleObserver(stream->continuation(), kBus);
    stream.reset();      // posts the removal
    registry_.reset();   // before it runs
  });
  io_.poll();
  EXPECT_EQ(registry_, nullptr);
}

TEST_F(VadedAppServerLifecycleRegistryTest, RemovingByIdForgetsOnlyThatObserver) {
  Observer removed;
  Observer kept;
  observe(removed, kBus);
  observe(kept, kOther);
  onStrand([&] {
    registry_->removeLifecycleObserver(kBus);
    registry_->removeLifecycleObserver(kBus);  // unknown by now: nothing changes
  });
  publish(State::launching());
  EXPECT_EQ(names(removed.received), (std::vector<std::string>{"stopped"}));
  EXPECT_TRUE(removed.ended);  // nothing would ever reach it again
  EXPECT_EQ(names(kept.received), (std::vector<std::string>{"stopped", "launching"}));
  EXPECT_FALSE(kept.ended);
  EXPECT_EQ(observerCount(), 1u);
}

TEST_F(VadedAppServerLifecycleRegistryTest, ASecondObserverUnderTheSameIdReplacesTheFirst) {
  Observer first;
  Observer second;
  observe(first, kBus);
  observe(second, kBus);
  publish(State::validatingBundle());

  EXPECT_EQ(names(first.received), (std::vector<std::string>{"stopped"}));
  EXPECT_TRUE(first.ended);  // nothing would ever reach it again
  EXPECT_EQ(names(second.received), (std::vector<std::string>{"stopped", "validatingBundle"}));
  EXPECT_EQ(observerCount(), 1u);
}

TEST_F(VadedAppServerLifecycleRegistryTest, RegisteringTheSameStreamAgainKeepsItOpen) {
  VadedAppServerLifecycleStream stream(StreamBuffering::all());
  onStrand([&] {
    registry_->addLifecycleObserver(stream.continuation(), kBus);
    registry_->addLifecycleObserver(stream.continuation(), kBus);
    registry_->publishLifecycleState(State::launching());
  });
  stream.continuation().finish();
  Observer observer;
  foundation::spawnTask(io_, consume(std::move(stream), observer), "lifecycle consumer");
  io_.poll();
  EXPECT_EQ(names(observer.received), (std::vector<std::string>{"stopped", "stopped", "launching"}));
}

TEST_F(VadedAppServerLifecycleRegistryTest, ALateRemovalDoesNotForgetTheObserverThatReplacedIt) {
  std::optional<VadedAppServerLifecycleStream> leaving(StreamBuffering::newestOnly());
  VadedAppServerLifecycleStream replacing(StreamBuffering::all());
  onStrand([&] {
    registry_->addLifecycleObserver(leaving->continuation(), kBus);
    leaving.reset();  // posts the removal of this registration
    registry_->addLifecycleObserver(replacing.continuation(), kBus);
  });
  EXPECT_EQ(observerCount(), 1u);
  Observer replacement;
  foundation::spawnTask(io_, consume(std::move(replacing), replacement), "lifecycle consumer");
  publish(State::launching());
  EXPECT_EQ(names(replacement.received), (std::vector<std::string>{"stopped", "launching"}));
}

TEST_F(VadedAppServerLifecycleRegistryTest, DestroyingTheRegistryEndsTheObserversAfterWhatTheyHold) {
  Observer observer;
  observe(observer, kBus, StreamBuffering::all());
  onStrand([&] {
    registry_->publishLifecycleState(State::validatingBundle());
    registry_.reset();
  });
  EXPECT_EQ(names(observer.received), (std::vector<std::string>{"stopped", "validatingBundle"}));
  EXPECT_TRUE(observer.ended);
}

TEST_F(VadedAppServerLifecycleRegistryTest, UseOutsideTheStrandIsAProgrammingError) {
  EXPECT_DEATH(registry_->publishLifecycleState(State::launching()), "outside the process object's strand");
}

}  // namespace
}  // namespace wayfern
