#include "app/conversation/conversation_item/conversation_browser_connection_setup_command.hpp"

#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_browser_connection_setup.hpp"
#include "app/browser_integration/page_setup/conversation_browser_connection_setup_runner.hpp"
#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"

namespace wayfern {
namespace {

struct WebItemFailureOf {
  ConversationWebItemFailure operator()(const BrowserConnectionSetupPageFailure::ThreadRequired&) const {
    return ConversationWebItemFailure::threadRequired();
  }
  ConversationWebItemFailure operator()(const BrowserConnectionSetupPageFailure::InvalidRequest&) const {
    return ConversationWebItemFailure::invalidBrowserConnectionSetupRequest();
  }
  ConversationWebItemFailure operator()(const AgentRuntimeCompositionFailure& failure) const {
    return ConversationWebItemFailure::runtimeUnavailable(failure);
  }
  ConversationWebItemFailure operator()(const ConversationBrowserConnectionSetupFailure& failure) const {
    return ConversationWebItemFailure::browserConnectionSetup(failure);
  }
  ConversationWebItemFailure operator()(const AgentRuntimeBusFailure& failure) const {
    return ConversationWebItemFailure::runtime(failure);
  }
};

// The item as one command sees it.
class AssemblySetupPage final : public BrowserConnectionSetupPage {
 public:
  AssemblySetupPage(std::weak_ptr<ConversationWebItemAssembly> assembly, ConversationBridgeCommand command)
      : assembly_(std::move(assembly)), command_(std::move(command)) {}

  std::optional<ThreadID> threadID() const override {
    const auto assembly = assembly_.lock();
    return assembly ? assembly->threadID() : std::nullopt;
  }
  std::expected<std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup>, AgentRuntimeCompositionFailure> runtime()
      const override {
    const auto assembly = assembly_.lock();
    if (!assembly) return std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup>();
    auto runtime = assembly->runtime();
    if (!runtime) return std::unexpected(std::move(runtime.error()));
    return busInterfaceOf<AgentRuntimeBusBrowserConnectionSetup>(std::move(*runtime));
  }
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override {
    const auto assembly = assembly_.lock();
    return assembly ? assembly->submissionSourceSnapshot() : AgentSubmissionSourceSnapshot::none();
  }
  bool documentIsCurrent() const override {
    const auto assembly = assembly_.lock();
    return assembly && assembly->generation() == command_.generation;
  }
  bool commandIsCurrent() const override {
    const auto assembly = assembly_.lock();
    return assembly && assembly->generation() == command_.generation &&
           assembly->isCommandRegistered(command_.requestID);
  }
  boost::asio::awaitable<void> deliverResult(VadedJSONValue result) override {
    const auto assembly = assembly_.lock();
    if (!assembly) co_return;
    auto delivering = assembly->deliverCommandResult(command_.requestID, command_.generation, std::move(result));
    (void)co_await std::move(delivering);
  }
  boost::asio::awaitable<void> sendFailure(BrowserConnectionSetupPageFailure failure) override {
    const auto assembly = assembly_.lock();
    if (!assembly) co_return;
    auto sending = assembly->sendFailure(command_.requestID, command_.generation, conversationWebItemFailure(failure));
    (void)co_await std::move(sending);
  }

 private:
  std::weak_ptr<ConversationWebItemAssembly> assembly_;
  ConversationBridgeCommand command_;
};

boost::asio::awaitable<void> runBrowserConnectionSetupCommand(
    std::weak_ptr<ConversationWebItemAssembly> assembly,
    std::shared_ptr<ConversationBrowserConnectionSetupRunner> runner, ConversationCommandHandOff handOff) {
  auto params = handOff.command.params;
  const auto deadlineMilliseconds = handOff.command.deadlineMilliseconds;
  auto page = std::make_shared<AssemblySetupPage>(std::move(assembly), std::move(handOff.command));
  auto running = runner->run(std::move(page), std::move(params), deadlineMilliseconds);
  co_await std::move(running);
}

}  // namespace

ConversationWebItemFailure conversationWebItemFailure(const BrowserConnectionSetupPageFailure& failure) {
  return std::visit(WebItemFailureOf{}, failure.value);
}

void installBrowserConnectionSetupCommand(ConversationWebItemAssembly& assembly,
                                          std::shared_ptr<ConversationBrowserConnectionSetupRunner> runner) {
  assembly.installCommandHandler(
      ConversationBridgeCommandKind::browserConnectionSetupResolve,
      [weak = assembly.weak_from_this(), runner = std::move(runner)](ConversationCommandHandOff handOff) {
        return runBrowserConnectionSetupCommand(weak, runner, std::move(handOff));
      });
}

}  // namespace wayfern
