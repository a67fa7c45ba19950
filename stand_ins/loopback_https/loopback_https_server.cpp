#include "stand_ins/loopback_https/loopback_https_server.hpp"
#include "foundation/concurrency/spawned_task.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <boost/asio/write.hpp>

#include <mutex>
#include <sstream>
#include <thread>

namespace stand_ins {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

// Room for an image edit's upload of several large references; a larger request is refused by the parser.
constexpr std::size_t kStandInRequestBodyLimit = 64 * 1024 * 1024;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> StandInRequest::header(std::string_view name) const {
  for (const auto& [fieldName, value] : headers) {
    if (equalsIgnoringCase(fieldName, name)) return value;
  }
  return std::nullopt;
}

struct LoopbackHttpsServer::State {
  asio::io_context io;
  std::optional<asio::ssl::context> tls;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;  // set before the first connection is accepted
  Handler handler;
  mutable std::mutex mutex;
  std::vector<StandInRequest> received;
  std::size_t acceptedConnections = 0;
  std::size_t resumedTlsSessions = 0;
  std::thread thread;

  template <typename Stream>
  asio::awaitable<void> serve(Stream& stream) {
    boost::beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(kStandInRequestBodyLimit);
      boost::system::error_code error;
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      const auto& message = parser.get();
      StandInRequest request{std::string(message.method_string()), std::string(message.target()), {}, message.body(),
                             port};
      for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
      {
        const std::lock_guard lock(mutex);
        received.push_back(request);
      }
      const StandInResponse answer = handler(request);
      if (answer.delay.count() > 0) {
        asio::steady_timer timer(io, answer.delay);
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
      }
      if (answer.dropConnection) co_return;
      if (answer.stall) {
        asio::steady_timer forever(io, asio::steady_timer::time_point::max());
        co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, error));
        co_return;
      }
      if (!answer.chunks.empty()) {
        if (!co_await writeStreamed(stream, answer, message.keep_alive())) co_return;
        continue;
      }
      http::response<http::string_body> response{static_cast<http::status>(answer.status), message.version()};
      for (const auto& [name, value] : answer.headers) response.insert(name, value);
      response.body() = answer.body;
      response.keep_alive(message.keep_alive());
      response.prepare_payload();
      co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
      if (error || !message.keep_alive()) co_return;
    }
  }

  // Writes a streamed answer. True when the connection may carry another request.
  template <typename Stream>
  asio::awaitable<bool> writeStreamed(Stream& stream, const StandInResponse& answer, bool keepAlive) {
    boost::system::error_code error;
    const auto reason = http::obsolete_reason(static_cast<http::status>(answer.status));
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(reason.data(), reason.size()) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    head += "Transfer-Encoding: chunked\r\n";
    if (!keepAlive) head += "Connection: close\r\n";
    head += "\r\n";
    co_await asio::async_write(stream, asio::buffer(head), asio::redirect_error(asio::use_awaitable, error));
    for (const auto& chunk : answer.chunks) {
      if (error) co_return false;
      if (chunk.delayBefore.count() > 0) {
        asio::steady_timer timer(io, chunk.delayBefore);
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
      }
      std::ostringstream size;
      size << std::hex << chunk.bytes.size();
      const std::string framed = size.str() + "\r\n" + chunk.bytes + "\r\n";
      co_await asio::async_write(stream, asio::buffer(framed), asio::redirect_error(asio::use_awaitable, error));
    }
    if (error || answer.streamEnd == StandInStreamEnd::dropConnection) co_return false;
    if (answer.streamEnd == StandInStreamEnd::stall) {
      asio::steady_timer forever(io, asio::steady_timer::time_point::max());
      co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, error));
      co_return false;
    }
    co_await asio::async_write(stream, asio::buffer(std::string_view("0\r\n\r\n")), asio::redirect_error(asio::use_awaitable, error));
    co_return !error && keepAlive;
  }

  asio::awaitable<void> connection(tcp::socket socket) {
    // Streamed chunks are small writes that must leave at once.
    boost::system::error_code ignoredOption;
    socket.set_option(tcp::no_delay(true), ignoredOption);
    if (!tls) {
      co_await serve(socket);
      co_return;
    }
    asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
    boost::system::error_code error;
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    if (SSL_session_reused(stream.native_handle()) == 1) {
      const std::lock_guard lock(mutex);
      ++resumedTlsSessions;
    }
    co_await serve(stream);
  }

  asio::awaitable<void> accept() {
    for (;;) {
      boost::system::error_code error;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      {
        const std::lock_guard lock(mutex);
        ++acceptedConnections;
      }
      foundation::spawnTask(io, connection(std::move(socket)), "https connection");
    }
  }
};

LoopbackHttpsServer::LoopbackHttpsServer(std::optional<TlsIdentity> tls, Handler handler, std::uint16_t port)
    : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  if (tls) {
    state_->tls.emplace(asio::ssl::context::tls_server);
    state_->tls->use_certificate_chain_file(tls->certificateChainFile);
    state_->tls->use_private_key_file(tls->privateKeyFile, asio::ssl::context::pem);
    // The clients negotiate HTTP/1.1; the stand-in speaks nothing else.
    SSL_CTX_set_alpn_select_cb(
        state_->tls->native_handle(),
        [](SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in, unsigned inLength,
           void*) {
          static constexpr unsigned char kHttp11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
          unsigned char* selected = nullptr;
          if (SSL_select_next_proto(&selected, outLength, kHttp11, sizeof kHttp11, in, inLength) !=
              OPENSSL_NPN_NEGOTIATED) {
            return SSL_TLSEXT_ERR_NOACK;
          }
          *out = selected;
          return SSL_TLSEXT_ERR_OK;
        },
        nullptr);
  }
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  state_->port = state_->acceptor.local_endpoint().port();
  foundation::spawnTask(state_->io, state_->accept(), "https acceptor");
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  state_->io.stop();
  state_->thread.join();
}

std::uint16_t LoopbackHttpsServer::port() const { return state_->port; }

std::vector<StandInRequest> LoopbackHttpsServer::requests() const {
  const std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::size_t LoopbackHttpsServer::acceptedConnections() const {
  const std::lock_guard lock(state_->mutex);
  return state_->acceptedConnections;
}

std::size_t LoopbackHttpsServer::resumedTlsSessions() const {
  const std::lock_guard lock(state_->mutex);
  return state_->resumedTlsSessions;
}

}  // namespace stand_ins
