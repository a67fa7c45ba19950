#pragma once
// The world of the native routing tests: a simulated desktop whose windows belong to processes of a
// scripted process table (restarts under the same pid included), each window with its element in the
// owner's simulated accessibility tree, a scripted workspace, and scripted answers of the native service's
// operations, all behind the router's real parts. `run` drives a routed
// call to its end on an io_context and the virtual clock.
#include <cerrno>
#include <deque>
#include <future>
#include <map>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

inline foundation::Json routerJSON(std::string_view text) { return foundation::readJson(text).value(); }

inline constexpr std::int32_t kRouterOwnProcessID = 100;

class ScriptedProgramApplications final : public ComputerProgramApplications {
 public:
  std::vector<ComputerProgramRunningApplication> running;
  std::vector<ComputerProgramInstalledApplication> installed;
  std::vector<std::string> launched;
  // What the next launch answers; when it succeeds, the launched application joins `running`.
  std::expected<ComputerProgramRunningApplication, std::string> launchAnswer = std::unexpected("no launch scripted");

  std::vector<ComputerProgramRunningApplication> runningApplications() override { return running; }
  std::optional<ComputerProgramInstalledApplication> installedByIdentifier(const std::string& identifier) override {
    for (const auto& application : installed) {
      if (application.bundleIdentifier == identifier) return application;
    }
    return std::nullopt;
  }
  std::optional<ComputerProgramInstalledApplication> installedByName(const std::string& name) override {
    for (const auto& application : installed) {
      if (application.localizedName == name) return application;
    }
    return std::nullopt;
  }
  std::optional<ComputerProgramInstalledApplication> installedAtPath(const std::string& path) override {
    for (const auto& application : installed) {
      if (application.path == path) return application;
    }
    return std::nullopt;
  }
  std::expected<ComputerProgramRunningApplication, std::string> launch(
      const ComputerProgramInstalledApplication& application) override {
    launched.push_back(application.bundleIdentifier);
    if (launchAnswer) running.push_back(*launchAnswer);
    return launchAnswer;
  }
};

class ScriptedNativeServices final : public ComputerProgramNativeServices {
 public:
  std::deque<ComputerProgramNativeResult> observations;
  std::vector<foundation::Json> observedArguments;
  std::vector<std::optional<foundation::Clock::TimePoint>> observedDeadlines;
  std::map<ComputerProgramServiceOperation, ComputerToolOutcome> answers;
  std::vector<std::pair<ComputerProgramServiceOperation, foundation::Json>> performed;

  boost::asio::awaitable<ComputerToolOutcome> perform(ComputerProgramServiceOperation operation,
                                                      foundation::Json arguments,
                                                      const ComputerProgramNativeCallContext&) override {
    performed.emplace_back(operation, arguments);
    const auto answer = answers.find(operation);
    if (answer == answers.end()) co_return std::unexpected(ComputerToolDispatchFailure::unavailable);
    co_return answer->second;
  }
  boost::asio::awaitable<ComputerProgramNativeResult> observeAccessibility(
      foundation::Json arguments, const ComputerProgramNativeCallContext&, std::optional<foundation::Clock::TimePoint> deadline) override {
    observedArguments.push_back(arguments);
    observedDeadlines.push_back(deadline);
    if (observations.empty()) co_return ComputerProgramNativeResult::failure("noObservationScripted");
    auto next = observations.front();
    if (observations.size() > 1) observations.pop_front();
    co_return next;
  }
  boost::asio::awaitable<ComputerProgramNativeResult> runAccessibilityBatch(foundation::Json arguments, const ComputerProgramNativeCallContext&) override {
    batches.push_back(std::move(arguments));
    co_return ComputerProgramNativeResult::failure("noBatchScripted");
  }
  boost::asio::awaitable<ComputerProgramNativeResult> captureForProgram(foundation::Json arguments, bool recognizeText,
                                                                        const ComputerProgramNativeCallContext&) override {
    captures.emplace_back(std::move(arguments), recognizeText);
    co_return ComputerProgramNativeResult::failure("unavailable");
  }
  std::vector<foundation::Json> batches;
  std::vector<std::pair<foundation::Json, bool>> captures;
};

