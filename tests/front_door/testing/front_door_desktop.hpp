#pragma once
// Computer use driven as a person starts it, on a desktop of the suite's own: the packaged application
// signed in, a real Debian application in front, the companion opened with a click on the home window's
// "Open Corvane Talvo" (found over AT-SPI), then the person's focus in the companion's panel: a click on
// its composer, the request typed, Return. The stand-in runtime answers the turn by calling the "js"
// desktop program tool with the program the request names (one `replies` entry of its scenario per
// program, chosen by a word of the request), and the case checks the application's end state (a file's
// bytes, a value read over AT-SPI, the process's exit status or output), printing the tool's answer the
// stand-in received when it fails.
//
// One launch of the application serves every case of a suite: a suite names its programs once, in its
// SetUpTestSuite (`startFrontDoor`); each case starts its own Debian application and opens a companion
// beside it. A case that leaves the application ended gets a fresh launch for the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "tests/companion/testing/application_desktop.hpp"
#include "tests/front_door/testing/debian_application.hpp"

// Whether the program ran to its end: the application's answer to its tool call (from `ask`) says so.
#define EXPECT_PROGRAM_SUCCEEDED(answer) \
  EXPECT_NE((answer).find(R"("success":true)"), std::string::npos) << "the program failed: " << (answer)

namespace wayfern::front_door {

using namespace std::chrono_literals;
using wayfern::testing::ScreenFrame;

// A desktop program a case runs through the companion: `word` is the word of the person's request that
// names it (unique in the suite), `code` the program's body, run after the helpers of `kProgramHelpers`.
struct FrontDoorProgram {
  std::string word;
  std::string code;
};

// What every program may use: the window titled `title` (waited for, as a person waits for a window to
// show), and a node of a window whose description says `text` (the window read again until it does: a
// tree that is still changing can miss it).
inline constexpr std::string_view kProgramHelpers = R"js(
const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));
const windowTitled = async (title) => {
  for (let attempt = 0; attempt < 50; ++attempt) {
    const listed = (await computer.listWindows({ emit: false })).windows.find((window) => window.title === title);
    if (listed) return computer.getWindow(listed.windowId);
    await pause(100);
  }
  throw new Error('No window titled "' + title + '" is open.');
};
const nodeSaying = async (w, text, also = () => true) => {
  for (let attempt = 0; attempt < 30; ++attempt) {
    const node = (await w.inspect({ emit: false })).nodes.find((each) => String(each.description).includes(text) && also(each));
    if (node) return node;
    await pause(100);
  }
  throw new Error('Nothing in the window says "' + text + '".');
};
)js";

class FrontDoorDesktop : public wayfern::testing::ApplicationDesktop {
 protected:
  // The suite's desktop, `width` by `height`, and the application launched with the suite's programs.
  static void startFrontDoor(const std::vector<FrontDoorProgram>& programs, int width = 1280, int height = 1024) {
    ASSERT_NO_FATAL_FAILURE(startDesktop(width, height));
    suiteApplication_ = new wayfern::testing::PackagedApplication(*session_, *server_, *accountService_);
    suiteApplication_->writeScenario(scenarioOf(programs));
    ASSERT_NO_FATAL_FAILURE(suiteApplication_->launch());
  }
  static void TearDownTestSuite() {
    delete suiteApplication_;
    suiteApplication_ = nullptr;
    ApplicationDesktop::TearDownTestSuite();
  }

  FrontDoorDesktop() {
    if (suiteApplication_ != nullptr) app_ = suiteApplication_;
  }
  void SetUp() override {
    ASSERT_NE(suiteApplication_, nullptr) << "the suite's application never started";
    // A case before this one ended the application: the next one starts it again over the same folders.
    if (!app_->running()) {
      ASSERT_NO_FATAL_FAILURE(app_->launch());
    }
    receivedBefore_ = received().size();
  }
  ~FrontDoorDesktop() override {
    if (::testing::Test::HasFailure()) std::cerr << "what the stand-in runtime received in this case:\n" << received().substr(receivedBefore_);
  }

