#include "app/conversation/attachments/pasted_text/conversation_pasted_text_command.hpp"

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include "app/conversation/desktop_services/pasted_text/conversation_pasted_text_store.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using TextStore = ConversationPastedTextStore;
using StoreError = ConversationPastedTextStoreError;

foundation::Json recordJSON(const std::string& path, const ConversationPastedTextRecord& record) {
  return foundation::JsonObject{{"path", path}, {"characterCount", record.characterCount}, {"preview", record.preview}};
}

foundation::Json answerJSON(foundation::JsonArray attachments, foundation::Json text) {
  return foundation::JsonObject{{"attachments", std::move(attachments)}, {"text", std::move(text)}};
}

StoreError invalidRequest() { return StoreError::of(ConversationPastedTextStoreFailure::invalidRequest); }

boost::asio::awaitable<std::expected<foundation::Json, StoreError>> perform(ConversationAttachmentCommandHost& host,
                                                                           TextStore& store, const foundation::JsonObject& params,
                                                                           const std::string& action) {
  if (action == "create") {
    const auto* text = foundation::findString(params, "text");
    if (params.size() != 2 || text == nullptr) co_return std::unexpected(invalidRequest());
    auto created = co_await store.create(*text);
    if (!created) co_return std::unexpected(std::move(created.error()));
    host.authorizeAttachmentFile(created->path);
    co_return answerJSON({recordJSON(created->path, created->record)}, nullptr);
  }
  if (action == "describe") {
    const auto* paths = foundation::findMember(params, "paths");
    const auto* list = paths ? paths->ifArray() : nullptr;
    if (params.size() != 2 || list == nullptr || list->size() > pastedTextLargestDescribedPathCount) {
      co_return std::unexpected(invalidRequest());
    }
    foundation::JsonArray attachments;
    for (const auto& element : *list) {
      const auto* path = element.ifString();
      if (path == nullptr) co_return std::unexpected(invalidRequest());
      auto described = co_await store.describe(*path);
      if (!described) co_return std::unexpected(std::move(described.error()));
      if (!*described) continue;
      attachments.push_back(recordJSON(*path, **described));
      if (path->starts_with('/') && path->find('\0') == std::string::npos) {
        host.authorizeAttachmentFile(std::filesystem::path(*path).lexically_normal().string());
      }
    }
    co_return answerJSON(std::move(attachments), nullptr);
  }
  if (action == "read") {
    const auto* path = foundation::findString(params, "path");
    if (params.size() != 2 || path == nullptr) co_return std::unexpected(invalidRequest());
    auto text = co_await store.read(*path);
    if (!text) co_return std::unexpected(std::move(text.error()));
    co_return answerJSON({}, std::move(*text));
  }
  co_return std::unexpected(invalidRequest());
}

}  // namespace

boost::asio::awaitable<void> handlePastedText(ConversationAttachmentCommandHost& host, foundation::BlockingExecutor& blocking,
                                              ConversationBridgeCommand command) {
  // Failures are answered after a cancellation too.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto fail = [&host, &command](std::string reason) {
    return host.sendFailure(command, ConversationWebItemFailure::pastedTextFailed(std::move(reason)));
  };
  const auto* params = command.params.ifObject();
  const auto* action = params ? foundation::findString(*params, "action") : nullptr;
  if (action == nullptr) {
    co_await fail(invalidRequest().reason());
    co_return;
  }
  auto home = host.runtimeHome();
  if (!home) {
    co_await fail(home.error());
    co_return;
  }
  TextStore store(co_await boost::asio::this_coro::executor, blocking,
                  (*home / "attachments" / "pasted-text").lexically_normal());
  auto answer = co_await perform(host, store, *params, *action);
  if (!answer) {
    co_await fail(answer.error().reason());
    co_return;
  }
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state) || !host.isCurrentGeneration(command)) {
    co_return;
  }
  co_await host.deliverCommandResult(command, std::move(*answer));
}

}  // namespace wayfern
