// The desktop program tool end to end on a display of the test's own (Xvfb + openbox + the accessibility
// bus): the composed runtime started against the stand-in runtime, whose every turn calls "js" with a
// desktop program; the real worker runs it and its native calls reach the target program's window over
// X11 and AT-SPI; the tool's answer comes back as the turn's reply.
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "app/agent_runtime/process/package/code_signing_key.hpp"
#include "app/agent_runtime/process/package/vaded_code_signing_manifest.hpp"
#include "app/computer_use/program_host/computer_program_worker_connection.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/runtime_composition/testing/composition_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class DesktopProgramOnTheDesktopEndToEndTest : public testing::CompositionFixture {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
    const auto window = target_->openWindow("main", "Target main");
    ASSERT_TRUE(window) << window.error();
    windowID_ = *window;
    placeWorker();
  }
  void TearDown() override {
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    bus_.reset();
    target_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // The real worker at its place in the package, and a manifest that lists it beside the runtime's
  // files, signed by a key of the test's own.
  void placeWorker() {
    const auto helper = resourceRoot().parent_path() / "Helpers" / "corvane-talvo-computer-program-worker";
    std::filesystem::create_directories(helper.parent_path());
    std::filesystem::copy_file(foundation::testing::buildPath("CT_COMPUTER_PROGRAM_WORKER"), helper);
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    const auto sign = [&](const std::filesystem::path& file, std::string path, std::string identifier) {
      const auto digest = *VadedRuntimeDigest::make(foundation::sha256Hex(testing::readTestFile(file)));
      manifest.entries.push_back({std::move(path), std::move(identifier), digest, true});
    };
    for (const auto& [path, identifier] : {std::pair{"bin/vaded-app-server", "vaded-app-server"},
                                           {"bin/vaded-code-mode-host", "vaded-code-mode-host"},
                                           {"vaded-path/rg", "com.dovuve.vaded.rg"},
                                           {"vaded-resources/zsh/bin/zsh", "com.dovuve.vaded.zsh"}}) {
      sign(package_.root() / path, path, identifier);
    }
    sign(helper, std::string(kComputerProgramWorkerPackagePath), std::string(kComputerProgramWorkerSigningIdentifier));
    if (!writeSignedVadedCodeSigningManifest(manifest, keys_.privateKey, manifestPath())) throw std::runtime_error("cannot sign");
  }
  std::filesystem::path manifestPath() const { return data_.path() / "code-signing.json"; }

  // Composes over the test's desktop with the stand-in calling "js" with `code` in every turn, starts,
  // runs one turn and answers the text of its reply.
  std::string replyToOneTurn(const std::string& code, std::optional<std::string> displayName = std::nullopt) {
    auto composition = inputs();
    composition.processEnvironment.signatureValidator = MacOSVadedCodeSignatureValidator(keys_.publicKey, manifestPath());
    composition.computerProgramDesktop = ComputerProgramDesktopOptions{
        .displayName = displayName.value_or(session_->displayName()),
        .sessionBusAddress = session_->sessionBusAddress(),
        .post = [executor = io_.get_executor()](std::function<void()> work) { boost::asio::post(executor, std::move(work)); },
        .applicationDirectories = {},
        .launchEnvironment = session_->clientEnvironment()};
    auto result = composeAgentRuntime(std::move(composition));
    bus_ = result.service.bus();
    if (!bus_) throw std::runtime_error("not composed: " + result.service.failure()->plainText());
    const foundation::Json scenario = foundation::JsonObject{
        {"conversations", foundation::JsonObject{
                              {"reply", foundation::JsonArray{"The program printed:"}},
                              {"toolCall", foundation::JsonObject{{"namespace", "corvane_talvo_desktop"},
                                                                  {"tool", "js"},
                                                                  {"arguments", foundation::JsonObject{{"code", code}}}}}}}};
    testing::writeTestFile(standInFile("scenario.json"), foundation::writeJson(scenario).value());
    start();
    const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
    const auto thread = await(bus_->startThread(testing::json(R"({"cwd": "/w"})"), responses->id(), deadlineIn(30s)));
    if (!thread) throw std::runtime_error("no thread: " + thread.error().diagnosticCode());
    const auto consumer = openChannel(AgentRuntimeDeliveryScope::thread(thread->threadID));
    const auto turn = await(bus_->startTurn(thread->threadID, testing::json(R"({"input": [{"type": "text", "text": "go"}]})"),
                                            AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, consumer->id(),
                                            deadlineIn(30s)));
    if (!turn) throw std::runtime_error("no turn: " + turn.error().diagnosticCode());
    std::string reply;
    for (;;) {
      auto next = nextDelivery(consumer);
      if (!next || !*next) throw std::runtime_error("the thread's channel ended");
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
      if (notification == nullptr || !notification->params) continue;
      if (notification->method == "item/agentMessage/delta") reply += *notification->params->findString("delta");
      if (notification->method == "turn/completed") return reply;
    }
  }

  CodeSigningKeyPair keys_ = generateCodeSigningKeyPair().value();
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::uint32_t windowID_ = 0;
};

