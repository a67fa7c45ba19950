// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): native calls of a
// desktop program routed by the desktop's natives to the desktop target program's windows over X11 and
// AT-SPI, and an application launched from a desktop entry of the test's own application directory.
#include <signal.h>
#include <unistd.h>

#include <fstream>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"
#include "app/computer_use/program_host/computer_program_element_numbering.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/program_native/computer_program_router_natives.hpp"
#include "app/computer_use/program_native/macos_computer_exact_window_record.hpp"
#include "app/computer_use/pointer_input/xtest_event_operations.hpp"
#include "app/computer_use/program_native/testing/desktop_call.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
foundation::Json desktopJSON(std::string_view text) { return foundation::readJson(text).value(); }

class ProgramNativeOnTheDesktopTest : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(applicationsDirectory());
    auto natives = ComputerProgramDesktopNatives::open(
        {.displayName = session_->displayName(), .sessionBusAddress = session_->sessionBusAddress(), .post = posted_.poster(),
         .applicationDirectories = {applicationsDirectory()}, .launchEnvironment = session_->clientEnvironment()},
        io_.get_executor(), clock_, blocking_);
    ASSERT_TRUE(natives) << natives.error();
    natives_ = std::move(*natives);
  }
  void TearDown() override {
    for (const auto processID : launched_) ::kill(processID, SIGKILL);
    if (natives_) testing::driveDesktopCall(io_, posted_, natives_->routing().releaseAll(), std::chrono::seconds(20), "the stop");
    natives_.reset();
    AtspiReaderFixture::TearDown();
  }

  std::filesystem::path applicationsDirectory() const { return directory_.path() / "applications"; }

  // Where the server's pointer is on the screen.
  std::pair<std::int16_t, std::int16_t> pointerPosition() {
    auto connection = platform::XcbConnection::open(session_->displayName());
    EXPECT_TRUE(connection) << connection.error().describe();
    if (!connection) return {-1, -1};
    auto& server = **connection;
    auto reply = server.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(server.raw(), server.root()),
                                                          std::chrono::steady_clock::now() + kWaitLimit);
    EXPECT_TRUE(reply);
    return reply ? std::pair{reply->get()->root_x, reply->get()->root_y} : std::pair<std::int16_t, std::int16_t>{-1, -1};
  }

  ComputerProgramNativeResult dispatch(const std::string& method, const foundation::Json& arguments,
                                       const foundation::Json& windowTarget = nullptr) {
    return testing::driveDesktopCall(io_, posted_,
                                     natives_->router().dispatchNativeCall(method, arguments, windowTarget, {ComputerToolCallScope::debug()}),
                                     std::chrono::seconds(20), method);
  }

  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_{2};
  foundation::testing::TemporaryDirectory directory_;
  std::shared_ptr<ComputerProgramDesktopNatives> natives_;
  std::vector<pid_t> launched_;
};

// The element of an outline whose description contains `text`, depth first.
const foundation::Json* elementDescribed(const foundation::Json& elements, std::string_view text) {
  if (elements.ifArray() == nullptr) return nullptr;
  for (const auto& element : *elements.ifArray()) {
    const auto* description = element.findString("description");
    if (description != nullptr && description->find(text) != std::string::npos) return &element;
    if (const auto* children = element.find("children")) {
      if (const auto* found = elementDescribed(*children, text)) return found;
    }
  }
  return nullptr;
}

