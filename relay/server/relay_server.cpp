#include "relay/server/relay_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <sys/socket.h>

#include <atomic>
#include <limits>
#include <list>
#include <mutex>

#include <fmt/format.h>

#include "relay/body/json_object.hpp"
#include "relay/body/model_from_body.hpp"
#include "relay/diagnostics/transport_error_redaction.hpp"
#include "relay/routing/inbound_request.hpp"
#include "relay/routing/search_adaptation.hpp"
#include "relay/routing/upstream_rewrites.hpp"
#include "relay/server/upstream_client.hpp"

namespace relay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::size_t kRequestSlots = 32;
constexpr std::int64_t kBodyBudgetLimit = 1073741824;
constexpr std::size_t kHeaderByteLimit = 65536;
constexpr std::size_t kHeaderLineLimit = 128;
constexpr auto kHeaderReadTimeout = 5s;
constexpr auto kRequestReadTimeout = 30s;
constexpr auto kIdleTimeout = 90s;
constexpr auto kResponseHeaderTimeout = 300s;
constexpr auto kGracefulShutdownDeadline = 2s;
constexpr std::size_t kTransportCauseLimit = 4096;
constexpr std::size_t kTransportCauseCut = 4084;
constexpr std::size_t kVodiDUDAnnotationReadLimit = kVodiDUDAnnotationExcerpt + 1;

constexpr std::string_view kHopByHopHeaders[] = {"Connection", "Keep-Alive", "Proxy-Connection", "TE", "Trailer",
                                                 "Transfer-Encoding", "Upgrade", "Host", "Content-Length", "Expect"};

void removeHopByHopHeaders(HeaderList& headers) {
  for (const auto& connectionValue : headers.values("Connection")) {
    std::string_view rest = connectionValue;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string_view token = rest.substr(0, comma);
      while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
      while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
      if (!token.empty()) headers.remove(token);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  for (const auto name : kHopByHopHeaders) headers.remove(name);
}

std::string statusLine(int status) {
  const auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return fmt::format("HTTP/1.1 {} {}\r\n", status, reason.empty() ? std::string_view("status code") : std::string_view(reason.data(), reason.size()));
}

std::string completeAnswer(int status, const HeaderList& headers, std::string_view body, bool close) {
  std::string text = statusLine(status);
  for (const auto& [name, value] : headers.fields()) text += name + ": " + value + "\r\n";
  text += fmt::format("Content-Length: {}\r\n", body.size());
  if (close) text += "Connection: close\r\n";
  text += "\r\n";
  text += body;
  return text;
}

std::string localErrorAnswer(int status, std::string_view message) {
  HeaderList headers;
  headers.add("Content-Type", "application/json");
  headers.add("Cache-Control", "no-store");
  return completeAnswer(status, headers, localErrorBody(message), true);
}

// Wakes the request's task from the upstream client's thread, on the task's own executor.
struct RequestWakeUp {
  explicit RequestWakeUp(asio::any_io_executor executor) : timer(executor) {}
  asio::steady_timer timer;
  bool notified = false;
};

class BodyBudget {
 public:
  bool acquire(std::int64_t amount) {
    const std::lock_guard lock(mutex_);
    if (amount < 0 || amount > kBodyBudgetLimit - used_) return false;
    used_ += amount;
    return true;
  }
  void release(std::int64_t amount) {
    const std::lock_guard lock(mutex_);
    used_ -= amount;
  }

 private:
  std::mutex mutex_;
  std::int64_t used_ = 0;
};

// Runs `action` when the scope ends, whatever the way out.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

struct Connection {
  beast::tcp_stream* stream = nullptr;
  bool busy = false;
};

struct PreparedRequest {
  std::string service;
  RelayRouteSnapshot route;
  UpstreamRequest upstream;
  std::vector<std::string> secrets;  // what redaction removes from failure texts
  bool clientWantsClose = false;
};

}  // namespace

struct RelayServer::State {
  asio::io_context& io;
  RelayConfiguration configuration;
  RelayUpstreams upstreams;
  tcp::acceptor acceptor;
  UpstreamClient client;
  std::atomic<std::size_t> activeRequests{0};
  BodyBudget budget;
  std::list<Connection> connections;
  bool stopping = false;

  State(asio::io_context& context, RelayConfiguration config, RelayUpstreams routes)
      : io(context),
        configuration(std::move(config)),
        upstreams(std::move(routes)),
        acceptor(context),
        client(configuration.transport) {}

