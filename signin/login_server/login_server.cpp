#include "signin/login_server/login_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "signin/login_server/browser_opening.hpp"
#include "signin/login_server/callback_handling.hpp"
#include "signin/login_server/callback_request.hpp"
#include "signin/login_server/callback_state_file.hpp"
#include "signin/login_server/raw_response.hpp"
#include "signin/oauth/authorization_request.hpp"
#include "signin/oauth/client_identity.hpp"
#include "foundation/text/form_urlencoded.hpp"
#include "signin/oauth/oauth_error.hpp"
#include "signin/oauth/pkce_codes.hpp"

namespace vaded_login::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace {

constexpr std::size_t kRequestChannelCapacity = 16;
constexpr int kBindAttemptsPerAddress = 10;
constexpr auto kBindPause = std::chrono::milliseconds(200);
constexpr auto kCancelRequestTimeout = std::chrono::seconds(2);
constexpr auto kRequestReadTimeout = std::chrono::seconds(30);
constexpr std::string_view kPlainTextType = "text/plain; charset=UTF-8";
constexpr std::string_view kScope = "openid profile email offline_access api.connectors.read api.connectors.invoke";

struct PendingRequest {
  std::string target;
  bool keep_alive = false;
  unsigned version = 11;
  std::shared_ptr<beast::tcp_stream> stream;
  foundation::OneShot<bool> answered;  // true: keep reading this connection
};

using RequestChannel = asio::experimental::channel<void(boost::system::error_code, std::shared_ptr<PendingRequest>)>;

}  // namespace

// A single-permit wake-up: a notify before anyone waits is kept for the next wait.
class ShutdownNotifier {
 public:
  explicit ShutdownNotifier(asio::any_io_executor executor)
      : timer_(executor, asio::steady_timer::time_point::max()) {}

  void notifyFromAnyThread(std::shared_ptr<ShutdownNotifier> self) {
    asio::post(timer_.get_executor(), [self = std::move(self)] {
      self->permit_ = true;
      self->timer_.cancel();
    });
  }
  // Ends when notified (true) or when the wait itself is cancelled (false).
  asio::awaitable<bool> wait() {
    if (!permit_) {
      boost::system::error_code ignored;
      co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    const bool notified = permit_;
    permit_ = false;
    co_return notified;
  }

 private:
  asio::steady_timer timer_;
  bool permit_ = false;
};

struct LoginServerState {
  ServerOptions options;
  LoginServerEnvironment environment;
  oauth::PkceCodes pkce;
  std::string state;
  std::string redirect_uri;
  std::string auth_url;
  std::uint16_t actual_port = 0;
  tcp::acceptor acceptor;
  RequestChannel channel;
  std::shared_ptr<ShutdownNotifier> notifier;
  std::vector<std::weak_ptr<beast::tcp_stream>> connections;
  // Requests handed to the loop and not answered yet; finishing answers them.
  std::vector<std::weak_ptr<PendingRequest>> unanswered;
  std::optional<platform::ChildProcess> browser_opener;
  foundation::OneShot<LoginResult> done;
  bool finished = false;

