// The program tool's thread and runtime releases on their way from the dispatcher through the router
// natives and the native service to the scan-scroll executor, whose scans run over a simulated long list,
// and the turn's and thread's ends giving back the accessibility a target was switched on for.
#include "app/computer_use/program_native/computer_program_router_natives.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"

#include "app/computer_use/accessibility_enablement/testing/enablement_fixture.hpp"
#include "app/computer_use/program_host/computer_program_tool.hpp"
#include "app/computer_use/program_host/testing/computer_program_worker_package.hpp"
#include "app/computer_use/program_native/testing/native_router_fixture.hpp"
#include "app/computer_use/program_native/testing/native_router_observation.hpp"
#include "app/computer_use/program_tool/computer_program_tool_description.hpp"
#include "app/computer_use/scan_scroll/executor/testing/scan_scroll_executor_fixture.hpp"

namespace wayfern {
namespace {

class ProgramToolScanRelease : public testing::ScanScrollExecutorFixture {
 protected:
  ProgramToolScanRelease() {
    service.elementIDAliasStore = std::make_shared<ComputerElementIDAliasStore>(clock);
    // The fixture owns the executor.
    service.scanScrollExecutor = std::shared_ptr<ComputerScanScrollExecuting>(std::shared_ptr<void>(), &executor);
  }

  static ThreadID thread(std::string_view name) { return *ThreadID::initValidatingAppServerValue(name); }

  // The token of a scan of `scope` that stopped after its first page.
  std::string tokenOf(const ComputerToolCallScope& scope) {
    return scanResult(pointerArguments({{"maxScrolls", 0}}), scope).continuation.value_or("no token");
  }
  // "resumed", or the failure's code.
  std::string resume(const std::string& token, const ComputerToolCallScope& scope) {
    const auto outcome = scan(foundation::JsonObject{{"continuation", token}, {"windowId", 77}, {"maxScrolls", 0}}, scope);
    if (std::holds_alternative<ComputerScanScrollResult>(outcome)) return "resumed";
    if (const auto* failure = std::get_if<ComputerScanScrollFailure>(&outcome)) return failure->code;
    return "arguments refused";
  }

  testing::NativeRouterWorld world;
  ComputerNativeService service;
  std::shared_ptr<ComputerProgramRouterNatives> natives = std::make_shared<ComputerProgramRouterNatives>(world.router(), service);
  testing::ComputerProgramWorkerPackage package;
  std::shared_ptr<ComputerProgramTool> dispatcher = std::make_shared<ComputerProgramTool>(
      io.get_executor(), MacOSComputerProgramProcessConfiguration{package.launch(), &clock, natives}, natives);
};

TEST_F(ProgramToolScanRelease, AnEndedConversationsTokensNoLongerResume) {
  const auto ofFirst = tokenOf(turn("thread-1", "turn-1"));
  const auto ofSecond = tokenOf(turn("thread-2"));
  EXPECT_EQ(resume(ofFirst, turn("thread-1", "turn-2")), "resumed");  // a later turn of the thread resumes it
  run(dispatcher->releaseThread(generation, thread("thread-1")));
  EXPECT_EQ(resume(ofFirst, turn("thread-1", "turn-3")), "continuationUnavailableOrWrongTarget");
  EXPECT_EQ(resume(ofSecond, turn("thread-2")), "resumed");
}

TEST_F(ProgramToolScanRelease, TheRuntimesStopReleasesEveryRuntimeScopeAndNeverTheDebugConsoles) {
  const auto ofFirst = tokenOf(turn("thread-1"));
  const auto ofSecond = tokenOf(turn("thread-2"));
  const auto ofDebug = tokenOf(ComputerToolCallScope::debug());
  run(dispatcher->releaseAll());
  EXPECT_EQ(resume(ofFirst, turn("thread-1")), "continuationUnavailableOrWrongTarget");
  EXPECT_EQ(resume(ofSecond, turn("thread-2")), "continuationUnavailableOrWrongTarget");
  EXPECT_EQ(resume(ofDebug, ComputerToolCallScope::debug()), "resumed");
}

class TurnEndEnablementRelease : public testing::EnablementFixture {
 protected:
  TurnEndEnablementRelease() { world.router().parts().accessibilityEnablement = &enablement_; }

