#pragma once
// What the web research tests run on: their own io_context, the readers' pool, the web-documents
// stand-in over real HTTP on the loopback interface, a fixed wall clock, and a web search that answers
// from a script (web search has no process boundary of its own to stand in for).
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/agent_tools/web_research/records/web_search_executing.hpp"
#include "app/agent_tools/web_research/rendering/web_research_operation_outcome.hpp"
#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "stand_ins/web_documents/web_documents_stand_in.hpp"

namespace wayfern {

// Readable outcomes in failed expectations.
inline void PrintTo(const WebResearchOperationOutcome& outcome, std::ostream* out) {
  *out << "{success " << outcome.success << ", partial " << outcome.partial << ", host " << outcome.host.value_or("none");
  for (const auto& item : outcome.items) *out << ", " << (item.kind() == WebResearchContentItem::Case::text ? "text" : "image") << " \"" << item.value() << "\"";
  *out << "}";
}

}  // namespace wayfern

namespace wayfern::testing {

// 2025-03-01 12:00:00 UTC.
inline constexpr std::chrono::system_clock::time_point kResearchNow{
    std::chrono::sys_days{std::chrono::year(2025) / 3 / 1} + std::chrono::hours(12)};

// Answers each query from its script (an empty response for an unscripted one) and keeps every batch.
// While held, a batch with searches in it waits until `releaseHeld`.
class ScriptedWebSearch final : public WebSearchExecuting {
 public:
  boost::asio::awaitable<std::vector<WebSearchOutcome>> search(std::vector<WebSearchRequest> requests) override {
    batches.push_back(requests);
    if (holding_ && !requests.empty()) {
      auto gate = std::make_shared<foundation::OneShot<bool>>();
      held_.push_back(gate);
      co_await gate->wait();
    }
    std::vector<WebSearchOutcome> outcomes;
    for (const auto& request : requests) {
      const auto scripted = answers.find(request.query);
      if (scripted != answers.end()) {
        outcomes.push_back(scripted->second);
        continue;
      }
      WebSearchResponse empty;
      empty.query = request.query;
      outcomes.push_back(std::move(empty));
    }
    if (dropLastOutcome && !outcomes.empty()) outcomes.pop_back();
    co_return outcomes;
  }

  // The next searches wait for `releaseHeld`.
  void hold() { holding_ = true; }
  void releaseHeld() {
    holding_ = false;
    for (const auto& gate : held_) gate->resume(true);
    held_.clear();
  }

  std::map<std::string, WebSearchOutcome> answers;
  std::vector<std::vector<WebSearchRequest>> batches;
  bool dropLastOutcome = false;  // answers one outcome too few

 private:
  bool holding_ = false;
  std::vector<std::shared_ptr<foundation::OneShot<bool>>> held_;
};

class WebResearchTestWorld {
 public:
  WebResearchLoaderOptions loaderOptions() const {
    WebResearchLoaderOptions options;
    options.connectTo = web.connectTo();
    options.allowNonPublicAddresses = true;
    options.wallClock = [] { return kResearchNow; };
    return options;
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return foundation::testing::waitOnIoContext(io, foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation)),
                                                std::chrono::seconds(30), "web research");
  }

  boost::asio::io_context io;
  // Loads complete from the HTTP client's thread: the context must not stop while none is queued.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(io);
  // Destroyed before the io_context its callers resume on.
  foundation::BlockingExecutor readers{2};
  stand_ins::WebDocumentsStandIn web;
};

// A search result of a fixture document.
inline WebSearchResult searchResult(std::string title, std::string link, std::optional<std::string> snippet = std::nullopt,
                                    std::int64_t position = 1) {
  return WebSearchResult{std::move(title), std::move(link), std::move(snippet), std::nullopt, position};
}

}  // namespace wayfern::testing
