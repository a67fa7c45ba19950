#include "app/agent_tools/web_research/executor/web_research_run_executor.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>

#include "app/agent_tools/web_research/executor/web_search_query_compiler.hpp"
#include "app/agent_tools/web_research/rendering/bounded_concurrent_runs.hpp"
#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"
#include "app/agent_tools/web_research/rendering/web_research_search_evidence.hpp"
#include "app/agent_tools/web_research/rendering/web_research_truncation.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Response = WebResearchAnswer;
using ContentItem = WebResearchContentItem;

constexpr std::string_view kScopeClosingText = "referenceScopeClosing";

Response textResponse(std::string text, bool success) {
  return {.contentItems = {ContentItem::text(std::move(text))}, .success = success};
}

Response failedRun(WebResearchFailure::Case kind) {
  return textResponse(failureText(WebResearchFailure::plain(kind)), false);
}

std::string_view statusOf(const WebResearchOperationOutcome& outcome) {
  if (outcome.partial) return "partial";
  return outcome.success ? "returned" : "incomplete";
}

// The operation's header line and its text items cut to what is left of its share.
std::vector<ContentItem> assembledItems(WebResearchRunRequest::Kind kind, WebResearchOperationOutcome outcome,
                                        std::int64_t share) {
  foundation::JsonObject header{{"webOperation", webResearchKindRawValue(kind)}, {"status", statusOf(outcome)}};
  if (outcome.host && foundation::text::graphemeCount(*outcome.host) <= WebResearchRunExecutor::kMaximumHostCharacters) {
    header["host"] = *outcome.host;
  }
  // A header of texts and a host always writes.
  std::string text = foundation::writeJson(foundation::Json(std::move(header))).value() + "\n";
  std::string body;
  bool firstText = true;
  std::vector<ContentItem> images;
  for (auto& item : outcome.items) {
    if (item.kind() != ContentItem::Case::text) {
      images.push_back(std::move(item));
      continue;
    }
    if (!firstText) body += '\n';
    firstText = false;
    body += item.value();
  }
  const auto headerLength = static_cast<std::int64_t>(foundation::text::graphemeCount(text));
  text += truncateToLimit(body, static_cast<std::size_t>(std::max<std::int64_t>(1, share - headerLength)));
  std::vector<ContentItem> items{ContentItem::text(std::move(text))};
  for (auto& image : images) items.push_back(std::move(image));
  return items;
}

}  // namespace

std::int64_t WebResearchRunExecutor::outputBudget(std::string_view responseLength) {
  if (responseLength == "long") return 18'000;
  if (responseLength == "medium") return 10'000;
  return 5'000;
}

WebResearchRunExecutor::Budget WebResearchRunExecutor::budgetOf(std::string_view responseLength,
                                                                std::size_t operationCount) {
  const std::int64_t available = outputBudget(responseLength) - static_cast<std::int64_t>(kPreamble.size());
  const std::int64_t share =
      std::max<std::int64_t>(1, available / std::max<std::int64_t>(1, static_cast<std::int64_t>(operationCount)));
  return {.share = share, .operation = std::max<std::int64_t>(1, share - kRenderingReserve)};
}

WebResearchRunExecutor::WebResearchRunExecutor(const boost::asio::any_io_executor& executor,
                                               std::shared_ptr<WebSearchExecuting> search,
                                               foundation::BlockingExecutor& readers,
                                               WebResearchRunExecutorOptions options)
    : Actor(executor),
      search_(std::move(search)),
      wallClock_(std::move(options.wallClock)),
      documents_(executor, readers, std::move(options.loader)),
      renderer_(documents_, readers, wallClock_) {}

WebResearchRunExecutor::Tokens WebResearchRunExecutor::tokens(const Scope& scope) const {
  requireOwnStrand();
  const auto release = releases_.find(scope);
  return {resetID_, release == releases_.end() ? std::nullopt : std::optional(release->second)};
}

boost::asio::awaitable<WebResearchAnswer> WebResearchRunExecutor::run(
    std::vector<WebResearchRunRequest::Operation> operations, std::string responseLength, Scope scope) {
  return onStrand([this, operations = std::move(operations), responseLength = std::move(responseLength),
                   scope = std::move(scope)]() mutable {
    return runOnStrand(std::move(operations), std::move(responseLength), std::move(scope));
  });
}

boost::asio::awaitable<void> WebResearchRunExecutor::release(Scope scope) {
  return onStrand([this, scope = std::move(scope)]() -> boost::asio::awaitable<void> {
    releases_[scope] = foundation::Uuid::random();
    if (activeScopes_.contains(scope)) {
      pendingRelease_.insert(scope);
      co_return;
    }
    auto releasing = documents_.releaseScope(scope);
    co_await std::move(releasing);
  });
}

