#pragma once
// What the web research tool asks of web search: one batch of searches, answered in request order.
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/web_research/records/web_search_failure.hpp"
#include "app/agent_tools/web_research/records/web_search_records.hpp"

namespace wayfern {

using WebSearchOutcome = std::variant<WebSearchResponse, WebSearchFailure>;

class WebSearchExecuting {
 public:
  virtual ~WebSearchExecuting() = default;

  // One outcome per request, in the same order; an empty batch answers an empty list.
  virtual boost::asio::awaitable<std::vector<WebSearchOutcome>> search(std::vector<WebSearchRequest> requests) = 0;
};

}  // namespace wayfern
