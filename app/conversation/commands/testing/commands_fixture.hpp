#pragma once
// A running bus with the stand-in runtime behind it, and one web item of a thread whose commands the
// test carries out through the real executor. Settings live in a real file of the test's directory.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/commands/dispatch/conversation_command_dispatch.hpp"
#include "app/conversation/commands/testing/command_test_item.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"

namespace wayfern::testing {

class ConversationCommandsFixture : public RunningBusFixture {
 protected:
  // Starts the runtime with `scenario` (and what `adjust` adds to the bus) and gives the item the thread,
  // its channel and a workspace.
  void startItem(std::string_view scenario = "{}",
                 const std::function<void(AgentRuntimeBus::Dependencies&)>& adjust = {}) {
    compose(scenario, adjust);
    start();
    const auto dataHome = directory_.path() / "data";
    auto settings = makeSettingsAccess(
        platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", dataHome.string()}})),
        io_.get_executor(), io_.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>());
    item_ = std::make_shared<CommandTestItem>(AgentRuntimeService{bus_}, clock_, std::move(settings));
    item_->thread = thread_;
    item_->channel = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
    item_->workspace = directory_.path() / "workspace";
  }

  ConversationBridgeCommand command(ConversationBridgeCommandKind kind, std::string_view params = "{}",
                                    std::string requestID = "request-1") const {
    return {*item_->document, std::move(requestID), kind, jsonValue(params), 30'000};
  }

  // Runs `step` on the item's executor (the runtime's io_context), where the item and what it talks to
  // live, and gives its value.
  template <typename Step>
  auto onMain(Step step) {
    return await([](Step carried) -> boost::asio::awaitable<decltype(carried())> { co_return carried(); }(std::move(step)));
  }

  // Carries the command out to its end.
  void run(ConversationBridgeCommand command) { await(executeBridgeCommand(item_, handlers_, std::move(command))); }

  // The single answer the page got.
  const CommandAnswer& onlyAnswer() const {
    if (item_->answers.size() != 1) throw std::runtime_error("expected one answer, got " + std::to_string(item_->answers.size()));
    return item_->answers.front();
  }
  std::string onlyFailureCode() const {
    const auto& answer = onlyAnswer();
    if (!answer.failure) throw std::runtime_error("expected a failure");
    return answer.failure->code();
  }

  // The params of the last request of `method` the stand-in received.
  VadedJSONValue sentParams(std::string_view method) const {
    const auto received = readTestFile(standInFile("received.jsonl"));
    VadedJSONValue found;
    for (std::size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
      const auto line = foundation::readJson(std::string_view(received).substr(start, end - start));
      const auto* name = line ? line->findString("method") : nullptr;
      if (name && *name == method && line->find("params")) found = *line->find("params");
    }
    return found;
  }

  const ThreadID thread_ = ThreadID::initValidatingAppServerValue("thread-1").value();
  std::shared_ptr<CommandTestItem> item_;
  std::shared_ptr<ConversationCommandHandlers> handlers_ = std::make_shared<ConversationCommandHandlers>();
};

}  // namespace wayfern::testing