  // `program` started with `arguments` and `settings` ("NAME=value") added to its environment, its
  // window shown and active.
  std::unique_ptr<DebianApplication> startApplication(const std::string& program, const std::vector<std::string>& arguments,
                                                      const std::vector<std::string>& settings = {}) {
    const auto output = app_->folder() / ("output-" + std::to_string(++started_) + ".txt");
    const int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    auto environment = session_->clientEnvironment();
    environment.insert(environment.end(), settings.begin(), settings.end());
    auto spawned = platform::ChildProcess::spawn(platform::ExecutableFile(program), arguments, environment,
                                                 {nothing, file, nothing});
    ::close(file);
    ::close(nothing);
    EXPECT_TRUE(spawned) << program << " did not start: " << (spawned ? "" : spawned.error().describe());
    if (!spawned) return nullptr;
    auto started = std::make_unique<DebianApplication>(std::make_unique<platform::ChildProcess>(std::move(*spawned)), output);
    // A plain X11 program names no process on its window: its class's instance name tells it.
    const std::string instance = std::filesystem::path(program).filename().string() + '\0';
    const auto startedWindow = [&](std::uint32_t candidate) {
      const auto owner = server_->cardinals(candidate, "_NET_WM_PID");
      if (!owner.empty()) return owner == std::vector<std::uint32_t>{started->processID()};
      return server_->text(candidate, "WM_CLASS").starts_with(instance);
    };
    std::uint32_t window = 0;
    const bool shown = wayfern::testing::pumpUntil(
        [&] {
          for (const std::uint32_t candidate : server_->clientList()) {
            if (startedWindow(candidate) && server_->frameOf(candidate)) {
              window = candidate;
            }
          }
          return window != 0 && server_->activeWindow() == window;
        },
        30s);
    EXPECT_TRUE(shown) << program << " showed no active window";
    started->setWindow(window);
    return started;
  }
  // Its window's frame moved to `x`, `y` and sized `width` by `height`, as a person drags it there. The
  // move names the north-west gravity: a window's own (Qt's is static) would place its client there.
  void place(std::uint32_t window, int x, int y, int width, int height) const {
    const std::string id = std::to_string(window);
    ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/wmctrl",
                                               {"-i", "-r", id, "-e", "1," + std::to_string(x) + "," + std::to_string(y) + "," +
                                                                        std::to_string(width) + "," + std::to_string(height)}));
    ASSERT_TRUE(wayfern::testing::pumpUntil([&] { const auto frame = outerFrameOf(window); return frame && frame->x == x && frame->y == y; }))
        << "the window stayed at " << outerFrameOf(window).value_or(ScreenFrame{});
  }

  // The home window's Open pressed as a person presses it: a click at the button found over AT-SPI,
  // which brings the home window forward too. The companion then opens beside `target`, the
  // application in front before it, its page drawn.
  void openTheCompanionBeside(std::uint32_t target) {
    const std::uint32_t home = app_->homeWindow();
    ASSERT_NE(home, 0u) << "the home window is not shown";
    ASSERT_TRUE(clickAccessible(home, "push button", "Open Corvane Talvo")) << "no Open button in the home window";
    ASSERT_NO_FATAL_FAILURE(expectCompanionBeside(target));
  }
  // The companion's panel beside `target` within 30 s, its page drawn.
  void expectCompanionBeside(std::uint32_t target) {
    std::optional<ScreenFrame> panel;
    const bool beside = wayfern::testing::pumpUntil([&] { return panelBeside(target, &panel); });
    if (!beside) screenshot("no-companion.png");
    ASSERT_TRUE(beside) << "no companion beside the window: panel " << panel.value_or(ScreenFrame{}) << ", window "
                        << outerFrameOf(target).value_or(ScreenFrame{});
    const bool drawn = wayfern::testing::pumpUntil([&] { return bodyShowsPage(*panel); });
    if (!drawn) screenshot("companion-blank.png");
    ASSERT_TRUE(drawn) << "the companion's body never showed its page";
  }
  // The person's request: a click on the companion's composer, the text typed, Return; returns once
  // the stand-in runtime has answered the turn's tool call, with the application's answer to it.
  std::string ask(const std::string& request) {
    const std::size_t before = received().size();
    if (!send(request, Composer::clicked)) return {};
    return toolAnswerAfter(before);
  }
  enum class Composer { clicked, typedInto };
  // The request typed and sent with Return, the composer clicked first or typed into as it is; whether
  // the stand-in runtime received it.
  bool send(const std::string& request, Composer composer) {
    std::optional<std::uint32_t> panel;
    wayfern::testing::pumpUntil([&] { return (panel = companionPanel()).has_value(); });
    if (!panel) screenshot("no-companion-to-ask.png");
    EXPECT_TRUE(panel) << "no companion to ask";
    if (!panel) return false;
    const std::size_t before = received().size();
    if (composer == Composer::clicked) {
      const auto field = composerField(*server_->frameOf(*panel));
      EXPECT_TRUE(field) << "the companion shows no composer";
      if (!field) screenshot("no-composer.png");
      if (!field || !clickAt(field->first, field->second)) return false;
      // Keys go where the X server's focus is when they come: a slow application takes the focus its
      // click gives after the typing could begin, and the keys would land in the window behind.
      const bool focused = wayfern::testing::pumpUntil([&] { return server_->inputFocus() == *panel; });
      EXPECT_TRUE(focused) << "the keyboard went to " << server_->inputFocus() << ", not to the companion's panel " << *panel;
      if (!focused) return false;
    }
    EXPECT_TRUE(typeText(request));
    EXPECT_TRUE(pressKeys("Return"));
    const bool sent = wayfern::testing::pumpUntil([&] { return received().find(request, before) != std::string::npos; });
    if (!sent) screenshot("request-not-sent.png");
    EXPECT_TRUE(sent) << "the runtime never received the request";
    return sent;
  }
  // Where a person clicks to write in the companion's composer: its first line, in the white box at the
  // foot of the page (its column clear of the box's controls read upwards from the panel's bottom edge:
  // the page's background, the box at least 60 px tall, the page's background again).
  std::optional<std::pair<int, int>> composerField(const ScreenFrame& panel) const {
    const wayfern::testing::ScreenPixels screen(*session_);
    const int column = panel.x + 16 + 300;
    std::optional<int> boxBottom;
    for (int y = panel.y + panel.height - 1; y > panel.y + 90; --y) {
      const auto pixel = screen.at(column, y);
      if (!pixel) continue;
      if (*pixel == 0xffffff && !boxBottom) boxBottom = y;
      if (*pixel != 0xffffff && boxBottom) {
        if (*boxBottom - y >= 60) return std::pair{panel.x + 16 + 100, y + 20};
        boxBottom.reset();
      }
    }
    return std::nullopt;
  }

  // The application's answer to the first tool call the stand-in runtime made after `offset` of what it
  // received, once it came (a program may take a while); empty when none came.
  std::string toolAnswerAfter(std::size_t offset, std::chrono::milliseconds limit = 90s) const {
    std::string line;
    wayfern::testing::pumpUntil(
        [&] {
          // Only the application's reply to a tool call carries the stand-in's request id.
          const std::string text = received();
          const auto at = offset > text.size() ? std::string::npos : text.find(R"("stand-in-tool-call-)", offset);
          const auto end = at == std::string::npos ? std::string::npos : text.find('\n', at);
          if (end == std::string::npos) return false;
          const auto start = text.rfind('\n', at);
          line = text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
          return true;
        },
        limit);
    EXPECT_FALSE(line.empty()) << "the application never answered the program's tool call";
    return line;
  }

  // What assistive technology reads of the accessibles of `processID` with `role` (and `name`): one
  // object each, with "name", "role", "states", and "text", "value", "selected" and "extents" (in its
  // window) where the accessible has them (testing/accessible_facts.py); none when it shows none.
  std::vector<foundation::Json> accessibleFacts(std::uint32_t processID, const std::string& role,
                                                const std::optional<std::string>& name = std::nullopt) const {
    std::vector<std::string> arguments{foundation::testing::buildPath("CT_ACCESSIBLE_FACTS"), std::to_string(processID), role};
    if (name) arguments.push_back(*name);
    std::vector<foundation::Json> facts;
    const auto printed = wayfern::testing::outputOnDesktop(*session_, "/usr/bin/python3", arguments);
    for (std::size_t start = 0; printed && start < printed->size();) {
      const auto end = std::min(printed->find('\n', start), printed->size());
      if (auto read = foundation::readJson(std::string_view(*printed).substr(start, end - start))) facts.push_back(std::move(*read));
      start = end + 1;
    }
    return facts;
  }

  // The stand-in runtime's scenario: one reply per program, named by its word.
  static std::string scenarioOf(const std::vector<FrontDoorProgram>& programs) {
    using foundation::Json;
    using foundation::JsonArray;
    using foundation::JsonObject;
    JsonArray replies;
    for (const auto& program : programs) {
      replies.push_back(JsonObject{
          {"words", JsonArray{Json(program.word)}},
          {"text", JsonArray{Json("The program " + program.word + " ran:")}},
          {"toolCall", JsonObject{{"namespace", Json("corvane_talvo_desktop")},
                                  {"tool", Json("js")},
                                  {"arguments", JsonObject{{"code", Json(std::string(kProgramHelpers) + program.code)}}}}}});
    }
    const Json scenario = JsonObject{
        {"conversations", JsonObject{{"reply", JsonArray{Json("No program is named in this request.")}}, {"replies", replies}}}};
    return foundation::writeJson(scenario).value();
  }

  static wayfern::testing::PackagedApplication* suiteApplication_;
  std::size_t receivedBefore_ = 0;
  int started_ = 0;
};

inline wayfern::testing::PackagedApplication* FrontDoorDesktop::suiteApplication_ = nullptr;

}  // namespace wayfern::front_door
