#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_stream.hpp"

#include <mutex>
#include <utility>

namespace wayfern {
namespace detail {

struct LifecycleStreamCore {
  explicit LifecycleStreamCore(foundation::StreamBuffering buffering) : states(buffering) {}

  // Ends the stream once; the handler runs outside the lock, so it may touch the stream again.
  void terminate() {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex);
      if (terminated) return;
      terminated = true;
      handler = std::exchange(onTermination, nullptr);
    }
    states.finish();
    if (handler) handler();
  }

  void setTerminationHandler(std::function<void()> handler) {
    {
      std::lock_guard lock(mutex);
      if (!terminated) {
        onTermination = std::move(handler);
        return;
      }
    }
    if (handler) handler();
  }

  foundation::BoundedStream<VadedAppServerLifecycleState> states;
  std::mutex mutex;
  bool terminated = false;                // guarded by mutex
  std::function<void()> onTermination;  // guarded by mutex
};

}  // namespace detail

VadedAppServerLifecycleContinuation::VadedAppServerLifecycleContinuation(
    std::shared_ptr<detail::LifecycleStreamCore> core)
    : core_(std::move(core)) {}

foundation::YieldResult VadedAppServerLifecycleContinuation::yield(VadedAppServerLifecycleState state) const {
  return core_->states.yield(std::move(state));
}

void VadedAppServerLifecycleContinuation::finish() const { core_->terminate(); }

void VadedAppServerLifecycleContinuation::onTermination(std::function<void()> handler) const {
  core_->setTerminationHandler(std::move(handler));
}

VadedAppServerLifecycleStream::VadedAppServerLifecycleStream(foundation::StreamBuffering buffering)
    : core_(std::make_shared<detail::LifecycleStreamCore>(buffering)) {}

VadedAppServerLifecycleStream& VadedAppServerLifecycleStream::operator=(VadedAppServerLifecycleStream&& other) noexcept {
  if (this != &other) {
    end();
    core_ = std::move(other.core_);
  }
  return *this;
}

VadedAppServerLifecycleStream::~VadedAppServerLifecycleStream() { end(); }

void VadedAppServerLifecycleStream::end() {
  if (core_) core_->terminate();
}

VadedAppServerLifecycleContinuation VadedAppServerLifecycleStream::continuation() const {
  return VadedAppServerLifecycleContinuation(core_);
}

boost::asio::awaitable<std::optional<VadedAppServerLifecycleState>> VadedAppServerLifecycleStream::next() {
  // The core, not `this`, must outlive the wait: the consumer end may be moved meanwhile.
  auto core = core_;
  co_return co_await core->states.next();
}

}  // namespace wayfern
