#include "app/agent_tools/web_research_tool/macos_web_search_executor.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_tools/web_research_tool/search/web_search_response_validation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using SearchCase = WebSearchFailure::Case;

WebSearchFailure searchFailureOf(ModelServiceExchangeFailure failure) {
  using ToolCase = ModelServiceExchangeFailure::Case;
  switch (failure.kind) {
    case ToolCase::transport: return WebSearchFailure::transport(failure.value);
    case ToolCase::responseTooLarge: return WebSearchFailure::responseTooLarge(failure.value);
    case ToolCase::responseNotHTTP: return WebSearchFailure::plain(SearchCase::responseNotHTTP);
    case ToolCase::rejected: break;
  }
  return rejectedSearch(*failure.rejection);
}

// {"query": ..., "num_results": ...}; nothing for a query that is not UTF-8.
std::optional<std::string> searchRequestBody(const WebSearchRequest& request) {
  if (!foundation::text::isValidUTF8(request.query)) return std::nullopt;
  auto text = webSearchRequestText(request);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

WebSearchFailure rejectedSearch(const CorvaneMeterProxyErrorEvidence& evidence) {
  foundation::JsonObject shown;
  addModelFacingEvidence(shown, evidence);
  return WebSearchFailure::rejected(std::move(shown));
}

CorvaneURLSessionConfiguration MacOSWebSearchExecutor::sessionConfiguration() {
  CorvaneURLSessionConfiguration configuration;
  // A request's own 60 seconds never come into play under the session's 30.
  configuration.requestTimeout = std::chrono::seconds(30);
  configuration.resourceTimeout = std::chrono::seconds(30);
  return configuration;
}

std::string MacOSWebSearchExecutor::searchEndpoint(std::string_view modelServiceBaseURL) {
  std::string endpoint(modelServiceBaseURL);
  if (endpoint.empty() || endpoint.back() != '/') endpoint.push_back('/');
  return endpoint + "api/v1/search";
}

MacOSWebSearchExecutor::MacOSWebSearchExecutor(const boost::asio::any_io_executor& executor,
                                               std::string_view modelServiceBaseURL,
                                               CorvaneModelServiceAuthentication authentication,
                                               std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider,
                                               CorvaneURLSessionConfiguration session)
    : Actor(executor),
      endpoint_(searchEndpoint(modelServiceBaseURL)),
      exchange_(std::make_shared<CorvaneURLSession>(std::move(session)), std::move(accessTokenProvider),
                MacOSCorvaneModelServiceRequestAuthorizer(std::move(authentication)),
                ModelServiceLegacyTokenHeader::apiKey) {}

boost::asio::awaitable<std::vector<WebSearchOutcome>> MacOSWebSearchExecutor::search(std::vector<WebSearchRequest> requests) {
  return onStrand([this, requests = std::move(requests)]() mutable -> boost::asio::awaitable<std::vector<WebSearchOutcome>> {
    if (requests.empty()) co_return std::vector<WebSearchOutcome>{};
    auto credential = co_await exchange_.credential();
    if (!credential) {
      co_return std::vector<WebSearchOutcome>(requests.size(), WebSearchFailure::plain(SearchCase::credentialUnavailable));
    }
    using Search = decltype(boost::asio::co_spawn(strand(), performSearch({}, *credential), boost::asio::deferred));
    std::vector<Search> searches;
    searches.reserve(requests.size());
    for (auto& request : requests) {
      searches.push_back(boost::asio::co_spawn(strand(), performSearch(std::move(request), *credential), boost::asio::deferred));
    }
    // All at once; cancelling the batch cancels each of them.
    auto [order, failures, outcomes] = co_await boost::asio::experimental::make_parallel_group(std::move(searches))
                                           .async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
    for (std::size_t index = 0; index < outcomes.size(); ++index) {
      if (failures[index]) outcomes[index] = WebSearchFailure::plain(SearchCase::responseInvalid);
    }
    co_return std::move(outcomes);
  });
}

boost::asio::awaitable<WebSearchOutcome> MacOSWebSearchExecutor::performSearch(WebSearchRequest request,
                                                                                CorvaneAccessToken credential) {
  requireOwnStrand();
  auto body = searchRequestBody(request);
  if (!body) co_return WebSearchFailure::plain(SearchCase::requestEncodingFailed);
  auto answer = co_await exchange_.post(endpoint_, std::move(*body), std::move(credential), kSearchResponseBodyLimit);
  if (!answer) co_return searchFailureOf(std::move(answer.error()));
  auto response = decodeSearchResponse(*answer, request.numResults);
  if (!response) co_return std::move(response.error());
  co_return std::move(*response);
}

}  // namespace wayfern
