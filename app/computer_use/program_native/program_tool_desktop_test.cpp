// The desktop program tool on a display of the test's own (Xvfb + openbox + the accessibility bus): calls
// as the runtime bus hands them over, the real worker running the programs, and the desktop's native
// methods answering them over X11 and AT-SPI.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/image_encoding/captured_image_decoding.hpp"
#include "app/computer_use/program_host/computer_program_dynamic_tool_dispatcher.hpp"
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
namespace {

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
         .applicationDirectories = {}, .launchEnvironment = session_->clientEnvironment(), .artifactRoot = artifactRoot_},
        io_.get_executor(), clock_, blocking_);
    ASSERT_TRUE(natives) << natives.error();
    natives_ = std::move(*natives);
    const std::shared_ptr<ComputerProgramNativeRouting> routing(natives_, &natives_->routing());
    dispatcher_ = std::make_shared<ComputerProgramDynamicToolDispatcher>(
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

  foundation::testing::TemporaryDirectory temporary_;
  std::filesystem::path artifactRoot_ = temporary_.path() / "Computer";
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
      // A wait whose read of a changing tree was incomplete says so rather than no: it is asked again.
      "globalThis.shows = async (w, text) => {\n"
      "  for (let attempt = 0; attempt < 5; ++attempt) {\n"
      "    if ((await w.waitFor({ text }, { timeoutMs: 3000 })).conditionMet) return true;\n"
      "  }\n"
      "  return false;\n"
      "};\n"
      "emit(JSON.stringify(await computer.listWindows()));\n"
      "const w = computer.getWindow(" + window + ");\n"
      "const observed = await w.inspect({ emit: false });\n"
      "const button = observed.nodes.find((node) => String(node.description).includes('Press me'));\n"
      // Behind the user's back the click has no way into an X11 toolkit; in the foreground it lands.
      "let background;\n"
      "try { background = JSON.stringify(await w.click(button)); } catch (error) { background = String(error.message || error); }\n"
      "emit('background ' + background);\n"
      "await w.click(button, { delivery: 'foreground' });\n"
      "emit('clicked ' + button.id);\n"
      "emit('pressed ' + await shows(w, 'Pressed 1 time'));\n");
  RecordProperty("answer", joined(clicked));
  EXPECT_TRUE(anyContains(clicked, R"("title":"Target main","windowId":)" + window + "}")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, "backgroundRoutingFailed")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, "clicked e")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, "pressed true")) << joined(clicked);

  // An accessibility batch presses the button, named by the alias of a fresh observation (the press
  // renamed it, so the earlier alias no longer matches its state).
  const auto pressedAgain = program(
      "const w = computer.getWindow(" + window + ");\n"
      "const observed = await w.inspect({ emit: false });\n"
      "const button = observed.nodes.find((node) => String(node.description).includes('Pressed 1 time'));\n"
      "const done = await w.performAction(button, 'AXPress');\n"
      "emit('performed ' + JSON.stringify(done));\n"
      "emit('pressed twice ' + await shows(w, 'Pressed 2 times'));\n");
  RecordProperty("batch", joined(pressedAgain));
  EXPECT_TRUE(anyContains(pressedAgain, "pressed twice true")) << joined(pressedAgain);
}

TEST_F(ProgramToolOnTheDesktopTest, TypesIntoTheTargetsTextViewInTheForeground) {
  // The text view is its window's one focusable widget: the keys land there.
  const auto opened = target_->command("open-text notes Notes");
  ASSERT_TRUE(opened) << opened.error();
  const auto windowID = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
  const auto answer = program(
      "const w = computer.getWindow(" + std::to_string(windowID) + ");\n"
      "let background;\n"
      "try { await w.typeText('behind'); background = 'typed'; } catch (error) { background = String(error.message || error); }\n"
      "emit('background ' + background);\n"
      "await w.typeText('typed from a program', { delivery: 'foreground' });\n"
      "let shown = false;\n"
      "for (let attempt = 0; attempt < 5 && !shown; ++attempt) {\n"
      "  shown = (await w.waitFor({ text: 'typed from a program' }, { timeoutMs: 3000 })).conditionMet;\n"
      "}\n"
      "emit('shown ' + shown);\n");
  RecordProperty("answer", joined(answer));
  EXPECT_TRUE(anyContains(answer, "background ") && anyContains(answer, "backgroundRoutingFailed")) << joined(answer);
  EXPECT_TRUE(anyContains(answer, "shown true")) << joined(answer);
}

