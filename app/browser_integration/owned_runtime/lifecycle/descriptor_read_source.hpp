#pragma once
// Readiness observers on descriptors: a source's event handler runs on the handler executor each time its
// descriptor is readable, its cancel handler once after `cancel`, and never two of its handlers at once.
// One thread waits on a level-triggered, one-shot epoll set for all the sources of an owner, so readiness
// that came before a source was armed is never missed. Descriptors stay the owner's; a source's cancel
// handler is where its owner closes it.
#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <functional>
#include <memory>

namespace wayfern {

class DescriptorReadSource {
 public:
  virtual ~DescriptorReadSource() = default;
  // Starts observing; a source cancelled before runs only its cancel handler.
  virtual void activate() = 0;
  // From any thread, any number of times: no event handler starts after the one running, then the cancel
  // handler runs once (once activated).
  virtual void cancel() = 0;
};

// The owner keeps it until every source it made has run its cancel handler.
class DescriptorReadSources {
 public:
  // Fails (an error number) when the epoll set, its wake-up descriptor or its thread cannot be made.
  static std::shared_ptr<DescriptorReadSources> make(boost::asio::any_io_executor handlers, int& errorNumber);
  virtual ~DescriptorReadSources() = default;
  virtual std::shared_ptr<DescriptorReadSource> observe(int descriptor, std::function<void()> onReadable,
                                                        std::function<void()> onCancel) = 0;
};

}  // namespace wayfern
