// The desktop program tool on a display of the test's own: programs that observe, click, type into and
// capture the desktop target's windows, deadlines that hold while a stopped peer holds a native call,
// and region reads and their tokens.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "app/computer_use/program_native/testing/program_tool_desktop_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/image_codec/captured_image_decoding.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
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
      // A default click is the button's own press action, which works behind the user's back.
      "await w.click(button);\n"
      "emit('pressed ' + await shows(w, 'Pressed 1 time'));\n"
      "const renamed = (await w.inspect({ emit: false })).nodes.find((node) => String(node.description).includes('Pressed 1 time'));\n"
      // Any other click takes the pointer, which has no way into an X11 toolkit behind the user's back;
      // in the foreground it lands.
      "let background;\n"
      "try { background = JSON.stringify(await w.click(renamed, { count: 2 })); } catch (error) { background = String(error.message || error); }\n"
      "emit('background ' + background);\n"
      "await w.click(renamed, { delivery: 'foreground' });\n"
      "emit('clicked ' + renamed.id);\n"
      "emit('pressed twice ' + await shows(w, 'Pressed 2 times'));\n");
  RecordProperty("answer", joined(clicked));
  EXPECT_TRUE(anyContains(clicked, R"("title":"Target main","windowId":)" + window + "}")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, "pressed true")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, "backgroundRoutingFailed")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, "clicked e")) << joined(clicked);
  EXPECT_TRUE(anyContains(clicked, "pressed twice true")) << joined(clicked);

  // An accessibility batch presses the button, named by the alias of a fresh observation (the press
  // renamed it, so the earlier alias no longer matches its state).
  const auto pressedAgain = program(
      "const w = computer.getWindow(" + window + ");\n"
      "const observed = await w.inspect({ emit: false });\n"
      "const button = observed.nodes.find((node) => String(node.description).includes('Pressed 2 times'));\n"
      "const done = await w.performAction(button, 'AXPress');\n"
      "emit('performed ' + JSON.stringify(done));\n"
      "emit('pressed thrice ' + await shows(w, 'Pressed 3 times'));\n");
  RecordProperty("batch", joined(pressedAgain));
  EXPECT_TRUE(anyContains(pressedAgain, "pressed thrice true")) << joined(pressedAgain);
}

TEST_F(ProgramToolOnTheDesktopTest, TypesIntoTheTargetsTextViewInTheBackgroundAndInTheForeground) {
  // The text view is its window's one focusable widget: the text lands there, over AT-SPI in the
  // background and as keys in the foreground.
  const auto opened = target_->command("open-text notes Notes");
  ASSERT_TRUE(opened) << opened.error();
  const auto windowID = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
  const auto answer = program(
      "const w = computer.getWindow(" + std::to_string(windowID) + ");\n"
      "let background;\n"
      "try { await w.typeText('behind'); background = 'typed'; } catch (error) { background = String(error.message || error); }\n"
      "emit('background ' + background);\n"
      "emit('behind ' + (await w.waitFor({ text: 'behind' }, { timeoutMs: 3000 })).conditionMet);\n"
      "await w.typeText('typed from a program', { delivery: 'foreground' });\n"
      "let shown = false;\n"
      "for (let attempt = 0; attempt < 5 && !shown; ++attempt) {\n"
      "  shown = (await w.waitFor({ text: 'typed from a program' }, { timeoutMs: 3000 })).conditionMet;\n"
      "}\n"
      "emit('shown ' + shown);\n");
  RecordProperty("answer", joined(answer));
  EXPECT_TRUE(anyContains(answer, "background typed")) << joined(answer);
  EXPECT_TRUE(anyContains(answer, "shown true")) << joined(answer);
  EXPECT_TRUE(anyContains(answer, "behind true")) << joined(answer);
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

// Programs whose native call a stopped peer holds: the X server, or the target application on the
// accessibility bus. The program ends at its deadline all the same, and once the peer goes on the
// desktop serves the next program with no thread or descriptor left behind.
class ProgramToolDeadlineOnTheDesktopTest : public ProgramToolOnTheDesktopTest {
 protected:
  struct TimedAnswer {
    std::vector<std::string> texts;
    std::chrono::steady_clock::duration took;
  };

  TimedAnswer timedProgram(const std::string& code, std::int64_t timeoutMs) {
    ComputerProgramToolCall call{generation_,
                                 ThreadID::initValidatingAppServerValue("thr_1").value(),
                                 AgentTurnID::initValidatingAppServerValue("turn_1").value(),
                                 std::string(kComputerProgramNamespace),
                                 std::string(kComputerProgramTool),
                                 foundation::JsonObject{{"code", code}, {"timeoutMs", timeoutMs}},
                                 std::nullopt};
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = drive(dispatcher_->handle(std::move(call)), "the program");
    TimedAnswer answer{{}, std::chrono::steady_clock::now() - started};
    if (!outcome) return {{"no response"}, answer.took};
    for (const auto& item : outcome->contentItems) answer.texts.push_back(item.value());
    return answer;
  }

  // The failure object of an answer that ended without the worker's completion.
  static foundation::JsonObject failureOf(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
      auto parsed = foundation::readJson(text);
      if (parsed && parsed->ifObject() != nullptr && foundation::findMember(*parsed->ifObject(), "sessionReset") != nullptr) {
        return *parsed->ifObject();
      }
    }
    return {};
  }

  static std::size_t entriesOf(const char* directory) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory),
                                                  std::filesystem::directory_iterator()));
  }
};

