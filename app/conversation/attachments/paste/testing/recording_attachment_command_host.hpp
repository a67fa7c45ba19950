#pragma once
// For tests: a web item as the attachment commands see it, recording what they answer and authorise.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/attachments/paste/conversation_attachment_command_host.hpp"

namespace wayfern::testing {

class RecordingAttachmentCommandHost final : public ConversationAttachmentCommandHost {
 public:
  boost::asio::awaitable<void> deliverCommandResult(const ConversationBridgeCommand&, foundation::Json result) override {
    results.push_back(std::move(result));
    co_return;
  }
  boost::asio::awaitable<void> sendFailure(const ConversationBridgeCommand&, ConversationWebItemFailure failure) override {
    failures.push_back(std::move(failure));
    co_return;
  }
  bool isCurrentGeneration(const ConversationBridgeCommand&) const override { return current; }
  bool isRunning(const ConversationBridgeCommand&) const override { return running; }
  std::optional<ConversationWebItemFailure> runtimeUnavailable() const override { return unavailable; }
  bool hasDeliveryChannel() const override { return channel; }
  boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>> resolveWorkspace(
      foundation::ContinuousClock::time_point deadline) override {
    if (onResolve) onResolve(deadline);
    co_return workspace;
  }
  void authorizeSelections(const std::vector<ConversationAttachmentSelection>& selections) override {
    for (const auto& selection : selections) authorized.push_back(selection.path);
  }
  void authorizeAttachmentFile(const std::string& path) override { authorized.push_back(path); }
  std::expected<std::filesystem::path, std::string> runtimeHome() const override { return home; }

  std::vector<foundation::Json> results;
  std::vector<ConversationWebItemFailure> failures;
  std::vector<std::string> authorized;
  bool current = true;
  bool running = true;
  bool channel = true;
  std::optional<ConversationWebItemFailure> unavailable;
  std::expected<std::filesystem::path, ConversationWebItemFailure> workspace;
  std::function<void(foundation::ContinuousClock::time_point)> onResolve;
  std::expected<std::filesystem::path, std::string> home;
};

}  // namespace wayfern::testing