TEST_F(ProgramToolOnTheDesktopTest, CapturesTheTargetWindowIntoAPrivateFileAndReadsItsText) {
  const auto opened = target_->command("open-lines lines Quarterly report|Budget overview");
  ASSERT_TRUE(opened) << opened.error();
  const auto windowID = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
  const auto answer = program(
      "const w = computer.getWindow(" + std::to_string(windowID) + ");\n"
      // GTK paints a moment after the window maps.
      "let recognised;\n"
      "for (let attempt = 0; attempt < 30; ++attempt) {\n"
      "  recognised = await w.ocr();\n"
      "  if (JSON.stringify(recognised).includes('Budget')) break;\n"
      "  await new Promise((resolve) => setTimeout(resolve, 100));\n"
      "}\n"
      "emit('recognised ' + JSON.stringify(recognised));\n"
      "emit('screenshot ' + JSON.stringify(await w.screenshot({ emit: false })));\n"
      "const bytes = await w.getScreenshot({ emit: false });\n"
      "emit('observed ' + JSON.stringify({ bytes: bytes.length }));\n");
  RecordProperty("answer", joined(answer));
  const auto frame = listedFrame(windowID);
  ASSERT_TRUE(frame) << "the window manager does not list the target window";

  struct Capture {
    const char* label;
    const char* extension;
  };
  for (const auto& [label, extension] : {Capture{"recognised", ".png"}, Capture{"screenshot", ".jpg"}}) {
    SCOPED_TRACE(label);
    const auto value = emitted(answer, label);
    const auto* windows = value.find("windows");
    ASSERT_TRUE(windows != nullptr && windows->ifArray() != nullptr && !windows->ifArray()->empty()) << joined(answer);
    const auto& target = windows->ifArray()->front();
    EXPECT_EQ(*target.findString("relationship"), "target");
    const auto* path = target.findString("imagePath");
    ASSERT_NE(path, nullptr) << joined(answer);
    const std::filesystem::path image(*path);
    EXPECT_EQ(image.extension(), extension);
    EXPECT_EQ(image.parent_path().parent_path(), artifactRoot_ / "Captures");
    struct stat file{};
    struct stat folder{};
    ASSERT_EQ(::stat(image.c_str(), &file), 0) << *path;
    ASSERT_EQ(::stat(image.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600U);
    EXPECT_EQ(folder.st_mode & 0777, 0700U);
    std::ifstream stream(image, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    const auto decoded = decodeCapturedImage(bytes);
    ASSERT_TRUE(decoded) << *path;
    EXPECT_EQ(decoded->width, static_cast<std::uint32_t>(frame->width));
    EXPECT_EQ(decoded->height, static_cast<std::uint32_t>(frame->height));
  }
  const auto recognised = emitted(answer, "recognised");
  const auto* lines = recognised.find("windows")->ifArray()->front().find("ocrText");
  ASSERT_TRUE(lines != nullptr && lines->ifArray() != nullptr) << joined(answer);
  std::vector<std::string> texts;
  for (const auto& line : *lines->ifArray()) texts.push_back(*line.findString("text"));
  EXPECT_EQ(texts, (std::vector<std::string>{"Quarterly report", "Budget overview"}));
  // The screenshot channel of an observation hands the program the image bytes.
  const auto observed = emitted(answer, "observed");
  const auto* byteCount = observed.find("bytes");
  ASSERT_TRUE(byteCount != nullptr && byteCount->ifInteger() != nullptr) << joined(answer);
  EXPECT_GT(*byteCount->ifInteger(), 0);
}

}  // namespace
}  // namespace wayfern