inline ComputerProgramNativeResult searchObservation(std::uint32_t windowID, const char* matches) {
  ComputerProgramNativeResult result;
  result.success = true;
  result.value = routerJSON("{\"windowId\":" + std::to_string(windowID) + ",\"queries\":[{\"query\":\"Done\",\"matches\":" +
                            matches + "}]}");
  return result;
}

class NativeRouterWorld {
 public:
  NativeRouterWorld()
      : focus_(accessibility, [this](std::int32_t processID) { return readIdentity(processID); }),
        router_(ComputerProgramNativeRouterParts{
            desktop, applications, focus_, services, clock, blocking, AgentApplicationDescriptionCatalog{},
            [this](std::int32_t processID) { return readIdentity(processID); }, [] { return kRouterOwnProcessID; },
            nullptr}) {
    router_.parts().applicationDescriptions->descriptionsByIdentifier.emplace("org.example.Editor", "Save with Control+S.");
  }

  // A window of a running process (started now, unless the process already runs) and its element.
  void addWindow(std::uint32_t windowID, std::int32_t processID, platform::DesktopRect bounds = {10, 20, 300, 200}) {
    if (processes.try_emplace(processID, platform::ProcessInstanceIdentity{processID, 1000, 5}).second) {
      applicationElements[processID] = accessibility.addApplication(processID);
    }
    desktop.addWindow(platform::SimulatedWindow{.windowID = windowID, .ownerProcessID = processID, .bounds = bounds});
    windowElements[windowID] = accessibility.addWindowElement(processID, windowID);
  }
  // The window becomes the focused window of its owner, as the owner's accessibility tree says.
  void focusWindow(std::uint32_t windowID) {
    const auto owner = desktop.window(windowID)->ownerProcessID;
    accessibility.setAttribute(applicationElements.at(owner), "AXFocusedWindow",
                               platform::AccessibilityValue::element(windowElements.at(windowID)));
  }
  void restartProcess(std::int32_t processID) { processes[processID].startSeconds += 1; }
  void endProcess(std::int32_t processID) {
    processes.erase(processID);
    desktop.terminateApplication(processID);
  }
  foundation::Json bindingOf(std::uint32_t windowID, std::int32_t processID) {
    return MacOSComputerProgramWindowBinding{windowID, processes.at(processID)}.jsonValue();
  }

  std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure> readIdentity(std::int32_t processID) {
    const auto found = processes.find(processID);
    if (found == processes.end()) return std::unexpected(platform::ProcessIdentityReadFailure{processID, ESRCH});
    return found->second;
  }

  ComputerProgramNativeRouter& router() { return router_; }

  // Runs the call to its end, moving virtual time when nothing else is left to do.
  template <typename T>
  T run(boost::asio::awaitable<T> call) {
    auto result = boost::asio::co_spawn(io, std::move(call), boost::asio::use_future);
    for (int step = 0; step < 100000; ++step) {
      io.restart();
      io.poll();
      if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return result.get();
      if (clock.pendingSleeperCount() > 0) {
        clock.advance(std::chrono::milliseconds(10), [this] { io.poll(); });
      } else {
        io.restart();
        io.run_one_for(std::chrono::milliseconds(5));
      }
    }
    throw std::runtime_error("the routed call never answered");
  }

  ComputerProgramNativeResult dispatch(std::string method, std::string_view arguments, std::string_view windowTarget = "null") {
    auto call = router_.dispatchNativeCall(std::move(method), routerJSON(arguments), routerJSON(windowTarget),
                                           {ComputerToolCallScope::debug()});
    return run(std::move(call));
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop;
  platform::SimulatedAccessibility accessibility{&clock, &desktop};
  std::map<std::int32_t, platform::AccessibilityElement> applicationElements;
  std::map<std::uint32_t, platform::AccessibilityElement> windowElements;
  std::map<std::int32_t, platform::ProcessInstanceIdentity> processes;
  ScriptedProgramApplications applications;
  ScriptedNativeServices services;
  foundation::BlockingExecutor blocking{1};

 private:
  AccessibilityProcessFocus focus_;
  ComputerProgramNativeRouter router_;
};

}  // namespace wayfern::testing