  LoginServerState(ServerOptions serverOptions, LoginServerEnvironment serverEnvironment, tcp::acceptor boundAcceptor)
      : options(std::move(serverOptions)),
        environment(serverEnvironment),
        acceptor(std::move(boundAcceptor)),
        channel(acceptor.get_executor(), kRequestChannelCapacity),
        notifier(std::make_shared<ShutdownNotifier>(acceptor.get_executor())) {}
};

namespace {

// Asks the sign-in that holds the port to end; blocking, every step bounded by 2 s.
void sendCancelRequest(std::uint16_t port, const std::optional<std::string>& olderState) {
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "Failed to cancel previous login server: %s\n", why.c_str());
  };
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) return fail(std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto closeDescriptor = [descriptor] { ::close(descriptor); };
  if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    fail(std::strerror(errno));
    return closeDescriptor();
  }
  pollfd connecting{descriptor, POLLOUT, 0};
  int connectError = 0;
  socklen_t length = sizeof connectError;
  if (::poll(&connecting, 1, static_cast<int>(std::chrono::milliseconds(kCancelRequestTimeout).count())) != 1 ||
      ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &connectError, &length) != 0 || connectError != 0) {
    fail(connectError != 0 ? std::strerror(connectError) : "connection timed out");
    return closeDescriptor();
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  timeval timeout{.tv_sec = std::chrono::seconds(kCancelRequestTimeout).count(), .tv_usec = 0};
  ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  std::string request = "GET /cancel";
  if (olderState) request += "?state=" + foundation::text::formUrlencode(*olderState);
  request += " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  for (std::string_view rest = request; !rest.empty();) {
    const ssize_t written = ::send(descriptor, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      fail(written == 0 ? "write accepted zero bytes" : std::strerror(errno));
      return closeDescriptor();
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  char answer[64];
  (void)::recv(descriptor, answer, sizeof answer, 0);
  closeDescriptor();
}

asio::awaitable<std::expected<tcp::acceptor, IoError>> bind_server(const ServerOptions& options,
                                                                   LoginServerEnvironment environment) {
  const auto executor = co_await asio::this_coro::executor;
  std::uint16_t port = options.port;
  bool cancelAttempted = false;
  bool fallbackUsed = false;
  for (int attempt = 0;;) {
    tcp::acceptor acceptor(executor);
    boost::system::error_code error;
    acceptor.open(tcp::v4(), error);
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (!error) co_return std::move(acceptor);
    if (error != asio::error::address_in_use) co_return std::unexpected(IoError{IoError::Kind::Other, error.message()});
    if (!cancelAttempted && !fallbackUsed) {
      auto cancelling = environment.blocking.run(
          [port = options.port, olderState = read_login_state(options.vaded_home)] { sendCancelRequest(port, olderState); });
      co_await std::move(cancelling);
      cancelAttempted = true;
    }
    co_await environment.clock.sleepFor(kBindPause);
    if (++attempt < kBindAttemptsPerAddress) continue;
    if (options.port != kDefaultCallbackPort || fallbackUsed) {
      co_return std::unexpected(
          IoError{IoError::Kind::AddrInUse, "Port 127.0.0.1:" + std::to_string(port) + " is already in use"});
    }
    port = kFallbackCallbackPort;
    attempt = 0;
    fallbackUsed = true;
  }
}

asio::awaitable<void> sendOrdinaryResponse(PendingRequest& request, http::status status, std::string_view contentType,
                                           std::optional<std::string> location, std::string body) {
  http::response<http::string_body> response(status, request.version);
  if (!contentType.empty()) response.set(http::field::content_type, contentType);
  if (location) response.set(http::field::location, *location);
  response.body() = std::move(body);
  response.keep_alive(request.keep_alive);
  response.prepare_payload();
  boost::system::error_code ignored;
  request.stream->expires_after(kResponseWriteTimeout);
  co_await http::async_write(*request.stream, response, asio::redirect_error(asio::use_awaitable, ignored));
}

void finish(LoginServerState& state) {
  state.finished = true;
  boost::system::error_code ignored;
  state.acceptor.close(ignored);
  state.channel.cancel();
  state.channel.close();
  // Requests still queued, or taken by a loop that stopped before answering them, get no answer: their
  // waits end here and their connections close.
  for (const auto& queued : std::exchange(state.unanswered, {})) {
    if (const auto request = queued.lock()) request->answered.resume(false);
  }
  for (const auto& connection : state.connections) {
    if (const auto stream = connection.lock()) close_connection_quietly(*stream);
  }
  // Only after the listener closed: a newer sign-in that binds now and publishes its own state keeps it.
  withdraw_login_state(state.options.vaded_home, state.state);
}

asio::awaitable<void> serveConnection(std::shared_ptr<LoginServerState> state, tcp::socket socket) {
  auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
  state->connections.push_back(stream);
  beast::flat_buffer buffer;
  while (!state->finished) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kCallbackRequestHeaderLimit);
    parser.body_limit(kCallbackRequestBodyLimit);
    boost::system::error_code error;
    stream->expires_after(kRequestReadTimeout);
    co_await http::async_read(*stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
    if (error || state->finished) break;
    stream->expires_never();
    auto pending = std::make_shared<PendingRequest>();
    pending->target = std::string(parser.get().target());
    pending->keep_alive = parser.get().keep_alive();
    pending->version = parser.get().version();
    pending->stream = stream;
    std::erase_if(state->unanswered, [](const auto& request) { return request.expired(); });
    state->unanswered.push_back(pending);
    co_await state->channel.async_send(boost::system::error_code(), pending,
                                       asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
    const bool keepReading = co_await pending->answered.wait();
    if (!keepReading) break;
  }
  close_connection_quietly(*stream);
  std::erase_if(state->connections, [](const auto& connection) { return connection.expired(); });
}

asio::awaitable<void> acceptConnections(std::shared_ptr<LoginServerState> state) {
  for (;;) {
    boost::system::error_code error;
    tcp::socket socket = co_await state->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
    if (error || state->finished) co_return;
    foundation::spawnTask(state->acceptor.get_executor(), serveConnection(state, std::move(socket)), "login connection");
  }
}

asio::awaitable<LoginResult> serveRequests(LoginServerState& state) {
  using namespace asio::experimental::awaitable_operators;
  const CallbackContext context{state.options, state.redirect_uri, state.pkce, state.actual_port, state.state,
                                state.environment.blocking};
  bool lifeSciencesOnboarding = false;
  for (;;) {
    auto next = co_await (state.notifier->wait() || state.channel.async_receive(asio::use_awaitable));
    if (next.index() == 0) co_return std::unexpected(IoError{IoError::Kind::Other, "Login was not completed"});
    const std::shared_ptr<PendingRequest> request = std::get<1>(std::move(next));
    RequestOutcome outcome = co_await process_request(request->target, context);
    if (auto* respond = std::get_if<RequestOutcome::Respond>(&outcome.action)) {
      co_await sendOrdinaryResponse(*request, static_cast<http::status>(respond->status), kPlainTextType, std::nullopt,
                                    std::move(respond->body));
      request->answered.resume(request->keep_alive);
    } else if (auto* redirect = std::get_if<RequestOutcome::Redirect>(&outcome.action)) {
      lifeSciencesOnboarding = redirect->life_sciences_onboarding;
      co_await sendOrdinaryResponse(*request, http::status::found, std::string_view(), redirect->location, std::string());
      request->answered.resume(request->keep_alive);
    } else if (auto* hosted = std::get_if<RequestOutcome::HostedRedirect>(&outcome.action)) {
      co_await send_hosted_login_redirect(*request->stream, hosted->location);
      request->answered.resume(false);
      co_return LoginSuccess{hosted->life_sciences_onboarding};
    } else {
      auto& exit = std::get<RequestOutcome::RespondAndExit>(outcome.action);
      co_await send_response_with_disconnect(*request->stream, 200, std::move(exit.headers), exit.body);
      request->answered.resume(false);
      if (!exit.result) co_return std::unexpected(std::move(exit.result).error());
      co_return LoginSuccess{lifeSciencesOnboarding};
    }
  }
}

asio::awaitable<void> requestLoop(std::shared_ptr<LoginServerState> state) {
  LoginResult result;
  try {
    result = co_await serveRequests(*state);
  } catch (const std::exception& failure) {
    result = std::unexpected(IoError{IoError::Kind::Other, std::string("login server thread panicked: ") + failure.what()});
  }
  finish(*state);
  // Requests still queued get no answer: their connections close.
  state->done.resume(std::move(result));
}

}  // namespace

