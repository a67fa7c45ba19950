#include "relay/server/upstream_client.hpp"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/concurrency/system_clock.hpp"
#include "platform/proxy/proxy_failover.hpp"
#include "relay/server/proxy_attempt_failure.hpp"

namespace relay {
namespace {

constexpr long kConnectTimeoutMs = 10000;
constexpr long kKeepAliveSeconds = 30;
constexpr long kIdleConnectionSeconds = 90;
constexpr long kExpectContinueMs = 1000;
constexpr long kIdleConnectionLimit = 8;
constexpr long kConnectionsPerHost = 32;
// Routes are resolved apart from the transfers: a script download may take seconds.
constexpr int kRouteResolvers = 4;
constexpr std::string_view kNoRoutes = "no system proxy candidates";

struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  curl_slist* connectTo = nullptr;
  std::string body;
  std::shared_ptr<UpstreamExchange> exchange;
  // The exchanges given body pieces in this round of the client, woken once it ends.
  std::vector<std::shared_ptr<UpstreamExchange>>* touched = nullptr;
  UpstreamHead head;
  bool headDelivered = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string url;
  // The routes in the order they are tried, and what this request learnt of them.
  platform::proxy::ProxyResolution routes;
  std::size_t routeIndex = 0;
  platform::proxy::ProxyFailoverMemory* memory = nullptr;
  platform::proxy::ProxyFailoverMemory::Failures failures;
  // A connection was handed to the request: from now on nothing falls back.
  bool connected = false;
  // Connections older than this (seconds) are not reused: they were made under older proxy settings
  // or network state. 0: no limit.
  long connectionLifetime = 0;

  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
    curl_slist_free_all(connectTo);
  }
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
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
  return size * count;
}

size_t onBodyPiece(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  if (!transfer.headDelivered) {
    transfer.headDelivered = true;
    transfer.exchange->pushHead(transfer.head);
  }
  if (!transfer.exchange->offerData(std::string_view(data, size * count), true)) return CURL_WRITEFUNC_PAUSE;
  transfer.touched->push_back(transfer.exchange);
  return size * count;
}

// The connection (through its proxy, if any) is ready and the request is about to be sent.
int onConnectionHandedOver(void* context, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(context);
  if (!transfer.connected) {
    transfer.connected = true;
    // Proxies that failed before this route worked are avoided from now on.
    if (!transfer.failures.empty()) transfer.memory->commitFailures(transfer.routes.generation, transfer.failures);
  }
  return CURL_PREREQFUNC_OK;
}

UpstreamFailure failureOf(CURLcode code, const Transfer& transfer) {
  UpstreamFailure failure;
  failure.text = transfer.errorBuffer[0] != '\0' ? std::string(transfer.errorBuffer) : curl_easy_strerror(code);
  failure.timeout = code == CURLE_OPERATION_TIMEDOUT;
  failure.errorTypes = {"curl_error_" + std::to_string(static_cast<int>(code))};
  return failure;
}

// The header lines libcurl sends: an empty value needs its own form, and libcurl's own defaults are
// switched off where the agent runtime sent none.
curl_slist* headerLinesOf(const HeaderList& headers) {
  curl_slist* lines = nullptr;
  bool hasAccept = false;
  for (const auto& [name, value] : headers.fields()) {
    if (equalsIgnoringASCIICase(name, "Accept")) hasAccept = true;
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    lines = curl_slist_append(lines, line.c_str());
  }
  if (!hasAccept) lines = curl_slist_append(lines, "Accept:");
  lines = curl_slist_append(lines, "Expect:");
  return lines;
}

}  // namespace

struct UpstreamClient::State {
  UpstreamClientSettings settings;
  foundation::SystemClock clock;
  platform::proxy::ProxyFailoverMemory memory{clock};
  std::atomic<std::int64_t> generationStartedAt{0};  // steady clock, nanoseconds
  // Transfers whose routes are being resolved, guarded by `mutex`.
  std::deque<std::pair<Ticket, std::unique_ptr<Transfer>>> toResolve;
  std::set<Ticket> resolving;
  std::set<Ticket> cancelledWhileResolving;
  std::condition_variable resolveReady;
  std::vector<std::thread> resolvers;
  CURLM* multi = nullptr;
  std::mutex mutex;
  std::vector<std::pair<Ticket, std::unique_ptr<Transfer>>> toStart;
  std::vector<Ticket> toResume;
  std::vector<Ticket> toCancel;
  bool stopping = false;
  std::atomic<Ticket> nextTicket{1};
  std::map<Ticket, std::unique_ptr<Transfer>> running;  // the client thread's own
  std::vector<std::shared_ptr<UpstreamExchange>> touched;  // the client thread's own
  std::thread thread;

