#include "app/browser_integration/owned_runtime/lifecycle/descriptor_read_source.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {
namespace {

constexpr std::uint64_t kWakeKey = 0;
constexpr std::uint32_t kReadableOnce = EPOLLIN | EPOLLONESHOT;

class Reactor;

class Source final : public DescriptorReadSource, public std::enable_shared_from_this<Source> {
 public:
  // The reactor outlives every source that is not finished; a finished one never touches it again.
  Source(Reactor* reactor, std::uint64_t key, int descriptor, std::function<void()> onReadable,
         std::function<void()> onCancel)
      : reactor_(reactor),
        key_(key),
        descriptor_(descriptor),
        onReadable_(std::move(onReadable)),
        onCancel_(std::move(onCancel)) {}

  void activate() override;
  void cancel() override;
  // The reactor saw the descriptor readable.
  void fired();

 private:
  enum class State { created, armed, running, finished };
  void run();
  // Called with `mutex_` held once the state is finished: the cancel handler runs on the executor.
  void finishLocked();

  Reactor* const reactor_;
  const std::uint64_t key_;
  const int descriptor_;
  std::mutex mutex_;
  State state_ = State::created;
  bool cancelled_ = false;
  std::function<void()> onReadable_;
  std::function<void()> onCancel_;
};

class Reactor final : public DescriptorReadSources {
 public:
  Reactor(boost::asio::any_io_executor handlers, foundation::UniqueDescriptor epoll, foundation::UniqueDescriptor wake)
      : handlers_(std::move(handlers)), epoll_(std::move(epoll)), wake_(std::move(wake)) {}

  ~Reactor() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
  }

  bool startThread() {
    try {
      thread_ = std::thread([this] { waitForEvents(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  std::shared_ptr<DescriptorReadSource> observe(int descriptor, std::function<void()> onReadable,
                                                std::function<void()> onCancel) override {
    std::lock_guard lock(mutex_);
    const std::uint64_t key = nextKey_++;
    auto source = std::make_shared<Source>(this, key, descriptor, std::move(onReadable), std::move(onCancel));
    sources_.emplace(key, source);
    return source;
  }

  bool control(int operation, int descriptor, std::uint64_t key) {
    epoll_event event{};
    event.events = kReadableOnce;
    event.data.u64 = key;
    return ::epoll_ctl(epoll_.get(), operation, descriptor, operation == EPOLL_CTL_DEL ? nullptr : &event) == 0;
  }
  void forget(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    sources_.erase(key);
  }
  template <typename Work>
  void post(Work work) {
    boost::asio::post(handlers_, std::move(work));
  }

 private:
  void waitForEvents() {
    std::array<epoll_event, 16> events{};
    for (;;) {
      const int count = ::epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), -1);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return;
      for (int index = 0; index < count; ++index) {
        if (events[index].data.u64 == kWakeKey) return;
        std::shared_ptr<Source> source;
        {
          std::lock_guard lock(mutex_);
          const auto found = sources_.find(events[index].data.u64);
          if (found != sources_.end()) source = found->second.lock();
        }
        if (source) source->fired();
      }
    }
  }

  boost::asio::any_io_executor handlers_;
  foundation::UniqueDescriptor epoll_;
  foundation::UniqueDescriptor wake_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<Source>> sources_;
  std::uint64_t nextKey_ = kWakeKey + 1;
  std::thread thread_;
};

void Source::activate() {
  std::lock_guard lock(mutex_);
  if (state_ != State::created) return;
  if (cancelled_ || !reactor_->control(EPOLL_CTL_ADD, descriptor_, key_)) {
    finishLocked();
    return;
  }
  state_ = State::armed;
}

void Source::cancel() {
  std::lock_guard lock(mutex_);
  if (cancelled_ || state_ == State::finished) return;
  cancelled_ = true;
  if (state_ != State::armed) return;  // not yet activated, or its event handler runs: they finish it
  reactor_->control(EPOLL_CTL_DEL, descriptor_, key_);
  finishLocked();
}

void Source::fired() {
  std::lock_guard lock(mutex_);
  if (state_ != State::armed || cancelled_) return;
  state_ = State::running;
  reactor_->post([self = shared_from_this()] { self->run(); });
}

void Source::run() {
  onReadable_();
  std::lock_guard lock(mutex_);
  if (cancelled_) {
    reactor_->control(EPOLL_CTL_DEL, descriptor_, key_);
    finishLocked();
    return;
  }
  state_ = State::armed;
  // Level-triggered: what is still unread fires again at once.
  if (!reactor_->control(EPOLL_CTL_MOD, descriptor_, key_)) {
    cancelled_ = true;
    finishLocked();
  }
}

void Source::finishLocked() {
  state_ = State::finished;
  reactor_->forget(key_);
  onReadable_ = nullptr;
  reactor_->post([onCancel = std::move(onCancel_)] { onCancel(); });
  onCancel_ = nullptr;
}

}  // namespace

std::shared_ptr<DescriptorReadSources> DescriptorReadSources::make(boost::asio::any_io_executor handlers,
                                                                   int& errorNumber) {
  foundation::UniqueDescriptor epoll(::epoll_create1(EPOLL_CLOEXEC));
  foundation::UniqueDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!epoll.isOpen() || !wake.isOpen()) {
    errorNumber = errno;
    return nullptr;
  }
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeKey;
  if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, wake.get(), &event) != 0) {
    errorNumber = errno;
    return nullptr;
  }
  auto reactor = std::make_shared<Reactor>(std::move(handlers), std::move(epoll), std::move(wake));
  if (!reactor->startThread()) {
    errorNumber = EAGAIN;
    return nullptr;
  }
  return reactor;
}

}  // namespace wayfern