void LoginCancelHandle::cancel() const { state_->notifier->notifyFromAnyThread(state_->notifier); }

const std::string& LoginServer::auth_url() const { return state_->auth_url; }
std::uint16_t LoginServer::actual_port() const { return state_->actual_port; }

asio::awaitable<LoginResult> LoginServer::block_until_done() {
  const auto state = state_;
  co_return co_await state->done.wait();
}

asio::awaitable<std::expected<LoginServer, IoError>> run_login_server(ServerOptions options,
                                                                     LoginServerEnvironment environment) {
  oauth::PkceCodes pkce = oauth::generate_pkce();
  std::string state = options.forced_state ? *options.forced_state : oauth::generate_state();
  auto acceptor = co_await bind_server(options, environment);
  if (!acceptor) co_return std::unexpected(std::move(acceptor).error());
  boost::system::error_code error;
  const tcp::endpoint bound = acceptor->local_endpoint(error);
  if (error) co_return std::unexpected(IoError{IoError::Kind::AddrInUse, "Unable to determine the server port"});

  auto shared = std::make_shared<LoginServerState>(std::move(options), environment, std::move(*acceptor));
  shared->pkce = std::move(pkce);
  shared->state = std::move(state);
  shared->actual_port = bound.port();
  shared->redirect_uri = "http://localhost:" + std::to_string(shared->actual_port) + "/auth/callback";

  std::vector<foundation::text::FormPair> extra = {{"id_token_add_organizations", "true"},
                                        {"vaded_cli_simplified_flow", "true"},
                                        {"originator", originator().value}};
  if (shared->options.allowed_workspace_ids) {
    extra.emplace_back("allowed_workspace_id", fmt::format("{}", fmt::join(*shared->options.allowed_workspace_ids, ",")));
  }
  const std::string endpoint = shared->options.issuer + "/oauth/authorize";
  auto url = oauth::build_authorization_url({.authorization_endpoint = endpoint,
                                             .client_id = shared->options.client_id,
                                             .redirect_uri = shared->redirect_uri,
                                             .pkce = shared->pkce,
                                             .state = shared->state,
                                             .extra_params = std::move(extra),
                                             .scope = kScope});
  if (!url) co_return std::unexpected(IoError{IoError::Kind::Other, std::move(url).error()});
  shared->auth_url = *std::move(url);

  // A newer sign-in of this home directory reads the state to cancel this one.
  publish_login_state(shared->options.vaded_home, shared->state);
  if (shared->options.open_browser) {
    if (auto opener = open_in_browser(shared->auth_url)) shared->browser_opener.emplace(std::move(*opener));
  }

  const auto executor = co_await asio::this_coro::executor;
  foundation::spawnTask(executor, acceptConnections(shared), "login acceptor");
  foundation::spawnTask(executor, requestLoop(shared), "login request loop");
  co_return LoginServer(shared);
}

}  // namespace vaded_login::server
