#pragma once
// A display of the test's own (Xvfb + openbox + the accessibility bus) with the desktop target's main
// window, and the desktop program tool over it: calls as the runtime bus hands them over, the real
// worker running the programs, and the desktop's native methods answering them over X11 and AT-SPI.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/program_host/computer_program_tool.hpp"
#include "app/computer_use/program_host/testing/computer_program_worker_package.hpp"
#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"
#include "app/computer_use/program_native/computer_program_router_natives.hpp"
#include "app/computer_use/program_native/testing/desktop_call.hpp"
#include "app/computer_use/program_tool/computer_program_tool_description.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"

namespace wayfern {

class ProgramToolOnTheDesktopTest : public AtspiReaderFixture {
 protected:
  static void SetUpTestSuite() { platform::ignoreBrokenPipeSignal(); }

  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directory(artifactRoot_);
    ::chmod(artifactRoot_.c_str(), 0700);
    auto natives = ComputerProgramDesktopNatives::open(
        {.displayName = session_->displayName(), .sessionBusAddress = session_->sessionBusAddress(), .post = posted_.poster(),
         .applicationDirectories = {}, .launchEnvironment = session_->clientEnvironment(), .artifactRoot = artifactRoot_,
         .vision = vision_},
        io_.get_executor(), clock_, blocking_);
    ASSERT_TRUE(natives) << natives.error();
    natives_ = std::move(*natives);
    const std::shared_ptr<ComputerProgramNativeRouting> routing(natives_, &natives_->routing());
    dispatcher_ = std::make_shared<ComputerProgramTool>(
        io_.get_executor(), MacOSComputerProgramProcessConfiguration{package_.launch(), &clock_, routing, std::chrono::seconds(2)},
        routing);
  }
  void TearDown() override {
    if (dispatcher_) drive(dispatcher_->releaseAll(), "the runtime's stop");
    dispatcher_.reset();
    natives_.reset();
    AtspiReaderFixture::TearDown();
  }

  template <typename T>
  T drive(boost::asio::awaitable<T> operation, const std::string& what) {
    return testing::driveDesktopCall(io_, posted_, std::move(operation), std::chrono::seconds(60), what);
  }

  // The texts of the tool's answer to one program of turn "turn_1" of thread "thr_1".
  std::vector<std::string> program(const std::string& code,
                                   std::optional<ComputerVisionServiceSelection> visionRoute = std::nullopt,
                                   const std::string& threadName = "thr_1", const std::string& turnName = "turn_1") {
    ComputerProgramToolCall call{generation_,
                                 ThreadID::initValidatingAppServerValue(threadName).value(),
                                 AgentTurnID::initValidatingAppServerValue(turnName).value(),
                                 std::string(kComputerProgramNamespace),
                                 std::string(kComputerProgramTool),
                                 foundation::JsonObject{{"code", code}},
                                 std::move(visionRoute)};
    const auto outcome = drive(dispatcher_->handle(std::move(call)), "the program");
    if (!outcome) return {"no response"};
    std::vector<std::string> texts;
    for (const auto& item : outcome->contentItems) texts.push_back(item.value());
    return texts;
  }

  static bool anyContains(const std::vector<std::string>& texts, std::string_view part) {
    return std::ranges::any_of(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
  }

  static std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& text : texts) all += text + "\n---\n";
    return all;
  }

  // The value a program emitted after `label` and a space, read as JSON.
  static foundation::Json emitted(const std::vector<std::string>& texts, const std::string& label) {
    for (const auto& text : texts) {
      for (std::size_t at = text.find(label + " "); at != std::string::npos; at = text.find(label + " ", at + 1)) {
        const auto line = text.substr(at + label.size() + 1, text.find('\n', at) - at - label.size() - 1);
        if (auto value = foundation::readJson(line)) return std::move(*value);
      }
    }
    return nullptr;
  }

  // The target window's size as the window manager lists it.
  std::optional<platform::DesktopRect> listedFrame(std::uint32_t windowID) {
    const auto windows = platform::shareableWindowsOfList(desktop_->copyWindowListDescriptions(false));
    if (!windows) return std::nullopt;
    for (const auto& window : *windows) {
      if (window.windowID == windowID) return window.frame;
    }
    return std::nullopt;
  }

  // Where descriptions go; none: the natives have no vision route.
  std::optional<ComputerProgramVisionOptions> vision_;
  foundation::testing::TemporaryDirectory temporary_;
  std::filesystem::path artifactRoot_ = temporary_.path() / "Computer";
  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_{2};
  testing::ComputerProgramWorkerPackage package_;
  std::shared_ptr<ComputerProgramDesktopNatives> natives_;
  std::shared_ptr<ComputerProgramTool> dispatcher_;
  AgentRuntimeGeneration generation_{foundation::Uuid::random()};
};

}  // namespace wayfern