  void configure(Transfer& transfer, const UpstreamRequest& request) {
    CURL* easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));
    transfer.headerList = headerLinesOf(request.headers);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyPiece);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
    curl_easy_setopt(easy, CURLOPT_EXPECT_100_TIMEOUT_MS, kExpectContinueMs);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 32768L);
    // The route of each attempt is set when it begins; the environment's proxy settings never count.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, onConnectionHandedOver);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
    if (!settings.certificateAuthorityFile.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, settings.certificateAuthorityFile.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, settings.certificateAuthorityFile.c_str());
    }
    for (const auto& entry : settings.connectTo) transfer.connectTo = curl_slist_append(transfer.connectTo, entry.c_str());
    if (transfer.connectTo != nullptr) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer.connectTo);
  }

  // Starts the transfer on its current route; a route that cannot be used, or none left, ends it.
  void beginAttempt(Ticket ticket, Transfer& transfer) {
    const auto& routes = transfer.routes.routes;
    if (transfer.routeIndex >= routes.size()) {
      finish(ticket, UpstreamFailure{std::string(kNoRoutes), {"proxy_route"}, false, false});
      return;
    }
    const platform::proxy::ProxyRoute& route = routes[transfer.routeIndex];
    if (!route.failure.empty()) {
      finish(ticket, UpstreamFailure{route.failure, {"proxy_route"}, false, false});
      return;
    }
    curl_easy_setopt(transfer.easy, CURLOPT_PROXY, route.url.c_str());
    curl_easy_setopt(transfer.easy, CURLOPT_MAXLIFETIME_CONN, transfer.connectionLifetime);
    curl_multi_add_handle(multi, transfer.easy);
  }

  // After a failed attempt: true when the transfer went on to its next route.
  bool fellBack(Ticket ticket, Transfer& transfer, CURLcode code, UpstreamFailure& failure) {
    const platform::proxy::ProxyRoute& route = transfer.routes.routes[transfer.routeIndex];
    const auto attempt = proxyAttemptFailure(transfer.easy, code, route.url.starts_with("https://"));
    if (!attempt.text.empty()) failure.text = attempt.text;
    if (transfer.connected || transfer.headDelivered || !platform::proxy::canFallbackProxy(attempt.kind, attempt.fromProxyTls) ||
        transfer.routeIndex + 1 >= transfer.routes.routes.size()) {
      return false;
    }
    if (!route.url.empty()) transfer.failures.insert(transfer.memory->failureOf(transfer.routes, route));
    curl_multi_remove_handle(multi, transfer.easy);
    transfer.head = {};
    transfer.errorBuffer[0] = '\0';
    ++transfer.routeIndex;
    beginAttempt(ticket, transfer);
    return true;
  }

  void finish(Ticket ticket, std::optional<UpstreamFailure> failure) {
    const auto found = running.find(ticket);
    if (found == running.end()) return;
    auto transfer = std::move(found->second);
    running.erase(found);
    curl_multi_remove_handle(multi, transfer->easy);
    if (!transfer->headDelivered && !failure) {
      failure = UpstreamFailure{"upstream closed the connection without an answer", {"no_answer"}, false, false};
    }
    transfer->exchange->pushEnd(UpstreamEnd{std::move(failure)});
  }

  void takeCommands() {
    std::vector<std::pair<Ticket, std::unique_ptr<Transfer>>> starting;
    std::vector<Ticket> resuming;
    std::vector<Ticket> cancelling;
    {
      const std::lock_guard lock(mutex);
      starting.swap(toStart);
      resuming.swap(toResume);
      cancelling.swap(toCancel);
    }
    for (auto& [ticket, transfer] : starting) {
      Transfer& started = *transfer;
      running.emplace(ticket, std::move(transfer));
      beginAttempt(ticket, started);
    }
    for (const Ticket ticket : cancelling) {
      const auto found = running.find(ticket);
      if (found == running.end()) continue;
      curl_multi_remove_handle(multi, found->second->easy);
      running.erase(found);
    }
    for (const Ticket ticket : resuming) {
      if (const auto found = running.find(ticket); found != running.end()) curl_easy_pause(found->second->easy, CURLPAUSE_CONT);
    }
  }

  // The routes in the order they are tried, and how old a reused connection may be.
  void adoptRoutes(Transfer& transfer, const platform::proxy::ProxyResolution& resolution) {
    auto ordered = memory.ordered(resolution);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (ordered.newGeneration) generationStartedAt = now;
    const auto age = std::chrono::nanoseconds(now - generationStartedAt.load());
    transfer.connectionLifetime = std::max<long>(1, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(age).count()));
    transfer.routes = platform::proxy::ProxyResolution{std::move(ordered.routes), resolution.generation, resolution.scope};
  }

  // Resolves the routes of waiting transfers and hands them to the client's thread.
  void resolveRoutes() {
    for (;;) {
      std::pair<Ticket, std::unique_ptr<Transfer>> next;
      {
        std::unique_lock lock(mutex);
        resolveReady.wait(lock, [this] { return stopping || !toResolve.empty(); });
        if (stopping) return;
        next = std::move(toResolve.front());
        toResolve.pop_front();
      }
      auto& [ticket, transfer] = next;
      auto resolution = settings.routes(transfer->url);
      if (resolution) adoptRoutes(*transfer, *resolution);
      {
        const std::lock_guard lock(mutex);
        resolving.erase(ticket);
        if (cancelledWhileResolving.erase(ticket) > 0) continue;
        if (resolution) toStart.emplace_back(ticket, std::move(transfer));
      }
      if (!resolution) {
        transfer->exchange->pushEnd(UpstreamEnd{UpstreamFailure{resolution.error(), {"proxy_resolution"}, false, false}});
        continue;
      }
      curl_multi_wakeup(multi);
    }
  }

  void run() {
    for (;;) {
      {
        const std::lock_guard lock(mutex);
        if (stopping) break;
      }
      takeCommands();
      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Ticket ticket = 0;
        char* privateData = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
        ticket = static_cast<Ticket>(reinterpret_cast<std::uintptr_t>(privateData));
        const CURLcode code = message->data.result;
        const auto found = running.find(ticket);
        if (found == running.end()) continue;
        if (code == CURLE_OK) {
          finish(ticket, std::nullopt);
          continue;
        }
        UpstreamFailure failure = failureOf(code, *found->second);
        if (!fellBack(ticket, *found->second, code, failure)) finish(ticket, std::move(failure));
      }
      for (const auto& exchange : touched) exchange->flushWake();
      touched.clear();
      // Every command and the stop wake the poll, and libcurl cuts it short for its own timers: no
      // deadline of ours is needed, so none wakes an idle relay.
      int ready = 0;
      curl_multi_poll(multi, nullptr, 0, std::numeric_limits<int>::max(), &ready);
    }
    for (auto& [ticket, transfer] : running) curl_multi_remove_handle(multi, transfer->easy);
    running.clear();
  }
};

