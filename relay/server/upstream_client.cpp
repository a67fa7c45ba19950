#include "relay/server/upstream_client.hpp"

#include <boost/asio/post.hpp>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/proxy/proxy_failover.hpp"
#include "relay/server/proxy_attempt_failure.hpp"

namespace relay {
namespace {

constexpr std::chrono::milliseconds kConnectTimeout{10000};
constexpr std::chrono::seconds kKeepAlive{30};
constexpr std::chrono::seconds kIdleConnectionAge{90};
constexpr std::chrono::milliseconds kExpectContinue{1000};
constexpr long kReceiveBufferBytes = 32768;
constexpr long kIdleConnectionLimit = 8;
constexpr long kConnectionsPerHost = 32;
// Routes are resolved apart from the transfers: a script download may take seconds.
constexpr int kRouteResolvers = 4;
constexpr std::string_view kNoRoutes = "no system proxy candidates";

// One request across the attempts of its routes; touched only on the transfer thread once started.
struct Transfer {
  UpstreamClient::Ticket ticket = 0;
  std::string url;
  std::vector<std::string> headerLines;
  std::shared_ptr<const std::string> body;
  std::shared_ptr<UpstreamExchange> exchange;
  UpstreamHead head;
  bool headDelivered = false;
  // The routes in the order they are tried, and what this request learnt of them.
  platform::proxy::ProxyResolution routes;
  std::size_t routeIndex = 0;
  platform::proxy::ProxyFailoverMemory::Failures failures;
  // A connection was handed to the request: from now on nothing falls back.
  bool connected = false;
  // Connections older than this are not reused: they were made under older proxy settings or network
  // state.
  std::chrono::seconds connectionLifetime{1};
  platform::http::HttpMulti::TransferId attempt = 0;
};

UpstreamFailure failureOf(const platform::http::HttpTransferOutcome& outcome) {
  UpstreamFailure failure;
  failure.text = outcome.errorText;
  failure.timeout = outcome.failure() == platform::http::HttpTransferFailure::timedOut;
  failure.errorTypes = {"curl_error_" + std::to_string(outcome.code)};
  return failure;
}

// The header lines sent: an empty value needs its own form, and the transport's own defaults are
// switched off where the agent runtime sent none.
std::vector<std::string> headerLinesOf(const HeaderList& headers) {
  std::vector<std::string> lines;
  bool hasAccept = false;
  for (const auto& [name, value] : headers.fields()) {
    if (equalsIgnoringASCIICase(name, "Accept")) hasAccept = true;
    lines.push_back(platform::http::httpHeaderLine(name, value));
  }
  if (!hasAccept) lines.emplace_back("Accept:");
  lines.emplace_back("Expect:");
  return lines;
}

}  // namespace

struct UpstreamClient::State {
  UpstreamClientSettings settings;
  foundation::SystemClock clock;
  platform::proxy::ProxyFailoverMemory memory{clock};
  std::atomic<std::int64_t> generationStartedAt{0};  // steady clock, nanoseconds
  // Transfers whose routes are being resolved, guarded by `mutex`.
  std::mutex mutex;
  std::deque<std::unique_ptr<Transfer>> toResolve;
  std::set<Ticket> resolving;
  std::set<Ticket> cancelledWhileResolving;
  foundation::CheckedConditionVariable resolveReady;
  bool stopping = false;
  std::vector<std::thread> resolvers;
  std::atomic<Ticket> nextTicket{1};
  // The transfer thread's own.
  std::map<Ticket, std::shared_ptr<Transfer>> running;
  // The exchanges given body pieces in this round of the multi, woken once it ends.
  std::vector<std::shared_ptr<UpstreamExchange>> touched;
  // Last, so that it goes first: no handler runs once the other members are gone.
  std::unique_ptr<platform::http::HttpTransferThread> transfers;
  // The transfer thread's multi, there until the thread has stopped.
  platform::http::HttpMulti* transferMulti = nullptr;

  platform::http::HttpMulti& multi() { return *transferMulti; }

  // One attempt's events, handed to its request.
  class Attempt final : public platform::http::HttpTransferHandler {
   public:
    Attempt(State& state, std::shared_ptr<Transfer> transfer) : state_(state), transfer_(std::move(transfer)) {}

    void onHeaderLine(std::string_view line) override {
      Transfer& transfer = *transfer_;
      if (line.starts_with("HTTP/")) {
        transfer.head = {};
        const auto blank = line.find(' ');
        if (blank != std::string_view::npos) transfer.head.status = std::atoi(std::string(line.substr(blank + 1, 3)).c_str());
      } else if (line.empty()) {
        // Interim answers (100 Continue) are followed by the real one.
        if (transfer.head.status >= 200 && !transfer.headDelivered) {
          transfer.headDelivered = true;
          transfer.exchange->pushHead(transfer.head);
        }
      } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        transfer.head.headers.add(std::string(line.substr(0, colon)), std::string(value));
      }
    }

