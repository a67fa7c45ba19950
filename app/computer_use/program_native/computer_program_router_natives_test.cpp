// The program tool's thread and runtime releases on their way from the dispatcher through the router
// natives and the native service to the scan-scroll executor, whose scans run over a simulated long list,
// and the turn's and thread's ends giving back the accessibility a target was switched on for.
#include "app/computer_use/program_native/computer_program_router_natives.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_enablement/testing/enablement_fixture.hpp"
#include "app/computer_use/program_host/computer_program_tool.hpp"
#include "app/computer_use/program_host/testing/computer_program_worker_package.hpp"
#include "app/computer_use/program_native/testing/native_router_fixture.hpp"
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
       [&](auto& n) { return n.stopThread(scope("turn-1").runtimeTurn()->generation, scope("turn-1").runtimeTurn()->threadID); },
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(switchedOnAfter(c.turns, [&] { return c.release(natives); }), c.stillOn) << c.name;
  }
}

}  // namespace
}  // namespace wayfern