TEST_F(ProgramNativeOnTheDesktopTest, BindsAWindowWaitsForItsTextAndNumbersItsElements) {
  const foundation::Json arguments = foundation::JsonObject{{"windowId", windowID_}};
  const auto bound = dispatch("getWindowGeometry", arguments, foundation::JsonObject{{"windowId", windowID_}, {"binding", nullptr}});
  ASSERT_TRUE(bound.success) << ComputerProgramNativeResult::renderText(bound.value);
  const auto binding = MacOSComputerProgramWindowBinding::fromJSON(bound.windowBinding);
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->process.processID, target_->processID());
  const foundation::Json handle = foundation::JsonObject{{"windowId", windowID_}, {"binding", bound.windowBinding}};

  const auto waited = dispatch(
      "waitFor", desktopJSON(R"({"condition":{"text":"Press me"},"windowId":)" + std::to_string(windowID_) + "}"), handle);
  ASSERT_TRUE(waited.success) << ComputerProgramNativeResult::renderText(waited.value);
  EXPECT_EQ(*waited.value.find("conditionMet"), foundation::Json(true)) << ComputerProgramNativeResult::renderText(waited.value);
  // The toolkit has no application attribute to switch; the preparation says so in the answer.
  EXPECT_EQ(*waited.value.find("accessibilityPreparation"),
            desktopJSON(R"({"status":"initialValueUnavailable","attribute":"AXEnhancedUserInterface"})"));
  EXPECT_EQ(waited.content.at(0).value(),
            R"({"accessibilityPreparation":{"attribute":"AXEnhancedUserInterface","status":"initialValueUnavailable"}})");
  EXPECT_EQ(waited.content.at(1).value(), "Wait condition matched.");

  const auto inspected = dispatch("inspect", arguments, handle);
  ASSERT_TRUE(inspected.success) << ComputerProgramNativeResult::renderText(inspected.value);
  EXPECT_EQ(inspected.fullAXWindowID, windowID_);
  ComputerProgramElementNumbering numbering;
  const auto numbered = numbering.apply(inspected.value, true);
  ASSERT_TRUE(numbered);
  const auto* press = elementDescribed(*numbered->find("elements"), "Press me");
  ASSERT_NE(press, nullptr) << ComputerProgramNativeResult::renderText(*numbered);
  ASSERT_NE(press->find("elementIndex"), nullptr);
  const auto alias = *press->findString("id");
  // Numbers are stable across a second complete observation of the same window.
  const auto again = numbering.apply(dispatch("inspect", arguments, handle).value, true);
  EXPECT_EQ(*elementDescribed(*again->find("elements"), "Press me")->find("elementIndex"), *press->find("elementIndex"));
  RecordProperty("outline", ComputerProgramNativeResult::renderText(*numbered));

  // A read of the element by its alias answers in the alias, and renews it.
  const auto read = dispatch("read", foundation::JsonObject{{"windowId", windowID_}, {"elementIds", foundation::JsonArray{alias}}}, handle);
  ASSERT_TRUE(read.success) << ComputerProgramNativeResult::renderText(read.value);
  const auto* readButton = elementDescribed(*read.value.find("elements"), "Press me");
  ASSERT_NE(readButton, nullptr) << ComputerProgramNativeResult::renderText(read.value);
  EXPECT_EQ(*readButton->findString("id"), alias) << ComputerProgramNativeResult::renderText(read.value);

  // A default click is the button's own press action: it presses behind the user's back, and the
  // pointer stays where it was.
  const auto before = pointerPosition();
  const auto activated = dispatch("clickElement",
                                  foundation::JsonObject{{"windowId", windowID_}, {"elementId", alias}, {"button", "left"}, {"count", 1}}, handle);
  ASSERT_TRUE(activated.success) << ComputerProgramNativeResult::renderText(activated.value);
  EXPECT_TRUE(activated.isAction);
  EXPECT_EQ(*activated.value.findString("executionMethod"), "accessibilityPress");
  const auto pressedOnce = dispatch(
      "waitFor", desktopJSON(R"({"condition":{"text":"Pressed 1 time"},"windowId":)" + std::to_string(windowID_) + "}"), handle);
  EXPECT_EQ(*pressedOnce.value.find("conditionMet"), foundation::Json(true)) << ComputerProgramNativeResult::renderText(pressedOnce.value);
  EXPECT_EQ(pointerPosition(), before) << "the press moved the pointer";

  // The press renamed the button: it is named by the alias of a fresh observation.
  const auto renamed = numbering.apply(dispatch("inspect", arguments, handle).value, true);
  ASSERT_TRUE(renamed);
  const auto* pressedButton = elementDescribed(*renamed->find("elements"), "Pressed 1 time");
  ASSERT_NE(pressedButton, nullptr) << ComputerProgramNativeResult::renderText(*renamed);
  const auto pressedAlias = *pressedButton->findString("id");
  // Any other click takes the pointer, which has no way into an X11 toolkit behind the user's back: it
  // fails typed and presses nothing.
  const auto background = dispatch(
      "clickElement", foundation::JsonObject{{"windowId", windowID_}, {"elementId", pressedAlias}, {"button", "right"}, {"count", 1}},
      handle);
  EXPECT_FALSE(background.success);
  EXPECT_EQ(*background.value.findString("error"), "backgroundRoutingFailed") << ComputerProgramNativeResult::renderText(background.value);
  // The program clicks the element by its number in the foreground: the number names the alias, the
  // alias the element.
  const auto clicked = dispatch("clickElement",
                                foundation::JsonObject{{"windowId", windowID_}, {"elementId", pressedAlias}, {"button", "left"}, {"count", 1},
                                                {"delivery", "foregroundOnly"}},
                                handle);
  ASSERT_TRUE(clicked.success) << ComputerProgramNativeResult::renderText(clicked.value);
  EXPECT_TRUE(clicked.isAction);
  EXPECT_EQ(*clicked.value.findString("executionMethod"), "pointer");
  EXPECT_EQ(*clicked.value.findString("delivery"), "foreground");
  const auto pressed = dispatch(
      "waitFor", desktopJSON(R"({"condition":{"text":"Pressed 2 times"},"windowId":)" + std::to_string(windowID_) + "}"), handle);
  EXPECT_EQ(*pressed.value.find("conditionMet"), foundation::Json(true)) << ComputerProgramNativeResult::renderText(pressed.value);
  const auto unknownAlias = dispatch(
      "clickElement", foundation::JsonObject{{"windowId", windowID_}, {"elementId", "e999999"}, {"button", "left"}, {"count", 1}}, handle);
  EXPECT_NE(*unknownAlias.value.findString("error"), "unavailable");

  // The window's owner quits: the handle no longer binds.
  target_->kill();
  const auto gone = dispatch("getWindowGeometry", arguments, handle);
  EXPECT_EQ(*gone.value.findString("error"), "windowIdentityUnavailable");
}

