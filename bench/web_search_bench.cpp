// A web search batch of five through the executor, against the model service's stand-in over HTTPS.
// Baseline: the same five requests sent side by side as bare exchanges on the same kind of session, so
// the difference is what the executor adds to the stand-in's own time and the transfers: the credential,
// the request bodies, the strict scan, the decoding and the validation of 5 x 10 results.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>

#include <future>

#include "app/account/model_service_exchange/testing/fixed_access_token_provider.hpp"
#include "app/agent_tools/web_research_tool/macos_web_search_executor.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern::bench {
namespace {

void WebSearchBatchOfFiveAgainstBareExchanges(benchmark::State& state) {
  stand_ins::MakerModelServiceStandIn service;
  boost::asio::io_context io;
  const std::string base = "https://127.0.0.1:" + std::to_string(service.port());
  auto configuration = MacOSWebSearchExecutor::sessionConfiguration();
  configuration.certificateAuthorityFile = stand_ins::testCaCertificate();
  MacOSWebSearchExecutor executor(io.get_executor(), base, CorvaneModelServiceAuthentication::jwt("corvane-talvo"),
                                  std::make_shared<testing::FixedAccessTokenProvider>(CorvaneAccessToken{"bench-token", CorvaneCredentialEpoch{1}}), configuration);
  CorvaneURLSession session(configuration);
  std::vector<WebSearchRequest> requests;
  for (const char* query : {"kestrel", "merlin", "hobby", "peregrine", "lanner"}) requests.push_back({query, 10});

  measureSideBySide(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        const auto outcomes = foundation::testing::runToEnd(io, executor.search(requests));
        const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        for (const auto& outcome : outcomes) {
          const auto* response = std::get_if<WebSearchResponse>(&outcome);
          if (!response || response->results.size() != 10) state.SkipWithError("a search of the batch failed");
        }
        return elapsed;
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::future<std::expected<CorvaneHTTPResponse, URLLoadingError>>> exchanges;
        for (const auto& request : requests) {
          CorvaneHTTPRequest bare{"POST", MacOSWebSearchExecutor::searchEndpoint(base),
                                  {{"X-JWT-TOKEN", "Bearer bench-token"},
                                   {"X-Service-Name", "corvane-talvo"},
                                   {"Content-Type", "application/json"},
                                   {"Accept", "application/json"}},
                                  R"({"num_results":10,"query":")" + request.query + "\"}"};
          exchanges.push_back(foundation::testing::futureOfAwaitable(io.get_executor(), session.send(std::move(bare), 2'097'152)));
        }
        io.restart();
        io.run();
        for (auto& exchange : exchanges) {
          const auto answer = exchange.get();
          if (!answer || answer->statusCode != 200) state.SkipWithError("a bare exchange failed");
        }
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
  state.counters["beyond_baseline_us"] = state.counters["figure_us"] - state.counters["baseline_us"];
}
BENCHMARK(WebSearchBatchOfFiveAgainstBareExchanges)
    ->Iterations(wayfern::bench::measuredOrShort(50))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wayfern::bench
