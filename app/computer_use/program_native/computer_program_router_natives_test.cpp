// The program tool's thread and runtime releases on their way from the dispatcher through the router
// natives and the native service to the scan-scroll executor, whose scans run over a simulated long list.
#include "app/computer_use/program_native/computer_program_router_natives.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace wayfern