TEST_F(ProgramNativeOnTheDesktopTest, LaunchesADesktopEntryOfItsOwnDirectoryAndSelectsItsWindow) {
  {
    std::ofstream entry(applicationsDirectory() / "org.example.LaunchTarget.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Launch Target\nExec="
          << foundation::testing::buildPath("STAND_IN_DESKTOP_TARGET_PATH") << " --open-at-start=Launched\n";
  }
  const auto started = dispatch("resolveApplication", desktopJSON(R"({"identity":"Launch Target"})"));
  ASSERT_TRUE(started.success) << ComputerProgramNativeResult::renderText(started.value);
  EXPECT_EQ(*started.value.findString("bundleIdentifier"), "org.example.LaunchTarget");
  EXPECT_EQ(*started.value.find("wasRunning"), foundation::Json(false));
  EXPECT_EQ(*started.value.findString("path"), (applicationsDirectory() / "org.example.LaunchTarget.desktop").string());

  const auto window = dispatch("resolveAppWindow", desktopJSON(R"({"bundleIdentifier":"org.example.LaunchTarget"})"));
  ASSERT_TRUE(window.success) << ComputerProgramNativeResult::renderText(window.value);
  const auto windowID = static_cast<std::uint32_t>(*window.value.find("windowId")->ifInteger());
  const auto record = readExactWindowRecord(*desktop_, windowID, std::nullopt, platform::readProcessInstanceIdentity);
  ASSERT_TRUE(record);
  launched_.push_back(record->processID);
  EXPECT_NE(record->processID, target_->processID());

  const auto running = dispatch("resolveApplication", desktopJSON(R"({"identity":"org.example.LaunchTarget"})"));
  EXPECT_EQ(*running.value.find("wasRunning"), foundation::Json(true)) << ComputerProgramNativeResult::renderText(running.value);
  // A file outside the application directories is never launched, whatever it is.
  const auto outside = dispatch("resolveApplication",
                                foundation::JsonObject{{"identity", foundation::testing::buildPath("STAND_IN_DESKTOP_TARGET_PATH")}});
  EXPECT_EQ(*outside.value.findString("error"), "invalidApp");
}

// A background scroll of `deltaY` at the middle of `windowID`'s 400 x 300 area.
foundation::Json backgroundScroll(std::uint32_t windowID, std::int64_t deltaY) {
  return foundation::JsonObject{{"windowId", windowID},
                         {"delivery", "backgroundOnly"},
                         {"actions", foundation::JsonArray{foundation::JsonObject{{"operation", "scroll"},
                                                                    {"point", foundation::JsonObject{{"x", 200}, {"y", 150}}},
                                                                    {"deltaX", 0},
                                                                    {"deltaY", deltaY}}}}};
}

TEST_F(ProgramNativeOnTheDesktopTest, ScrollsAndDragsAWindowThatTakesCoreButtonsInTheBackgroundAndRefusesAGtkWindow) {
  auto child = platform::ChildProcess::spawn(
      platform::ExecutableFile(foundation::testing::buildPath("STAND_IN_CORE_SCROLL_WINDOW_PATH")), {},
      session_->clientEnvironment(), platform::ProcessGroup::own);
  ASSERT_TRUE(child) << child.error().describe();
  foundation::testing::PipeReader output(child->standardOutput());
  const auto ready = output.readLine();
  ASSERT_TRUE(ready && ready->starts_with("ready ")) << ready.value_or("(no answer)");
  const auto windowID = static_cast<std::uint32_t>(std::stoul(ready->substr(6)));
  // The target stays behind the GTK window the fixture keeps active.
  const auto before = pointerPosition();

  // Three wheel steps down.
  const auto scrolled = dispatch("pointer", backgroundScroll(windowID, 3 * static_cast<std::int64_t>(MacOSComputerXTestEventOperations::kScrollPixelsPerWheelStep)));
  ASSERT_TRUE(scrolled.success) << ComputerProgramNativeResult::renderText(scrolled.value);
  std::vector<std::string> lines;
  for (int step = 0; step < 3; ++step) lines.push_back(output.readLine(std::chrono::seconds(5)).value_or("(none)"));
  EXPECT_EQ(lines, (std::vector<std::string>{"scrolled 0 1 sent", "scrolled 0 2 sent", "scrolled 0 3 sent"}));
  EXPECT_EQ(pointerPosition(), before) << "the background scroll moved the pointer";

  // A drag sent in the background has no acknowledgement from the target: the answer says so and asks
  // the program to look.
  const auto dragged = dispatch(
      "pointer", foundation::JsonObject{{"windowId", windowID},
                                        {"delivery", "backgroundOnly"},
                                        {"actions", foundation::JsonArray{foundation::JsonObject{
                                                        {"operation", "drag"},
                                                        {"from", foundation::JsonObject{{"x", 100}, {"y", 100}}},
                                                        {"to", foundation::JsonObject{{"x", 200}, {"y", 150}}},
                                                        {"durationMs", 0}}}}});
  ASSERT_TRUE(dragged.success) << ComputerProgramNativeResult::renderText(dragged.value);
  EXPECT_TRUE(dragged.requiresAttention);
  ASSERT_NE(dragged.value.findString("dragEffect"), nullptr) << ComputerProgramNativeResult::renderText(dragged.value);
  EXPECT_EQ(*dragged.value.findString("dragEffect"), "unverified");

  // GTK 4 reads its input through XInput2 and never sees a sent wheel button: refused, nothing posted.
  const auto refused = dispatch("pointer", backgroundScroll(windowID_, 3));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(*refused.value.findString("error"), "backgroundRoutingFailed") << ComputerProgramNativeResult::renderText(refused.value);
  EXPECT_NE(ComputerProgramNativeResult::renderText(refused.value).find("frameworkUnavailable"), std::string::npos)
      << ComputerProgramNativeResult::renderText(refused.value);
  EXPECT_EQ(output.readLine(std::chrono::milliseconds(300)), std::nullopt) << "the refused scroll reached another window";
}

TEST_F(ProgramNativeOnTheDesktopTest, ADefaultClickOnAButtonThatIsGoneFailsBeforeAnyInput) {
  const auto inspected = dispatch("inspect", foundation::JsonObject{{"windowId", windowID_}});
  ASSERT_TRUE(inspected.success) << ComputerProgramNativeResult::renderText(inspected.value);
  const auto* press = elementDescribed(*inspected.value.find("elements"), "Press me");
  ASSERT_NE(press, nullptr) << ComputerProgramNativeResult::renderText(inspected.value);
  ASSERT_TRUE(target_->expectOk("remove-button main Press me"));
  const auto clicked = dispatch("clickElement", foundation::JsonObject{{"windowId", windowID_},
                                                                {"elementId", *press->findString("id")},
                                                                {"button", "left"},
                                                                {"count", 1}});
  // The look-up of its press finds no such element: answered before any input, no action.
  EXPECT_FALSE(clicked.success);
  EXPECT_FALSE(clicked.isAction);
  EXPECT_EQ(*clicked.value.findString("error"), "pointerElementResolutionFailed") << ComputerProgramNativeResult::renderText(clicked.value);
  EXPECT_EQ(clicked.value.find("delivery"), nullptr) << ComputerProgramNativeResult::renderText(clicked.value);
  EXPECT_EQ(target_->command("full-state main").value_or("no answer").find("pressed=0"), 3U);
}

// The vertical scrolling of a scrolled list of the desktop target, in pixels.
struct ListScrolling {
  double value = -1;
  double page = 0;
};

ListScrolling listScrolling(platform::testing::DesktopTargetProgram& target, const std::string& name) {
  const auto answer = target.command("scroll-position " + name);
  ListScrolling scrolling;
  if (answer) std::sscanf(answer->c_str(), "ok value=%lf|page=%lf", &scrolling.value, &scrolling.page);
  return scrolling;
}

TEST_F(ProgramNativeOnTheDesktopTest, ScrollsAnElementByPagesOfItsExtentBehindTheUsersBack) {
  const auto opened = target_->command("open-scrolled rows 400 Long rows");
  ASSERT_TRUE(opened) << opened.error();
  const auto windowID = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
  const foundation::Json arguments = foundation::JsonObject{{"windowId", windowID}};
  const auto inspected = dispatch("inspect", arguments);
  ASSERT_TRUE(inspected.success) << ComputerProgramNativeResult::renderText(inspected.value);
  const auto* list = elementDescribed(*inspected.value.find("elements"), "list");
  ASSERT_NE(list, nullptr) << ComputerProgramNativeResult::renderText(inspected.value);
  const auto alias = *list->findString("id");
  const auto page = listScrolling(*target_, "rows").page;
  ASSERT_GT(page, 100) << "the list shows less than the least distance a scroll goes";
  const auto before = pointerPosition();

  // Each scroll goes its pages of the list's own height (which the viewport's is), clamped at the top.
  struct Step {
    const char* direction;
    double pages;
    double value;  // in pages
  };
  for (const auto& step : {Step{"down", 1, 1}, Step{"down", 1.5, 2.5}, Step{"up", 0.5, 2}, Step{"up", 32, 0}}) {
    SCOPED_TRACE(std::string(step.direction) + " " + std::to_string(step.pages));
    const auto scrolled = dispatch("scrollElement", foundation::JsonObject{{"windowId", windowID},
                                                                    {"elementId", alias},
                                                                    {"direction", step.direction},
                                                                    {"pages", step.pages}});
    ASSERT_TRUE(scrolled.success) << ComputerProgramNativeResult::renderText(scrolled.value);
    EXPECT_TRUE(scrolled.isAction);
    EXPECT_EQ(*scrolled.value.findString("delivery"), "background");
    EXPECT_NEAR(listScrolling(*target_, "rows").value, step.value * page, 2);
  }
  EXPECT_EQ(pointerPosition(), before) << "the background scroll moved the pointer";
}

// A list that selects nothing still lists its rows as picked through its selection; a click on one is
// refused by the list, and says so rather than reporting a row chosen that is not.
TEST_F(ProgramNativeOnTheDesktopTest, AClickOnARowOfAListThatSelectsNothingReportsTheRefusal) {
  const auto opened = target_->command("open-scrolled rows 40 Rows to look at");
  ASSERT_TRUE(opened) << opened.error();
  const auto windowID = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
  const auto inspected = dispatch("inspect", foundation::JsonObject{{"windowId", windowID}});
  ASSERT_TRUE(inspected.success) << ComputerProgramNativeResult::renderText(inspected.value);
  const auto* row = elementDescribed(*inspected.value.find("elements"), "row; not selected; Secondary Actions: scrollToVisible, pick");
  ASSERT_NE(row, nullptr) << ComputerProgramNativeResult::renderText(inspected.value);
  const auto clicked = dispatch(
      "clickElement", foundation::JsonObject{{"windowId", windowID}, {"elementId", *row->findString("id")}, {"button", "left"}, {"count", 1}});
  EXPECT_FALSE(clicked.success) << ComputerProgramNativeResult::renderText(clicked.value);
  const auto text = [&](std::string_view member) {
    const auto* found = clicked.value.findString(member);
    return found != nullptr ? *found : std::string("(none)");
  };
  EXPECT_EQ(text("error"), "operationFailed") << ComputerProgramNativeResult::renderText(clicked.value);
  EXPECT_EQ(text("executionMethod"), "accessibilityPick");
}

}  // namespace
}  // namespace wayfern