  asio::awaitable<void> write(beast::tcp_stream& stream, std::string_view bytes, boost::system::error_code& error) {
    co_await asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()),
                               asio::redirect_error(asio::use_awaitable, error));
  }

  std::string transportErrorAnswer(const PreparedRequest& request, const UpstreamFailure& failure) {
    std::string cause = redactTransportError(failure.text.empty() ? "transport failed without an error" : failure.text,
                                             request.secrets);
    bool causeTruncated = false;
    if (cause.size() > kTransportCauseLimit) {
      cause = std::string(utf8Prefix(cause, kTransportCauseCut)) + " [truncated]";
      causeTruncated = true;
    }
    const std::string& upstream =
        request.service == kVodiDUDService ? upstreams.vodiDUDResponsesURL : upstreams.makerResponsesURL;
    std::string types = "[";
    for (const auto& type : failure.errorTypes) {
      if (types.size() > 1) types += ',';
      types += encodeJsonString(type);
    }
    types += ']';
    const std::string body = fmt::format(
        "{{\"error\":{},\"corvaneTalvoTransport\":{{\"source\":\"responsesRelay\",\"service\":{},\"upstream\":{},"
        "\"cause\":{},\"errorTypes\":{},\"timeout\":{},\"cancelled\":{},\"causeTruncated\":{},\"chainTruncated\":false}}}}\n",
        encodeJsonString("upstream transport failed: " + cause), encodeJsonString(request.service),
        encodeJsonString(upstream), encodeJsonString(cause), types, failure.timeout, failure.cancelled, causeTruncated);
    HeaderList headers;
    headers.add("Content-Type", "application/json");
    headers.add("Cache-Control", "no-store");
    return completeAnswer(502, headers, body, true);
  }

  // Sends the request upstream and streams the answer back. True when the connection may carry another request.
  asio::awaitable<bool> forward(beast::tcp_stream& stream, PreparedRequest request) {
    auto wakeUp = std::make_shared<RequestWakeUp>(stream.get_executor());
    std::weak_ptr<RequestWakeUp> weakWakeUp = wakeUp;
    auto executor = stream.get_executor();
    auto exchange = std::make_shared<UpstreamExchange>([weakWakeUp, executor] {
      asio::post(executor, [weakWakeUp] {
        if (auto target = weakWakeUp.lock()) {
          target->notified = true;
          target->timer.cancel();
        }
      });
    });
    const auto ticket = client.start(std::move(request.upstream), exchange);
    ScopeExit cancelTransfer([&] { client.cancel(ticket); });

    // The client going away shows as the end of its side of the connection, or as the connection being
    // closed by a shutdown. `watching` ends before this request's frame does.
    auto clientGone = std::make_shared<bool>(false);
    auto watching = std::make_shared<bool>(true);
    stream.socket().async_wait(tcp::socket::wait_read, [clientGone, watching, weakWakeUp, &stream](boost::system::error_code) {
      if (!*watching) return;
      char peek;
      if (!stream.socket().is_open() ||
          ::recv(stream.socket().native_handle(), &peek, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
        *clientGone = true;
      }
      if (auto target = weakWakeUp.lock()) {
        target->notified = true;
        target->timer.cancel();
      }
    });
    ScopeExit stopWatching([&] {
      *watching = false;
      boost::system::error_code ignored;
      if (stream.socket().is_open()) stream.socket().cancel(ignored);
    });

    const auto headDeadline = std::chrono::steady_clock::now() + kResponseHeaderTimeout;
    bool headWritten = false;
    bool annotate401 = false;
    std::string captured;
    UpstreamHead capturedHead;
    boost::system::error_code error;
    for (;;) {
      bool resumeNeeded = false;
      auto event = exchange->take(resumeNeeded);
      if (resumeNeeded) client.resume(ticket);
      if (!event) {
        if (*clientGone) co_return false;
        if (!headWritten && !annotate401 && std::chrono::steady_clock::now() >= headDeadline) {
          const std::string answer = transportErrorAnswer(
              request, UpstreamFailure{"timeout awaiting response headers", {"response_header_timeout"}, true, false});
          co_await write(stream, answer, error);
          co_return false;
        }
        if (!wakeUp->notified) {
          wakeUp->timer.expires_at(headWritten || annotate401 ? asio::steady_timer::time_point::max() : headDeadline);
          co_await wakeUp->timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
        }
        wakeUp->notified = false;
        continue;
      }
      if (auto* head = std::get_if<UpstreamHead>(&*event)) {
        if (head->status == 401 && request.service == kVodiDUDService &&
            isCredentialRevisionShape(request.route.credentialRevision)) {
          annotate401 = true;
          capturedHead = std::move(*head);
          continue;
        }
        removeHopByHopHeaders(head->headers);
        std::string text = statusLine(head->status);
        for (const auto& [name, value] : head->headers.fields()) text += name + ": " + value + "\r\n";
        text += "Transfer-Encoding: chunked\r\n";
        if (request.clientWantsClose) text += "Connection: close\r\n";
        text += "\r\n";
        co_await write(stream, text, error);
        if (error) co_return false;
        headWritten = true;
        continue;
      }
      if (auto* data = std::get_if<UpstreamData>(&*event)) {
        if (annotate401) {
          captured += data->bytes;
          if (captured.size() < kVodiDUDAnnotationReadLimit) continue;
          co_return co_await writeAnnotated401(stream, request, capturedHead, captured, false);
        }
        if (data->bytes.empty()) continue;
        const std::string chunk = fmt::format("{:x}\r\n{}\r\n", data->bytes.size(), data->bytes);
        co_await write(stream, chunk, error);
        if (error) co_return false;
        continue;
      }
      const auto& end = std::get<UpstreamEnd>(*event);
      if (annotate401) co_return co_await writeAnnotated401(stream, request, capturedHead, captured, end.failure.has_value());
      if (end.failure) {
        if (!headWritten) {
          co_await write(stream, transportErrorAnswer(request, *end.failure), error);
        }
        // After the answer has begun, a failed upstream read cuts the connection.
        co_return false;
      }
      co_await write(stream, "0\r\n\r\n", error);
      co_return !error && !request.clientWantsClose;
    }
  }

  asio::awaitable<bool> writeAnnotated401(beast::tcp_stream& stream, const PreparedRequest& request, UpstreamHead head,
                                          const std::string& captured, bool readFailed) {
    removeHopByHopHeaders(head.headers);
    head.headers.remove("Content-Encoding");
    head.headers.set("Content-Type", "application/json");
    const std::string body = annotatedVodiDUDAuthenticationBody(
        request.route.credentialRevision, std::string_view(captured).substr(0, kVodiDUDAnnotationReadLimit), readFailed);
    boost::system::error_code error;
    co_await write(stream, completeAnswer(401, head.headers, body, request.clientWantsClose), error);
    co_return !error && !request.clientWantsClose;
  }

  // Handles one request whose header has been read. True when the connection may carry another.
  asio::awaitable<bool> handle(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                               http::request_parser<http::string_body>& parser,
                               std::chrono::steady_clock::time_point started) {
    const auto& header = parser.get();
    InboundRequest inbound{std::string(header.method_string()), std::string(header.target()), {}, std::nullopt};
    for (const auto& field : header) inbound.headers.add(std::string(field.name_string()), std::string(field.value()));
    if (parser.content_length()) inbound.declaredLength = *parser.content_length();
    if (parser.chunked()) inbound.declaredLength.reset();
    boost::system::error_code error;
    auto refuse = [&](int status, std::string_view message) -> asio::awaitable<bool> {
      boost::system::error_code ignored;
      co_await write(stream, localErrorAnswer(status, message), ignored);
      co_return false;
    };
    if (inbound.headers.fields().size() > kHeaderLineLimit) co_return co_await refuse(431, "request header too large");
    if (auto failure = validateInboundRequest(inbound)) co_return co_await refuse(failure->statusCode, failure->message);
    if (inbound.headers.count(kModelServiceHeader) != 1) co_return co_await refuse(400, "conversationServiceUnresolved");
    const std::string authorization = inbound.headers.value("Authorization");
    const auto decision = configuration.control->snapshot(authorization, inbound.headers.value(kModelServiceHeader));
    if (!decision.failureCode.empty()) {
      const int status = decision.failureCode == "vodiDUDNotConnected"            ? 503
                         : decision.failureCode == "conversationServiceUnresolved" ? 400
                                                                                    : 401;
      co_return co_await refuse(status, decision.failureCode);
    }
    if (activeRequests.fetch_add(1) >= kRequestSlots) {
      activeRequests.fetch_sub(1);
      co_return co_await refuse(503, "relay capacity exhausted");
    }
    ScopeExit freeSlot([this] { activeRequests.fetch_sub(1); });

    const bool vodiDUD = decision.snapshot.service == kVodiDUDService;
    const auto declared = static_cast<std::int64_t>(*inbound.declaredLength);
    if (!budget.acquire(declared * 8)) co_return co_await refuse(503, "relay body capacity exhausted");
    ScopeExit releaseBudget([this, declared] { budget.release(declared * 8); });
    const auto encodings = inbound.headers.values("Content-Encoding");
    if (!encodings.empty() && !(encodings.size() == 1 && (encodings.front().empty() || encodings.front() == "identity"))) {
      co_return co_await refuse(vodiDUD ? 400 : 415, "request content encoding unsupported");
    }
    parser.body_limit(kRequestBodyLimit);
    stream.expires_at(started + kRequestReadTimeout);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
    stream.expires_never();
    if (error) {
      const bool shortBody = error == http::error::partial_message || error == beast::error::timeout;
      co_return co_await refuse(400, shortBody && !vodiDUD ? "request length mismatch" : "request body unreadable");
    }
    std::string body = std::move(parser.get().body());
    if (body.size() != *inbound.declaredLength) {
      co_return co_await refuse(400, vodiDUD ? "request body unreadable" : "request length mismatch");
    }
    const auto model = modelFromBody(body);
    if (!model) co_return co_await refuse(400, "invalid model request");

    PreparedRequest prepared;
    prepared.service = decision.snapshot.service;
    prepared.route = decision.snapshot;
    prepared.secrets = {authorization, decision.snapshot.accessToken};
    prepared.clientWantsClose = !parser.get().keep_alive();
    if (vodiDUD) {
      auto aliased = applyVodiDUDModelAlias(body, *model);
      if (!aliased) co_return co_await refuse(400, "invalid model request");
      prepared.upstream = {upstreams.vodiDUDResponsesURL, vodiDUDUpstreamHeaders(inbound.headers, decision.snapshot),
                           std::move(*aliased)};
    } else {
      auto adapted = adaptSearchRequestWithPolicy(body, *model, productionSearchPolicy(), kProductionEnvironment);
      if (!adapted) co_return co_await refuse(400, "search capability adaptation failed: " + adapted.error());
      prepared.upstream = {upstreams.makerResponsesURL, makerUpstreamHeaders(inbound.headers, configuration.serviceName),
                           std::move(*adapted)};
    }
    removeHopByHopHeaders(prepared.upstream.headers);
    co_return co_await forward(stream, std::move(prepared));
  }

  asio::awaitable<void> serveConnection(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    connections.push_back(Connection{&stream, false});
    const auto self = std::prev(connections.end());
    ScopeExit forget([&] { connections.erase(self); });
    beast::flat_buffer buffer;
    bool first = true;
    while (!stopping) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(kHeaderByteLimit);
      // The declared length is judged by the handler, after the header has been read.
      parser.body_limit(std::numeric_limits<std::uint64_t>::max());
      stream.expires_after(first || buffer.size() > 0 ? std::chrono::steady_clock::duration(kHeaderReadTimeout)
                                                     : std::chrono::steady_clock::duration(kIdleTimeout));
      boost::system::error_code error;
      co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
      if (error) break;
      first = false;
      self->busy = true;
      const bool keepAlive = co_await handle(stream, buffer, parser, std::chrono::steady_clock::now());
      self->busy = false;
      if (!keepAlive) break;
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
  }
};