boost::asio::awaitable<void> WebResearchRunExecutor::reset() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    resetID_ = foundation::Uuid::random();
    releases_.clear();
    for (const auto& [scope, runs] : activeScopes_) pendingRelease_.insert(scope);
    auto resetting = documents_.reset();
    co_await std::move(resetting);
  });
}

boost::asio::awaitable<WebResearchAnswer> WebResearchRunExecutor::runOnStrand(
    std::vector<WebResearchRunRequest::Operation> operations, std::string responseLength, Scope scope) {
  if (pendingRelease_.contains(scope)) co_return textResponse(std::string(kScopeClosingText), false);
  ++activeScopes_[scope];
  std::optional<Response> answer;
  try {
    auto running = runBody(operations, responseLength, scope);
    answer = co_await std::move(running);
  } catch (...) {
    answer = textResponse(webResearchFailureTextOf(std::current_exception()), false);
  }
  if (const auto active = activeScopes_.find(scope); active != activeScopes_.end() && --active->second == 0) {
    activeScopes_.erase(active);
  }
  if (!activeScopes_.contains(scope) && pendingRelease_.erase(scope) > 0) {
    // A cancelled call still hands its scope's evidence back.
    co_await boost::asio::this_coro::reset_cancellation_state();
    auto releasing = documents_.releaseScope(scope);
    co_await std::move(releasing);
  }
  co_return std::move(*answer);
}

boost::asio::awaitable<WebResearchAnswer> WebResearchRunExecutor::runBody(
    const std::vector<WebResearchRunRequest::Operation>& operations, std::string_view responseLength,
    const Scope& scope) {
  const Tokens started = tokens(scope);
  const auto now = wallClock_();
  std::vector<WebSearchRequest> requests;
  std::vector<std::optional<std::size_t>> requestOf(operations.size());
  for (std::size_t index = 0; index < operations.size(); ++index) {
    auto query = compileSearchQuery(operations[index].kind, operations[index].arguments, now);
    if (!query) co_return textResponse(webResearchRunRequestFailureText(query.error()), false);
    if (!*query) continue;
    requestOf[index] = requests.size();
    requests.push_back({.query = std::move(**query), .numResults = kResultsPerSearch});
  }

  const std::size_t requestCount = requests.size();
  auto searching = search_->search(std::move(requests));
  auto results = co_await std::move(searching);
  if (results.size() != requestCount) co_return failedRun(WebResearchFailure::Case::responseNotHTTP);
  const auto overtaken = [&]() -> boost::asio::awaitable<bool> {
    co_return tokens(scope) != started || foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
  };
  if (co_await overtaken()) co_return failedRun(WebResearchFailure::Case::cancelled);

  const auto budget = budgetOf(responseLength, operations.size());
  std::vector<Outcome> outcomes(operations.size());
  const auto runOne = [&](std::size_t index) -> boost::asio::awaitable<void> {
    std::optional<WebSearchOutcome> search;
    if (requestOf[index]) search = std::move(results[*requestOf[index]]);
    auto running = runOperation(operations[index], std::move(search), budget.operation, scope);
    outcomes[index] = co_await std::move(running);
  };
  auto running = runBounded(operations.size(), kMaximumOperationsInFlight, runOne);
  co_await std::move(running);
  if (co_await overtaken()) co_return failedRun(WebResearchFailure::Case::cancelled);

  Response response{.contentItems = {ContentItem::text(std::string(kPreamble))}, .success = true};
  for (std::size_t index = 0; index < operations.size(); ++index) {
    response.success = response.success && outcomes[index].success;
    for (auto& item : assembledItems(operations[index].kind, std::move(outcomes[index]), budget.share)) {
      response.contentItems.push_back(std::move(item));
    }
  }
  co_return response;
}

boost::asio::awaitable<WebResearchRunExecutor::Outcome> WebResearchRunExecutor::runOperation(
    const WebResearchRunRequest::Operation& operation, std::optional<WebSearchOutcome> search, std::int64_t budget,
    const Scope& scope) {
  std::optional<std::string> host;
  if (const auto* reference = findString(operation.arguments, "ref_id")) {
    std::optional<std::int64_t> linkID;
    if (const auto* id = findMember(operation.arguments, "id"); id && id->ifInteger() &&
                                                                  operation.kind == WebResearchRunRequest::Kind::click) {
      linkID = *id->ifInteger();
    }
    auto resolving = documents_.resolveURL(*reference, linkID, scope);
    auto url = co_await std::move(resolving);
    if (!url) co_return Outcome::failure(failureText(url.error()));
    host = webResearchURLHost(*url);
  }
  auto performing = renderer_.performOperation(operation.kind, operation.arguments, std::move(search), budget, scope);
  auto outcome = co_await std::move(performing);
  outcome.host = std::move(host);
  co_return outcome;
}

}  // namespace wayfern
