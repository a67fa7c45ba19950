#pragma once
// MacOSWebSearchExecutor: answers the web research tool's searches through the model service's search
// endpoint. A batch asks for the account's credential once and sends all its searches at once; each
// request gets its own outcome, in request order: the validated response, or why there is none. A
// refused credential is reported to the token provider with the epoch of the token the search used.
//
// An actor: requests are built and answers decoded on its strand, while the transfers of a batch run
// side by side on the session's transfer thread. Cancelling the caller cancels every transfer of the
// batch; each then answers `transport` with the URL-loading code for cancellation.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/account/model_service/corvane_model_service_authentication.hpp"
#include "app/account/model_service_exchange/model_service_tool_exchange.hpp"
#include "app/agent_tools/web_research/records/web_search_executing.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

// A refusal of the search endpoint, with only what the model may be shown of the service's evidence.
WebSearchFailure rejectedSearch(const CorvaneMeterProxyErrorEvidence& evidence);

class MacOSWebSearchExecutor final : public foundation::Actor, public WebSearchExecuting {
 public:
  // No cache and no cookies (the session keeps neither), no redirect followed; 30 seconds to connect or
  // without progress, 30 for the whole exchange.
  static CorvaneURLSessionConfiguration sessionConfiguration();
  // "api/v1/search" under the model-service base URL, with one "/" between them.
  static std::string searchEndpoint(std::string_view modelServiceBaseURL);

  MacOSWebSearchExecutor(const boost::asio::any_io_executor& executor, std::string_view modelServiceBaseURL,
                         CorvaneModelServiceAuthentication authentication,
                         std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider,
                         CorvaneURLSessionConfiguration session = sessionConfiguration());

  boost::asio::awaitable<std::vector<WebSearchOutcome>> search(std::vector<WebSearchRequest> requests) override;

 private:
  boost::asio::awaitable<WebSearchOutcome> performSearch(WebSearchRequest request, CorvaneAccessToken credential);

  std::string endpoint_;
  ModelServiceToolExchange exchange_;
};

}  // namespace wayfern