UpstreamClient::UpstreamClient(UpstreamClientSettings settings) : state_(std::make_unique<State>()) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  state_->settings = std::move(settings);
  state_->multi = curl_multi_init();
  curl_multi_setopt(state_->multi, CURLMOPT_MAXCONNECTS, kIdleConnectionLimit);
  curl_multi_setopt(state_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost);
  curl_multi_setopt(state_->multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
  state_->thread = std::thread([state = state_.get()] { state->run(); });
  if (state_->settings.routes) {
    for (int i = 0; i < kRouteResolvers; ++i) state_->resolvers.emplace_back([state = state_.get()] { state->resolveRoutes(); });
  }
}

UpstreamClient::~UpstreamClient() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  curl_multi_wakeup(state_->multi);
  state_->resolveReady.notify_all();
  for (auto& resolver : state_->resolvers) resolver.join();
  state_->thread.join();
  curl_multi_cleanup(state_->multi);
}

UpstreamClient::Ticket UpstreamClient::start(UpstreamRequest request, std::shared_ptr<UpstreamExchange> exchange) {
  const Ticket ticket = state_->nextTicket++;
  auto transfer = std::make_unique<Transfer>();
  transfer->easy = curl_easy_init();
  transfer->body = std::move(request.body);
  transfer->exchange = std::move(exchange);
  transfer->touched = &state_->touched;
  transfer->url = request.url;
  transfer->memory = &state_->memory;
  state_->configure(*transfer, request);
  curl_easy_setopt(transfer->easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<std::uintptr_t>(ticket)));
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
    {
      const std::lock_guard lock(state_->mutex);
      state_->toStart.emplace_back(ticket, std::move(transfer));
    }
    curl_multi_wakeup(state_->multi);
    return ticket;
  }
  {
    const std::lock_guard lock(state_->mutex);
    state_->resolving.insert(ticket);
    state_->toResolve.emplace_back(ticket, std::move(transfer));
  }
  state_->resolveReady.notify_one();
  return ticket;
}

void UpstreamClient::resume(Ticket ticket) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->toResume.push_back(ticket);
  }
  curl_multi_wakeup(state_->multi);
}

void UpstreamClient::cancel(Ticket ticket) {
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->resolving.contains(ticket)) {
      state_->cancelledWhileResolving.insert(ticket);
      return;
    }
    state_->toCancel.push_back(ticket);
  }
  curl_multi_wakeup(state_->multi);
}

}  // namespace relay