TEST_F(ProgramToolDeadlineOnTheDesktopTest, AProgramEndsAtItsDeadlineWhileAStoppedPeerHoldsItsNativeCall) {
  const std::string observe = "const w = computer.getWindow(" + std::to_string(windowID_) + ");\n"
                              "emit('observed ' + JSON.stringify(String(await w.getAXState({emit: false})).length > 0));\n";
  struct Peer {
    const char* name;
    pid_t processID;
  };
  const Peer peers[] = {{"the X server", session_->displayServerProcessID()}, {"the target application", target_->processID()}};
  // Everything the desktop keeps open is open once a first program has observed the window.
  ASSERT_TRUE(anyContains(timedProgram(observe, 30'000).texts, "observed true"));
  const auto threads = entriesOf("/proc/self/task");
  const auto descriptors = entriesOf("/proc/self/fd");
  for (const auto& peer : peers) {
    SCOPED_TRACE(peer.name);
    ASSERT_EQ(::kill(peer.processID, SIGSTOP), 0);
    const auto held = timedProgram(observe, 1'000);
    ASSERT_EQ(::kill(peer.processID, SIGCONT), 0);
    RecordProperty(std::string(peer.name) + " took ms",
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(held.took).count()));
    EXPECT_LT(held.took, std::chrono::milliseconds(1'250)) << joined(held.texts);
    const auto failure = failureOf(held.texts);
    const auto* error = foundation::findString(failure, "error");
    const auto* inFlight = foundation::findString(failure, "nativeOperationInFlight");
    EXPECT_EQ(error != nullptr ? *error : "none", "deadlineExceeded") << joined(held.texts);
    EXPECT_EQ(inFlight != nullptr ? *inFlight : "none", "getAXState") << joined(held.texts);
    const auto next = timedProgram(observe, 30'000);
    EXPECT_TRUE(anyContains(next.texts, "observed true")) << joined(next.texts);
    // The abandoned call ends by the program's deadline and gives its thread back.
    EXPECT_TRUE(posted_.runUntil([&] { return entriesOf("/proc/self/task") <= threads && entriesOf("/proc/self/fd") <= descriptors; },
                                 std::chrono::seconds(10)))
        << entriesOf("/proc/self/task") << " threads (" << threads << " before), " << entriesOf("/proc/self/fd")
        << " descriptors (" << descriptors << " before)";
  }
}

// Region reads of the target's long list, scrolled in the foreground once and read by recognition, whose
// continuation tokens go with their conversation and with the runtime, unless the debug console made them.
class ProgramToolRegionTokensOnTheDesktopTest : public ProgramToolOnTheDesktopTest {
 protected:
  void SetUp() override {
    ProgramToolOnTheDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    const auto opened = target_->command("open-scrolled rows 80 Rows");
    ASSERT_TRUE(opened) << opened.error();
    windowID_ = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
    (void)foundation::testing::eventually([&] { return (frame_ = listedFrame(windowID_)).has_value(); },
                                          kWaitLimit, std::chrono::milliseconds(50));
    ASSERT_TRUE(frame_) << "the window manager never listed window " << windowID_;
    // GTK paints a moment after the window maps.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  // The list without its scroll bar, scrolled once at its centre.
  foundation::Json regionRequest() const {
    const double width = frame_->width - 24;
    return foundation::JsonObject{
        {"direction", "down"},
        {"source", "ocr"},
        {"maxScrolls", 1},
        {"timeoutMs", 60000},
        {"region", foundation::JsonObject{{"kind", "pointer"},
                                   {"bounds", foundation::JsonObject{{"x", 0}, {"y", 0}, {"width", width}, {"height", frame_->height}}},
                                   {"point", foundation::JsonObject{{"x", width / 2}, {"y", frame_->height / 2}}},
                                   {"delivery", "foregroundOnly"}}},
    };
  }
  std::string window() const { return "const w = computer.getWindow(" + std::to_string(windowID_) + ");\n"; }

  // A program's region read in the thread: its token and the path of its first visual tile.
  struct ProgramRead {
    std::string token;
    std::string tile;
  };
  ProgramRead readInProgram(const std::string& threadName) {
    const auto answer = program(window() + "const read = await w.readRegion(" + foundation::writeJson(regionRequest()).value() +
                                    ");\nemit('read ' + JSON.stringify({token: read.continuation ?? null, "
                                    "tile: read.visuals?.images?.[0]?.path ?? null}));\n",
                                std::nullopt, threadName);
    const auto read = emitted(answer, "read");
    const auto text = [&](std::string_view name) {
      const auto* member = read.findString(name);
      EXPECT_NE(member, nullptr) << name << " in " << joined(answer);
      return member != nullptr ? *member : std::string("none");
    };
    return {text("token"), text("tile")};
  }
  // "resumed", or the code the program's resumption failed with.
  std::string resumeInProgram(const std::string& token, const std::string& threadName) {
    const auto answer = program(window() + "try {\n  await w.readRegion({continuation: " + foundation::writeJson(token).value() +
                                    ", maxScrolls: 0});\n  emit('resumed \"resumed\"');\n} catch (error) {\n"
                                    "  emit('resumed ' + JSON.stringify(error.code));\n}\n",
                                std::nullopt, threadName);
    const auto outcome = emitted(answer, "resumed");
    return outcome.ifString() != nullptr ? *outcome.ifString() : joined(answer);
  }
  // The debug console reads without a program.
  ComputerProgramNativeResult debugRead(foundation::Json arguments) {
    (*arguments.ifObject())["windowId"] = windowID_;
    return drive(natives_->router().dispatchNativeCall("readRegion", std::move(arguments),
                                                       foundation::JsonObject{{"windowId", windowID_}, {"binding", nullptr}},
                                                       {ComputerToolCallScope::debug()}),
                 "the debug console's region read");
  }

  std::uint32_t windowID_ = 0;
  std::optional<platform::DesktopRect> frame_;
};

TEST_F(ProgramToolRegionTokensOnTheDesktopTest, AConversationsTokenResumesUntilTheConversationEnds) {
  const auto [token, tile] = readInProgram("thr_1");
  ASSERT_TRUE(token.starts_with("region_")) << token;
  // The visual tile is a recipe; the program reads the picture drawn from the scan's pages.
  ASSERT_TRUE(tile.ends_with(".region-image.json")) << tile;
  const auto answer = program("emit('tile ' + JSON.stringify(await computer.readImage(" + foundation::writeJson(tile).value() +
                              ", {emit: false})));\n");
  const auto picture = emitted(answer, "tile");
  ASSERT_NE(picture.find("width"), nullptr) << joined(answer);
  EXPECT_EQ(*picture.find("width")->ifInteger(), static_cast<std::int64_t>(frame_->width - 24));
  EXPECT_GE(*picture.find("height")->ifInteger(), static_cast<std::int64_t>(frame_->height));

  EXPECT_EQ(resumeInProgram(token, "thr_1"), "resumed");
  EXPECT_EQ(resumeInProgram(token, "thr_2"), "continuationUnavailableOrWrongTarget");
  drive(dispatcher_->releaseThread(generation_, ThreadID::initValidatingAppServerValue("thr_1").value()), "the conversation's end");
  EXPECT_EQ(resumeInProgram(token, "thr_1"), "continuationUnavailableOrWrongTarget");
}

TEST_F(ProgramToolRegionTokensOnTheDesktopTest, TheRuntimesStopEndsEveryConversationsTokensAndKeepsTheDebugConsoles) {
  const auto ofConversation = readInProgram("thr_1").token;
  ASSERT_TRUE(ofConversation.starts_with("region_")) << ofConversation;
  const auto read = debugRead(regionRequest());
  const auto* ofDebug = read.value.findString("continuation");
  ASSERT_NE(ofDebug, nullptr) << ComputerProgramNativeResult::renderText(read.value);
  drive(dispatcher_->releaseAll(), "the runtime's stop");
  EXPECT_EQ(resumeInProgram(ofConversation, "thr_1"), "continuationUnavailableOrWrongTarget");
  const auto resumed = debugRead(foundation::JsonObject{{"continuation", *ofDebug}, {"maxScrolls", 0}});
  EXPECT_TRUE(resumed.success) << ComputerProgramNativeResult::renderText(resumed.value);
}

}  // namespace
}  // namespace wayfern
