// The desktop program tool on a display of the test's own (Xvfb + openbox + the accessibility bus): calls
// as the runtime bus hands them over, the real worker running the programs, and the desktop's native
// methods answering them over X11 and AT-SPI.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/program_host/computer_program_dynamic_tool_dispatcher.hpp"
#include "app/computer_use/program_host/testing/computer_program_worker_package.hpp"
#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"
#include "app/computer_use/program_tool/computer_program_tool_description.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace wayfern {
namespace {

class ProgramToolOnTheDesktopTest : public AtspiReaderFixture {
 protected:
  static void SetUpTestSuite() { platform::ignoreBrokenPipeSignal(); }

  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    auto natives = ComputerProgramDesktopNatives::open(
        {.displayName = session_->displayName(), .sessionBusAddress = session_->sessionBusAddress(), .post = posted_.poster(),
         .applicationDirectories = {}, .launchEnvironment = session_->clientEnvironment()},
        io_.get_executor(), clock_, blocking_);
    ASSERT_TRUE(natives) << natives.error();
    natives_ = std::move(*natives);
    dispatcher_ = std::make_shared<ComputerProgramDynamicToolDispatcher>(
        io_.get_executor(), MacOSComputerProgramProcessConfiguration{package_.launch(), &clock_, natives_, std::chrono::seconds(2)},
        natives_);
  }
  void TearDown() override {
    if (dispatcher_) drive(dispatcher_->releaseAll(), "the runtime's stop");
    dispatcher_.reset();
    natives_.reset();
    AtspiReaderFixture::TearDown();
  }

  template <typename T>
  T drive(boost::asio::awaitable<T> operation, const std::string& what) {
    auto future = boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
    const bool ended = posted_.runUntil(
        [&] {
          io_.restart();
          io_.poll();
          return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(5));
    if (!ended) throw std::runtime_error(what + " never ended");
    return future.get();
  }

  // The texts of the tool's answer to one program of thread "thr_1".
  std::vector<std::string> program(const std::string& code) {
    AgentRuntimeDynamicToolCall call{{VadedRequestID::integer(++requests_), generation_,
                                      ThreadID::initValidatingAppServerValue("thr_1").value(),
                                      AgentTurnID::initValidatingAppServerValue("turn_1").value(), "call"},
                                     std::string(kComputerProgramNamespace),
                                     std::string(kComputerProgramTool),
                                     foundation::JsonObject{{"code", code}},
                                     std::nullopt};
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

  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_{2};
  testing::ComputerProgramWorkerPackage package_;
  std::shared_ptr<ComputerProgramDesktopNatives> natives_;
  std::shared_ptr<ComputerProgramDynamicToolDispatcher> dispatcher_;
  AgentRuntimeGeneration generation_{foundation::Uuid::random()};
  std::int64_t requests_ = 0;
};

TEST_F(ProgramToolOnTheDesktopTest, RunsAProgramThatObservesAWindowAndClicksItsButtonByElement) {
  const auto evaluated = program("emit(String(6 * 7));");
  EXPECT_TRUE(anyContains(evaluated, "42")) << joined(evaluated);

  const auto window = std::to_string(windowID_);
  const auto clicked = program(
      "let listing;\n"
      "try { listing = JSON.stringify(await computer.listWindows()); } catch (error) { listing = 'listing: ' + String(error.message || error); }\n"
      "emit(listing);\n"
      "const w = computer.getWindow(" + window + ");\n"
      "const observed = await w.inspect({ emit: false });\n"
      "const button = observed.nodes.find((node) => String(node.description).includes('Press me'));\n"
      "await w.click(button);\n"
      "emit('clicked ' + button.id);\n"
      "const pressed = await w.waitFor({ text: 'Pressed 1 time' }, { timeoutMs: 3000 });\n"
      "emit('pressed ' + JSON.stringify(pressed));\n");
  RecordProperty("answer", joined(clicked));
  // The window inventory is not part of this desktop yet: the listing says so in its own failure.
  EXPECT_TRUE(anyContains(clicked, "windowEnumerationUnavailable")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, "clicked e")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, R"("conditionMet":true)")) << joined(clicked);

  // An accessibility batch presses the button, named by the alias of a fresh observation (the press
  // renamed it, so the earlier alias no longer matches its state).
  const auto pressedAgain = program(
      "const w = computer.getWindow(" + window + ");\n"
      "const observed = await w.inspect({ emit: false });\n"
      "const button = observed.nodes.find((node) => String(node.description).includes('Pressed 1 time'));\n"
      "const done = await w.performAction(button, 'AXPress');\n"
      "emit('performed ' + JSON.stringify(done));\n"
      "const pressed = await w.waitFor({ text: 'Pressed 2 times' }, { timeoutMs: 3000 });\n"
      "emit('pressed twice ' + pressed.conditionMet);\n");
  RecordProperty("batch", joined(pressedAgain));
  EXPECT_TRUE(anyContains(pressedAgain, "pressed twice true")) << joined(pressedAgain);
}

}  // namespace
}  // namespace wayfern