RelayServer::RelayServer(std::unique_ptr<State> state) : state_(std::move(state)) {}
RelayServer::~RelayServer() = default;

std::expected<std::unique_ptr<RelayServer>, std::string> RelayServer::open(asio::io_context& io,
                                                                           RelayConfiguration configuration) {
  auto upstreams = validateRelayConfiguration(configuration);
  if (!upstreams) return std::unexpected(upstreams.error());
  auto state = std::make_unique<State>(io, std::move(configuration), std::move(*upstreams));
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  state->acceptor.open(endpoint.protocol(), error);
  if (!error) state->acceptor.bind(endpoint, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return std::unexpected("listen failed: " + error.message());
  return std::unique_ptr<RelayServer>(new RelayServer(std::move(state)));
}

std::uint16_t RelayServer::port() const {
  boost::system::error_code error;
  return state_->acceptor.local_endpoint(error).port();
}

bool RelayServer::listensOnLoopback() const {
  boost::system::error_code error;
  const auto endpoint = state_->acceptor.local_endpoint(error);
  return !error && endpoint.address().is_loopback() && endpoint.port() >= 1;
}

asio::awaitable<std::string> RelayServer::serve() {
  for (;;) {
    boost::system::error_code error;
    tcp::socket socket = co_await state_->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
    if (error == asio::error::operation_aborted || state_->stopping) co_return std::string();
    if (error) {
      if (error == asio::error::no_descriptors || error == asio::error::connection_aborted) continue;
      co_return error.message();
    }
    asio::co_spawn(state_->io, state_->serveConnection(std::move(socket)), asio::detached);
  }
}

asio::awaitable<std::expected<void, std::string>> RelayServer::shutdown() {
  auto& state = *state_;
  state.stopping = true;
  boost::system::error_code ignored;
  state.acceptor.close(ignored);
  const auto deadline = std::chrono::steady_clock::now() + kGracefulShutdownDeadline;
  asio::steady_timer poll(state.io);
  for (;;) {
    for (auto& connection : state.connections) {
      if (!connection.busy) connection.stream->socket().close(ignored);
    }
    if (state.connections.empty()) co_return std::expected<void, std::string>();
    if (std::chrono::steady_clock::now() >= deadline) break;
    poll.expires_after(10ms);
    co_await poll.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  for (auto& connection : state.connections) connection.stream->socket().close(ignored);
  co_return std::unexpected(std::string("context deadline exceeded"));
}

}  // namespace relay