    BodyVerdict onBody(std::string_view piece) override {
      Transfer& transfer = *transfer_;
      if (!transfer.headDelivered) {
        transfer.headDelivered = true;
        transfer.exchange->pushHead(transfer.head);
      }
      if (!transfer.exchange->offerData(piece, true)) return BodyVerdict::pause;
      state_.touched.push_back(transfer.exchange);
      return BodyVerdict::take;
    }

    void onRequestSending() override {
      Transfer& transfer = *transfer_;
      if (transfer.connected) return;
      transfer.connected = true;
      // Proxies that failed before this route worked are avoided from now on.
      if (!transfer.failures.empty()) state_.memory.commitFailures(transfer.routes.generation, transfer.failures);
    }

    void onFinished(const platform::http::HttpTransferOutcome& outcome) override { state_.attemptEnded(transfer_, outcome); }

   private:
    State& state_;
    std::shared_ptr<Transfer> transfer_;
  };

  platform::http::HttpTransferRequest attemptRequest(const Transfer& transfer, const platform::proxy::ProxyRoute& route) const {
    platform::http::HttpTransferRequest request{.method = "POST", .url = transfer.url, .headerLines = transfer.headerLines,
                                                .sharedBody = transfer.body};
    platform::http::HttpClientProfile& profile = request.profile;
    profile.protocols = "https,http";
    profile.version = platform::http::HttpVersion::http2OverTls;
    // The route of each attempt is its own; the environment's proxy settings never count.
    profile.proxy = route.url.empty() ? platform::http::HttpProxy::direct() : platform::http::HttpProxy::via(route.url);
    profile.trust.certificateAuthorityFile = settings.certificateAuthorityFile;
    profile.trust.alsoForProxies = true;
    profile.trust.atLeastTls12 = true;
    profile.connectTimeout = kConnectTimeout;
    profile.connectTo = settings.connectTo;
    platform::http::HttpConnectionTuning& tuning = profile.tuning;
    tuning.keepAlive = kKeepAlive;
    tuning.idleConnectionLimit = kIdleConnectionAge;
    tuning.connectionLifetime = transfer.connectionLifetime;
    tuning.expectContinue = kExpectContinue;
    tuning.receiveBufferBytes = kReceiveBufferBytes;
    tuning.hideProxyConnectHeaders = true;
    return request;
  }

  // Starts the transfer on its current route; a route that cannot be used, or none left, ends it.
  void beginAttempt(const std::shared_ptr<Transfer>& transfer) {
    const auto& routes = transfer->routes.routes;
    if (transfer->routeIndex >= routes.size()) {
      finish(transfer->ticket, UpstreamFailure{std::string(kNoRoutes), {"proxy_route"}, false, false});
      return;
    }
    const platform::proxy::ProxyRoute& route = routes[transfer->routeIndex];
    if (!route.failure.empty()) {
      finish(transfer->ticket, UpstreamFailure{route.failure, {"proxy_route"}, false, false});
      return;
    }
    transfer->attempt = multi().start(attemptRequest(*transfer, route), std::make_shared<Attempt>(*this, transfer));
  }

  void attemptEnded(const std::shared_ptr<Transfer>& transfer, const platform::http::HttpTransferOutcome& outcome) {
    if (!running.contains(transfer->ticket)) return;
    if (outcome.succeeded()) {
      finish(transfer->ticket, std::nullopt);
      return;
    }
    UpstreamFailure failure = failureOf(outcome);
    if (!fellBack(transfer, outcome, failure)) finish(transfer->ticket, std::move(failure));
  }

  // After a failed attempt: true when the transfer went on to its next route.
  bool fellBack(const std::shared_ptr<Transfer>& transfer, const platform::http::HttpTransferOutcome& outcome,
                UpstreamFailure& failure) {
    const platform::proxy::ProxyRoute& route = transfer->routes.routes[transfer->routeIndex];
    const auto attempt = proxyAttemptFailure(outcome, route.url.starts_with("https://"));
    if (!attempt.text.empty()) failure.text = attempt.text;
    if (transfer->connected || transfer->headDelivered ||
        !platform::proxy::canFallbackProxy(attempt.kind, attempt.fromProxyTls) ||
        transfer->routeIndex + 1 >= transfer->routes.routes.size()) {
      return false;
    }
    if (!route.url.empty()) transfer->failures.insert(memory.failureOf(transfer->routes, route));
    transfer->head = {};
    ++transfer->routeIndex;
    beginAttempt(transfer);
    return true;
  }

  void finish(Ticket ticket, std::optional<UpstreamFailure> failure) {
    const auto found = running.find(ticket);
    if (found == running.end()) return;
    const std::shared_ptr<Transfer> transfer = std::move(found->second);
    running.erase(found);
    if (!transfer->headDelivered && !failure) {
      failure = UpstreamFailure{"upstream closed the connection without an answer", {"no_answer"}, false, false};
    }
    transfer->exchange->pushEnd(UpstreamEnd{std::move(failure)});
  }

  // On the transfer thread: the transfer's routes are known.
  void startRunning(std::shared_ptr<Transfer> transfer) {
    running.emplace(transfer->ticket, transfer);
    beginAttempt(transfer);
  }

  void flushTouched() {
    for (const auto& exchange : touched) exchange->flushWake();
    touched.clear();
  }