  // Whether the target's attribute reads true after `release` runs, with the target switched on for a
  // call of each of `turns` of one thread.
  bool switchedOnAfter(const std::vector<std::string>& turns, const std::function<boost::asio::awaitable<void>()>& release) {
    testing::TargetProcess target;
    const auto application = addApplication(target);
    for (const auto& turn : turns) {
      const auto evidence = prepare(target.identity(), testing::enablementScope(1, turn), std::nullopt);
      const auto* status = evidence ? evidence->find("status") : nullptr;
      EXPECT_EQ(status ? *status : foundation::Json("no evidence"), foundation::Json("enabled")) << turn;
    }
    world.run(release());
    return valueOf(application, accessibility_enablement_attribute::manualAccessibility) == platform::AccessibilityValue::boolean(true);
  }

  testing::NativeRouterWorld world;
  ComputerNativeService service;
  ComputerProgramRouterNatives natives{world.router(), service};
};

TEST_F(TurnEndEnablementRelease, ATurnsEndSwitchesOffWhatOnlyThatTurnHeldAndTheThreadsEndTheRest) {
  const auto scope = [](const std::string& turn) { return testing::enablementScope(1, turn); };
  struct Case {
    std::string name;
    std::vector<std::string> turns;
    std::function<boost::asio::awaitable<void>(ComputerProgramRouterNatives&)> release;
    bool stillOn;
  };
  const std::vector<Case> cases = {
      {"the only turn ends", {"turn-1"}, [&](auto& n) { return n.releaseTurn(scope("turn-1")); }, false},
      {"another turn still holds it", {"turn-1", "turn-2"}, [&](auto& n) { return n.releaseTurn(scope("turn-1")); }, true},
      {"a turn that never prepared it ends", {"turn-1"}, [&](auto& n) { return n.releaseTurn(scope("turn-9")); }, true},
      {"the thread ends", {"turn-1", "turn-2"},
       [&](auto& n) {
         const auto ending = scope("turn-1");
         return n.stopThread(ending.runtimeTurn()->generation, ending.runtimeTurn()->threadID);
       },
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(switchedOnAfter(c.turns, [&] { return c.release(natives); }), c.stillOn) << c.name;
  }
}

// The worker host's clock, which runs `onCancelledSleep` when one of its sleeps is cancelled: the deadline
// of a cell is, the moment the cell has ended.
class SleepCancellationClock final : public foundation::Clock {
 public:
  TimePoint now() const override { return clock_.now(); }
  foundation::ContinuousClock::time_point continuousNow() const override { return clock_.continuousNow(); }
  boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override {
    try {
      co_await clock_.sleepUntil(deadline);
    } catch (const boost::system::system_error&) {
      if (auto hook = std::exchange(onCancelledSleep, {})) hook();
      throw;
    }
  }
  boost::asio::awaitable<void> sleepUntilContinuous(foundation::ContinuousClock::time_point deadline) override {
    try {
      co_await clock_.sleepUntilContinuous(deadline);
    } catch (const boost::system::system_error&) {
      if (auto hook = std::exchange(onCancelledSleep, {})) hook();
      throw;
    }
  }
  std::function<void()> onCancelledSleep;

 private:
  foundation::SystemClock clock_;
};

// A call the runtime cancels just as its program completes leaves the worker running; the menus its
// scope watched stop being watched there and then, while those of the thread's other turns go on.
class CancelledCallMenuWatches : public ::testing::Test {
 protected:
  CancelledCallMenuWatches() {
    world.addWindow(12, 500);
    service.elementIDAliasStore = std::make_shared<ComputerElementIDAliasStore>(world.clock);
  }
  ~CancelledCallMenuWatches() override { world.run(tool->releaseAll()); }

  static ComputerToolCallScope scopeOf(const std::string& turn) {
    return ComputerToolCallScope::runtime(generation, *ThreadID::initValidatingAppServerValue("thread-1"),
                                          *AgentTurnID::initValidatingAppServerValue(turn));
  }
  ComputerProgramToolCall call(const std::string& code) {
    const auto scope = scopeOf("turn-1");
    const auto& turn = *scope.runtimeTurn();
    return {turn.generation, turn.threadID, turn.turnID, std::string(kComputerProgramNamespace),
            std::string(kComputerProgramTool), foundation::JsonObject{{"code", code}}, std::nullopt};
  }
  // The call's answer; `cancel` is emitted on its task when the cell's deadline sleep is cancelled.
  ComputerToolOutcome dispatch(const std::string& code, bool cancelAtTheCellsEnd) {
    boost::asio::cancellation_signal cancel;
    if (cancelAtTheCellsEnd) clock.onCancelledSleep = [&cancel] { cancel.emit(boost::asio::cancellation_type::terminal); };
    auto handling = [this, &cancel](ComputerProgramToolCall toolCall) -> boost::asio::awaitable<ComputerToolOutcome> {
      co_return co_await boost::asio::co_spawn(world.io, tool->handle(std::move(toolCall)),
                                               boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_awaitable));
    };
    auto outcome = world.run(handling(call(code)));
    clock.onCancelledSleep = {};
    return outcome;
  }
  // The call's answer, the call cancelled once `cancelWhen` holds (looked at as the io_context runs).
  ComputerToolOutcome dispatchCancelledWhen(const std::string& code, const std::function<bool()>& cancelWhen) {
    boost::asio::cancellation_signal cancel;
    auto answered = boost::asio::co_spawn(world.io, tool->handle(call(code)),
                                          boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
    const auto limit = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    while (!cancelWhen() && std::chrono::steady_clock::now() < limit) {
      world.io.restart();
      world.io.run_one_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(cancelWhen()) << "the call never reached the point to cancel it at";
    cancel.emit(boost::asio::cancellation_type::terminal);
    auto ending = [&answered]() -> boost::asio::awaitable<ComputerToolOutcome> {
      while (answered.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
      }
      co_return answered.get();
    };
    return world.run(ending());
  }
  // Whether a watch of the turn's scope counted the menu opened.
  bool watched(const std::string& turn) {
    return observation.menuProtection.observationCounts(500, scopeOf(turn)).has_value();
  }

  static inline const AgentRuntimeGeneration generation{*foundation::Uuid::parse("00000000-0000-0000-0000-000000000007")};
  testing::NativeRouterWorld world;
  testing::NativeRouterObservation observation{world};
  ComputerNativeService service;
  std::shared_ptr<ComputerProgramRouterNatives> natives =
      std::make_shared<ComputerProgramRouterNatives>(world.router(), service, ComputerProgramRouterNatives::WindowObservationsMaker{},
                                                     &observation.parts);
  testing::ComputerProgramWorkerPackage package;
  SleepCancellationClock clock;
  std::shared_ptr<ComputerProgramTool> tool = std::make_shared<ComputerProgramTool>(
      world.io.get_executor(), MacOSComputerProgramProcessConfiguration{package.launch(), &clock, natives}, natives);
};

TEST_F(CancelledCallMenuWatches, StopRightAfterTheCallWhileTheWorkerKeepsRunning) {
  ASSERT_TRUE(dispatch("var kept = 'still here'", false).has_value());
  for (const auto* turn : {"turn-1", "turn-2"}) {
    ASSERT_EQ(observation.menuProtection.warning(world.processes.at(500), scopeOf(turn)), std::nullopt) << turn;
  }
  // A watch counts the menus that open while it runs.
  world.accessibility.postNotification(world.applicationElements.at(500), "AXMenuOpened", world.accessibility.addElement(500, "AXMenu"));
  ASSERT_TRUE(watched("turn-1") && watched("turn-2"));

  const auto cancelled = dispatch("emit('done')", true);

  ASSERT_TRUE(cancelled.has_value());
  EXPECT_FALSE(watched("turn-1"));
  EXPECT_TRUE(watched("turn-2"));
  // The worker kept its variables: the call ended cancelled, not reset.
  const auto next = dispatch("emit(kept)", false);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->contentItems.front().value(), "still here");
}

// A call cancelled while its program waits on a native call ends its worker, and the conversation's
// next call runs in a new one.
TEST_F(CancelledCallMenuWatches, ACallCancelledWhileItsProgramWaitsLeavesTheConversationUsable) {
  // An application without a window: choosing its window waits, listing again every 100 ms.
  world.applications.running = {{600, "org.example.Viewer", "Viewer", std::nullopt}};
  const auto cancelled = dispatchCancelledWhen("await cua.getApp('org.example.Viewer')",
                                               [this] { return world.clock.pendingSleeperCount() > 0; });
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_FALSE(cancelled->success);

  const auto next = dispatch("emit('again')", false);
  ASSERT_TRUE(next.has_value());
  std::vector<std::string> texts;
  for (const auto& item : next->contentItems) texts.push_back(item.value());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "again"), texts.end()) << ::testing::PrintToString(texts);
}

}  // namespace
}  // namespace wayfern