TEST_F(DesktopProgramOnTheDesktopEndToEndTest, ATurnRunsADesktopProgramThatClicksTheTargetsButton) {
  auto second = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(second) << second.error();
  const auto secondWindow = (*second)->openWindow("main", "Second target");
  ASSERT_TRUE(secondWindow) << secondWindow.error();
  const auto reply = replyToOneTurn(
      "emit(String(6 * 7));\n"
      "const listing = await computer.listWindows();\n"
      "emit('listed ' + listing.windows.map((window) => window.windowId + ' ' + window.bundleIdentifier).join(', '));\n"
      "const w = computer.getWindow(" + std::to_string(windowID_) + ");\n"
      "const observed = await w.inspect({ emit: false });\n"
      "const button = observed.nodes.find((node) => String(node.description).includes('Press me'));\n"
      // In the foreground: X11 toolkits take no click sent behind the user's back.
      "await w.click(button, { delivery: 'foreground' });\n"
      // A wait whose read of a changing tree was incomplete says so rather than no: it is asked again.
      "let pressed = false;\n"
      "for (let attempt = 0; attempt < 5 && !pressed; ++attempt) {\n"
      "  pressed = (await w.waitFor({ text: 'Pressed 1 time' }, { timeoutMs: 3000 })).conditionMet === true;\n"
      "}\n"
      "emit('clicked ' + button.id + (pressed ? ', pressed' : ', not pressed'));\n"
      "const opener = (await w.inspect({ emit: false })).nodes.find((node) => String(node.description).includes('Open dialog'));\n"
      "await w.click(opener, { delivery: 'foreground' });\n"
      "const after = await w.inspect({ emit: false });\n"
      "emit('settled ' + JSON.stringify(after.observationSettle));\n");
  RecordProperty("reply", reply);
  EXPECT_TRUE(reply.starts_with("The program printed:")) << reply;
  EXPECT_NE(reply.find("\n\n42"), std::string::npos) << reply;
  // Both instances of the target program are listed, each with its own window.
  const auto listed = reply.substr(reply.find("listed "), reply.find('\n', reply.find("listed ")) - reply.find("listed "));
  EXPECT_NE(listed.find(std::to_string(windowID_) + " "), std::string::npos) << listed;
  EXPECT_NE(listed.find(std::to_string(*secondWindow) + " "), std::string::npos) << listed;
  EXPECT_NE(reply.find(", pressed"), std::string::npos) << reply;
  EXPECT_NE(reply.find("clicked e"), std::string::npos) << reply;
  // The read after the click waited for the target to fall quiet.
  EXPECT_NE(reply.find(R"(settled {"elapsedMs":)"), std::string::npos) << reply;
  EXPECT_NE(reply.find(R"("method":"accessibilityNotifications")"), std::string::npos) << reply;
  // The dialog the click opened is reported once, near the end of the answer, as a new window of the target.
  const auto windows = reply.find(R"({"actionWindowCandidates":[{)");
  ASSERT_NE(windows, std::string::npos) << reply;
  const auto candidates = reply.substr(windows, reply.find('\n', windows) - windows);
  EXPECT_NE(candidates.find(R"("changes":["new","activated"])"), std::string::npos) << candidates;
  EXPECT_NE(candidates.find(R"("sameProcess":true)"), std::string::npos) << candidates;
}

TEST_F(DesktopProgramOnTheDesktopEndToEndTest, AnOpenedMenuIsWatchedAndItsProtectionWarnsThatItIsUnavailable) {
  const auto reply = replyToOneTurn(
      "const w = computer.getWindow(" + std::to_string(windowID_) + ");\n"
      "const menu = (await w.inspect({ emit: false })).nodes.find((node) => String(node.description).includes('Menu'));\n"
      "await w.click(menu, { delivery: 'foreground' });\n"
      // The menu's opening reaches the watch as a notification of its own, after the click has answered.
      "let read = {};\n"
      "for (let attempt = 0; attempt < 20 && !read.menuProtectionWarning; ++attempt) read = await w.inspect({ emit: false });\n"
      "emit('menus ' + JSON.stringify(read.menuProtection) + ' ' + read.menuProtectionWarning);\n");
  RecordProperty("reply", reply);
  // X11 lets no client hold back another's input, so the watch counts the menu and says it cannot protect.
  EXPECT_NE(reply.find(R"(menus {"activeTapCount":0,"closedCount":0,"openedCount":1,"suppressedCount":0})"
                       " menuProtectionUnavailable: symbolUnavailable"),
            std::string::npos)
      << reply;
}

TEST_F(DesktopProgramOnTheDesktopEndToEndTest, ADesktopThatCannotBeReachedIsReportedAndItsCallsFail) {
  const auto reply = replyToOneTurn(
      "try { await computer.listApplications(); emit('listed'); } catch (error) { emit('failed: ' + String(error.message || error)); }",
      ":4093");
  EXPECT_NE(reply.find("failed: "), std::string::npos) << reply;
  EXPECT_EQ(reply.find("listed"), std::string::npos) << reply;
  const auto reports = reports_->reports();
  EXPECT_TRUE(std::ranges::any_of(reports, [](const AgentRuntimeErrorReport& report) {
    return report.operation == "computer_program_desktop" && report.code == "desktopUnavailable";
  }));
}

}  // namespace
}  // namespace wayfern
