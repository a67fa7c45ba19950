#pragma once
// The composed runtime on a display of the test's own (Xvfb + openbox + the accessibility bus): the
// desktop target program with its main window, the real computer-program worker at its place in the
// package, and the stand-in runtime holding conversations whose turns call the application's tools.
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <iostream>

#include "app/computer_use/program_host/computer_program_worker_launch.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/runtime_composition/testing/composition_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern::testing {

class DesktopProgramCompositionFixture : public CompositionFixture {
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

  // Composes over the test's desktop (or the display named), with the stand-in runtime reading
  // `scenario`, and starts the runtime.
  void startOnTheDesktop(const foundation::Json& scenario, std::optional<std::string> displayName = std::nullopt) {
    auto composition = inputs();
    composition.processEnvironment.signatureValidator = MacOSVadedCodeSignatureValidator(keys_.publicKey, manifestPath());
    composition.computerProgramDesktop = ComputerProgramDesktopOptions{
        .displayName = displayName.value_or(session_->displayName()),
        .sessionBusAddress = session_->sessionBusAddress(),
        .post = [executor = io_.get_executor()](std::function<void()> work) { boost::asio::post(executor, std::move(work)); },
        .applicationDirectories = {},
        .launchEnvironment = session_->clientEnvironment(),
        .artifactRoot = makeArtifactRoot()};
    auto result = composeAgentRuntime(std::move(composition));
    bus_ = result.service.bus();
    if (!bus_) throw std::runtime_error("not composed: " + result.service.failure()->plainText());
    writeTestFile(standInFile("scenario.json"), foundation::writeJson(scenario).value());
    start();
  }

  // A thread of the runtime and the channel its deliveries come on.
  struct Conversation {
    ThreadID threadID;
    AgentRuntimeBus::Channel deliveries;
  };

  Conversation startConversation() {
    const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
    const auto thread = await(bus_->startThread(json(R"({"cwd": "/w"})"), responses->id(), deadlineIn(std::chrono::seconds(30))));
    if (!thread) throw std::runtime_error("no thread: " + thread.error().diagnosticCode());
    return {thread->threadID, openChannel(AgentRuntimeDeliveryScope::thread(thread->threadID))};
  }

  // What one turn showed: its agent messages' text, and the "inputText" items its tool call's item
  // completed with (each after a blank line), the tool's answer as the model got it.
  struct TurnOutcome {
    std::string reply;
    std::string toolAnswer;
  };

  // Runs one turn in which the person says `text`, and answers the text of its reply.
  std::string replyToTurn(const Conversation& conversation, const std::string& text) { return runTurn(conversation, text).reply; }

  TurnOutcome runTurn(const Conversation& conversation, const std::string& text) {
    const auto input = foundation::JsonObject{
        {"input", foundation::JsonArray{foundation::JsonObject{{"type", "text"}, {"text", text}}}}};
    const auto turn = await(bus_->startTurn(conversation.threadID, input, AgentRuntimeSourceWindowArgument::notGiven(),
                                            std::nullopt, conversation.deliveries->id(), deadlineIn(std::chrono::seconds(30))));
    if (!turn) throw std::runtime_error("no turn: " + turn.error().diagnosticCode());
    TurnOutcome outcome;
    for (;;) {
      auto next = nextDelivery(conversation.deliveries);
      if (!next || !*next) throw std::runtime_error("the thread's channel ended");
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
      if (notification == nullptr || !notification->params) continue;
      if (notification->method == "item/agentMessage/delta") outcome.reply += *notification->params->findString("delta");
      if (notification->method == "item/completed") outcome.toolAnswer += toolAnswerOf(*notification->params->find("item"));
      if (notification->method == "turn/completed") return outcome;
    }
  }

  CodeSigningKeyPair keys_ = generateCodeSigningKeyPair().value();
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::uint32_t windowID_ = 0;

 private:
  static std::string toolAnswerOf(const VadedJSONValue& item) {
    const auto* type = item.findString("type");
    const auto* contentItems = item.find("contentItems");
    if (type == nullptr || *type != "dynamicToolCall" || contentItems == nullptr || contentItems->ifArray() == nullptr) return "";
    std::string texts;
    for (const auto& content : *contentItems->ifArray()) {
      const auto* contentType = content.findString("type");
      if (contentType != nullptr && *contentType == "inputText" && content.findString("text")) texts += "\n\n" + *content.findString("text");
    }
    return texts;
  }

  // The real worker at its place in the package, and a manifest that lists it beside the runtime's
  // files, signed by a key of the test's own.
  void placeWorker() {
    const auto helper = resourceRoot().parent_path() / "Helpers" / "corvane-talvo-computer-program-worker";
    std::filesystem::create_directories(helper.parent_path());
    std::filesystem::copy_file(foundation::testing::buildPath("CT_COMPUTER_PROGRAM_WORKER"), helper);
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    const auto sign = [&](const std::filesystem::path& file, std::string path, std::string identifier) {
      const auto digest = *VadedRuntimeDigest::make(foundation::sha256Hex(readTestFile(file)));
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
  // Makes the private folder (0700) captures are kept in, as the application's is.
  std::filesystem::path makeArtifactRoot() const {
    const auto root = data_.path() / "Computer";
    std::filesystem::create_directories(root);
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return root;
  }
};

}  // namespace wayfern::testing
