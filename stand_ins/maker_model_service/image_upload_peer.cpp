#include "stand_ins/maker_model_service/image_upload_peer.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <thread>

#include "foundation/concurrency/spawned_task.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace stand_ins {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

}  // namespace

struct ImageUploadPeer::State {
  State(Behaviour peerBehaviour, std::int64_t bytes) : behaviour(peerBehaviour), bodyBytes(bytes) {}

  Behaviour behaviour;
  std::int64_t bodyBytes;
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::atomic<int> heads{0};
  std::atomic<std::int64_t> bodyRead{0};
  std::thread thread;

  asio::awaitable<void> connection(tcp::socket socket) {
    asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
    boost::system::error_code error;
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    asio::streambuf buffer;
    const std::size_t headLength =
        co_await asio::async_read_until(stream, buffer, "\r\n\r\n", asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    ++heads;
    std::int64_t read = static_cast<std::int64_t>(buffer.size() - headLength);
    bodyRead += read;
    char piece[16384];
    while (read < bodyBytes) {
      const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(sizeof piece, bodyBytes - read));
      const std::size_t got =
          co_await stream.async_read_some(asio::buffer(piece, wanted), asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      read += static_cast<std::int64_t>(got);
      bodyRead += static_cast<std::int64_t>(got);
    }
    if (behaviour == Behaviour::resetAfterBodyBytes) {
      stream.next_layer().set_option(asio::socket_base::linger(true, 0), error);
      stream.next_layer().close(error);
      co_return;
    }
    asio::steady_timer forever(io, asio::steady_timer::time_point::max());
    co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, error));
  }

  asio::awaitable<void> accept() {
    for (;;) {
      boost::system::error_code error;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      foundation::spawnTask(io, connection(std::move(socket)), "image upload connection");
    }
  }
};

ImageUploadPeer::ImageUploadPeer(Behaviour behaviour, std::int64_t bodyBytes)
    : state_(std::make_unique<State>(behaviour, bodyBytes)) {
  const TlsIdentity identity = testServerIdentity();
  state_->tls.use_certificate_chain_file(identity.certificateChainFile);
  state_->tls.use_private_key_file(identity.privateKeyFile, asio::ssl::context::pem);
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  foundation::spawnTask(state_->io, state_->accept(), "image upload acceptor");
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

ImageUploadPeer::~ImageUploadPeer() {
  state_->io.stop();
  state_->thread.join();
}

std::uint16_t ImageUploadPeer::port() const { return state_->acceptor.local_endpoint().port(); }

int ImageUploadPeer::headsReceived() const { return state_->heads.load(); }

std::int64_t ImageUploadPeer::bodyBytesRead() const { return state_->bodyRead.load(); }

}  // namespace stand_ins
