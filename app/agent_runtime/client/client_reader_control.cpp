#include "app/agent_runtime/client/client_reader_control.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace wayfern {

std::expected<std::shared_ptr<ClientReaderControl>, int> ClientReaderControl::create() {
  foundation::UniqueDescriptor descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!descriptor.isOpen()) return std::unexpected(errno);
  return std::make_shared<ClientReaderControl>(std::move(descriptor));
}

void ClientReaderControl::requestStop() {
  {
    std::lock_guard lock(mutex_);
    if (stopRequested_.exchange(true)) return;
  }
  resolved_.notify_all();
  // Never read back: the descriptor stays readable, so every later poll returns at once.
  const std::uint64_t one = 1;
  while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void ClientReaderControl::deliver(InboundResolution resolution) {
  {
    std::lock_guard lock(mutex_);
    resolution_.emplace(std::move(resolution));
  }
  resolved_.notify_all();
}

std::optional<InboundResolution> ClientReaderControl::awaitResolution() {
  std::unique_lock lock(mutex_);
  resolved_.wait(lock, [this] { return resolution_.has_value() || stopRequested_.load(); });
  if (stopRequested_.load()) return std::nullopt;
  std::optional<InboundResolution> taken(std::move(resolution_));
  resolution_.reset();
  return taken;
}

boost::asio::awaitable<void> ClientReaderControl::waitForEnd() { co_await ended_.next(); }

}  // namespace wayfern