  // The routes in the order they are tried, and how old a reused connection may be.
  void adoptRoutes(Transfer& transfer, const platform::proxy::ProxyResolution& resolution) {
    auto ordered = memory.ordered(resolution);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (ordered.newGeneration) generationStartedAt = now;
    const auto age = std::chrono::nanoseconds(now - generationStartedAt.load());
    transfer.connectionLifetime = std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(age));
    transfer.routes = platform::proxy::ProxyResolution{std::move(ordered.routes), resolution.generation, resolution.scope};
  }

  void handOver(std::unique_ptr<Transfer> transfer) {
    boost::asio::post(multi().executor(), [this, transfer = std::shared_ptr<Transfer>(std::move(transfer))]() mutable {
      startRunning(std::move(transfer));
    });
  }

  // Resolves the routes of waiting transfers and hands them to the transfer thread.
  void resolveRoutes() {
    for (;;) {
      std::unique_ptr<Transfer> transfer;
      {
        std::unique_lock lock(mutex);
        resolveReady.wait(lock, [this] { return stopping || !toResolve.empty(); });
        if (stopping) return;
        transfer = std::move(toResolve.front());
        toResolve.pop_front();
      }
      auto resolution = settings.routes(transfer->url);
      if (resolution) adoptRoutes(*transfer, *resolution);
      if (!resolution) {
        {
          const std::lock_guard lock(mutex);
          resolving.erase(transfer->ticket);
          if (cancelledWhileResolving.erase(transfer->ticket) > 0) continue;
        }
        transfer->exchange->pushEnd(UpstreamEnd{UpstreamFailure{resolution.error(), {"proxy_resolution"}, false, false}});
        continue;
      }
      // Handed over under the lock: a cancel that no longer finds the ticket resolving reaches the
      // transfer thread after it.
      const std::lock_guard lock(mutex);
      resolving.erase(transfer->ticket);
      if (cancelledWhileResolving.erase(transfer->ticket) > 0) continue;
      handOver(std::move(transfer));
    }
  }
};

UpstreamClient::UpstreamClient(UpstreamClientSettings settings) : state_(std::make_unique<State>()) {
  state_->settings = std::move(settings);
  state_->transfers = std::make_unique<platform::http::HttpTransferThread>(platform::http::HttpMultiOptions{
      .pooledConnectionLimit = kIdleConnectionLimit,
      .connectionsPerHost = kConnectionsPerHost,
      .multiplex = true,
      .afterEachRound = [state = state_.get()] { state->flushTouched(); },
  });
  state_->transferMulti = &state_->transfers->multi();
  if (state_->settings.routes) {
    for (int i = 0; i < kRouteResolvers; ++i) state_->resolvers.emplace_back([state = state_.get()] { state->resolveRoutes(); });
  }
}

UpstreamClient::~UpstreamClient() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->resolveReady.notify_all();
  for (auto& resolver : state_->resolvers) resolver.join();
}

UpstreamClient::Ticket UpstreamClient::start(UpstreamRequest request, std::shared_ptr<UpstreamExchange> exchange) {
  const Ticket ticket = state_->nextTicket++;
  auto transfer = std::make_unique<Transfer>();
  transfer->ticket = ticket;
  transfer->url = std::move(request.url);
  transfer->headerLines = headerLinesOf(request.headers);
  transfer->body = std::make_shared<const std::string>(std::move(request.body));
  transfer->exchange = std::move(exchange);
  std::optional<std::expected<platform::proxy::ProxyResolution, std::string>> quick;
  if (!state_->settings.routes) {
    quick = platform::proxy::ProxyResolution{{platform::proxy::ProxyRoute::direct()}, 0, {}};
  } else if (state_->settings.quickRoutes) {
    quick = state_->settings.quickRoutes(transfer->url);
  }
  if (quick && !*quick) {
    transfer->exchange->pushEnd(UpstreamEnd{UpstreamFailure{quick->error(), {"proxy_resolution"}, false, false}});
    return ticket;
  }
  if (quick) {
    state_->adoptRoutes(*transfer, **quick);
    state_->handOver(std::move(transfer));
    return ticket;
  }
  {
    const std::lock_guard lock(state_->mutex);
    state_->resolving.insert(ticket);
    state_->toResolve.push_back(std::move(transfer));
  }
  state_->resolveReady.notify_one();
  return ticket;
}

void UpstreamClient::resume(Ticket ticket) {
  boost::asio::post(state_->multi().executor(), [state = state_.get(), ticket] {
    if (const auto found = state->running.find(ticket); found != state->running.end()) {
      state->multi().resume(found->second->attempt);
    }
  });
}

void UpstreamClient::cancel(Ticket ticket) {
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->resolving.contains(ticket)) {
      state_->cancelledWhileResolving.insert(ticket);
      return;
    }
  }
  boost::asio::post(state_->multi().executor(), [state = state_.get(), ticket] {
    const auto found = state->running.find(ticket);
    if (found == state->running.end()) return;
    state->multi().cancel(found->second->attempt);
    state->running.erase(found);
  });
}

}  // namespace relay
