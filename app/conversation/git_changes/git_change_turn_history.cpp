#include "app/conversation/git_changes/git_change_turn_history.hpp"

#include <optional>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using HistoryKind = ConversationGitChangeFailureKind;
using HistoryError = ConversationGitChangeError;

boost::asio::awaitable<std::expected<foundation::Json, HistoryError>> requestHistoryPage(
    const GitChangeTurnHistoryRequest& request, AgentRuntimeMethod method, foundation::JsonObject params) {
  auto prepared = applyHostOwnedThread(foundation::Json(std::move(params)), method, request.threadID);
  if (!prepared) co_return std::unexpected(HistoryError::other("the history request was refused: " + prepared.error().diagnosticCode()));
  auto command = request.bus->executeCommand(method, std::move(*prepared), request.channelID, request.threadID,
                                             request.deadline, std::nullopt);
  auto result = co_await std::move(command);
  if (!result) co_return std::unexpected(HistoryError::other("the runtime's history request failed: " + result.error().diagnosticCode()));
  co_return std::move(*result);
}

foundation::Json cursorValue(const std::optional<std::string>& cursor) {
  return cursor ? foundation::Json(*cursor) : foundation::Json(nullptr);
}

// The next cursor of a page: nothing at the end, invalidHistory when it repeats the page's own.
std::expected<std::optional<std::string>, HistoryError> nextCursorOf(const foundation::Json& result,
                                                                     const std::optional<std::string>& cursor) {
  const std::string* next = result.findString("nextCursor");
  if (!next) return std::optional<std::string>{};
  if (cursor && *next == *cursor) return std::unexpected(HistoryKind::invalidHistory);
  return std::optional<std::string>(*next);
}

}  // namespace

boost::asio::awaitable<std::expected<void, ConversationGitChangeError>> findGitChangeTurn(
    GitChangeTurnHistoryRequest request) {
  std::optional<std::string> cursor;
  for (int pages = 0;;) {
    auto page = requestHistoryPage(request, AgentRuntimeMethod::threadTurnsList,
                                   {{"cursor", cursorValue(cursor)},
                                    {"limit", 100},
                                    {"sortDirection", "desc"},
                                    {"itemsView", "notLoaded"}});
    auto result = co_await std::move(page);
    if (!result) co_return std::unexpected(result.error());
    const foundation::Json* data = result->find("data");
    if (!data || !data->ifArray()) co_return std::unexpected(HistoryKind::invalidHistory);
    bool found = false;
    for (const foundation::Json& turn : *data->ifArray()) {
      const std::string* id = turn.findString("id");
      const std::string* status = turn.findString("status");
      if (!id || !status) co_return std::unexpected(HistoryKind::invalidHistory);
      if (*status == "inProgress") co_return std::unexpected(HistoryKind::activeTurn);
      if (*status != "completed" && *status != "failed" && *status != "interrupted") {
        co_return std::unexpected(HistoryKind::invalidHistory);
      }
      found = found || *id == request.turnID;
    }
    if (found) co_return std::expected<void, ConversationGitChangeError>{};
    const std::string* next = result->findString("nextCursor");
    if (!next) co_return std::unexpected(HistoryKind::turnNotFound);
    if (cursor && *next == *cursor) co_return std::unexpected(HistoryKind::invalidHistory);
    if (++pages >= gitChangeHistoryLargestPageCount) co_return std::unexpected(HistoryKind::resourceLimit);
    cursor = *next;
  }
}

boost::asio::awaitable<std::expected<std::vector<std::vector<ConversationRuntimeFileChange>>, ConversationGitChangeError>>
collectTurnFileChanges(GitChangeTurnHistoryRequest request) {
  std::vector<std::vector<ConversationRuntimeFileChange>> lists;
  std::optional<std::string> cursor;
  std::size_t byteCount = 0;
  for (int pages = 0;;) {
    auto page = requestHistoryPage(
        request, AgentRuntimeMethod::threadItemsList,
        {{"turnId", request.turnID}, {"cursor", cursorValue(cursor)}, {"limit", 100}, {"sortDirection", "asc"}});
    auto result = co_await std::move(page);
    if (!result) co_return std::unexpected(result.error());
    const foundation::Json* data = result->find("data");
    if (!data || !data->ifArray()) co_return std::unexpected(HistoryKind::invalidHistory);
    for (const foundation::Json& element : *data->ifArray()) {
      const std::string* turnID = element.findString("turnId");
      const foundation::Json* item = element.find("item");
      if (!turnID || *turnID != request.turnID || !item || !item->ifObject()) {
        co_return std::unexpected(HistoryKind::invalidHistory);
      }
      const std::string* type = item->findString("type");
      const std::string* status = item->findString("status");
      if (!type || *type != "fileChange" || !status || *status != "completed") continue;
      const foundation::Json* changes = item->find("changes");
      if (!changes) co_return std::unexpected(HistoryKind::invalidHistory);
      auto text = foundation::writeJson(*changes);
      if (!text) co_return std::unexpected(HistoryError::other("the item's changes cannot be encoded"));
      byteCount += text->size();
      if (byteCount > gitChangeHistoryLargestChangesByteCount) co_return std::unexpected(HistoryKind::resourceLimit);
      auto decoded = foundation::decodeJSON<std::vector<ConversationRuntimeFileChange>>(*changes);
      if (!decoded) co_return std::unexpected(HistoryError::other("the item's changes do not decode: " + decoded.error().message()));
      lists.push_back(std::move(*decoded));
    }
    auto next = nextCursorOf(*result, cursor);
    if (!next) co_return std::unexpected(next.error());
    if (!*next) co_return lists;
    if (++pages >= gitChangeHistoryLargestPageCount) co_return std::unexpected(HistoryKind::resourceLimit);
    cursor = std::move(*next);
  }
}

}  // namespace wayfern
