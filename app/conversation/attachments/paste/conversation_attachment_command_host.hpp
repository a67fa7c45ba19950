#pragma once
// What the paste and pasted-text commands need of their conversation web item: its answers to the page,
// whether a command is still current, its runtime, delivery channel and workspace, the authorisation of
// paths for its view's attachment schemes, the agent runtime's home. Main thread.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_values.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "foundation/concurrency/continuous_clock.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class ConversationAttachmentCommandHost {
 public:
  virtual ~ConversationAttachmentCommandHost() = default;
  virtual boost::asio::awaitable<void> deliverCommandResult(const ConversationBridgeCommand& command,
                                                            foundation::Json result) = 0;
  virtual boost::asio::awaitable<void> sendFailure(const ConversationBridgeCommand& command,
                                                   ConversationWebItemFailure failure) = 0;
  // The command's generation is the item's current one.
  virtual bool isCurrentGeneration(const ConversationBridgeCommand& command) const = 0;
  // ... and its request id is still among the running commands.
  virtual bool isRunning(const ConversationBridgeCommand& command) const = 0;
  // The failure to send while the runtime is unavailable.
  virtual std::optional<ConversationWebItemFailure> runtimeUnavailable() const = 0;
  virtual bool hasDeliveryChannel() const = 0;
  virtual boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>> resolveWorkspace(
      foundation::ContinuousClock::time_point deadline) = 0;
  virtual void authorizeSelections(const std::vector<ConversationAttachmentSelection>& selections) = 0;
  virtual void authorizeAttachmentFile(const std::string& path) = 0;
  // The agent runtime's home, or why it has none.
  virtual std::expected<std::filesystem::path, std::string> runtimeHome() const = 0;
};

}  // namespace wayfern
