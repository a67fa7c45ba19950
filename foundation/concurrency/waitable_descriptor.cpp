#include "foundation/concurrency/waitable_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace foundation {

using StreamDescriptor = boost::asio::posix::stream_descriptor;

std::expected<StreamDescriptor, int> waitableDuplicate(const boost::asio::any_io_executor& executor, int descriptor) {
  const int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return std::unexpected(errno);
  StreamDescriptor stream(executor);
  boost::system::error_code error;
  stream.assign(duplicate, error);
  if (error) {
    ::close(duplicate);
    return std::unexpected(error.value());
  }
  return stream;
}

boost::asio::awaitable<void> waitUntilReadable(StreamDescriptor& descriptor) {
  co_await descriptor.async_wait(StreamDescriptor::wait_read, boost::asio::use_awaitable);
}

boost::asio::awaitable<void> discardUntilEnd(std::shared_ptr<StreamDescriptor> stream) {
  std::array<char, 4'096> buffer{};
  for (;;) {
    const auto [error, count] =
        co_await stream->async_read_some(boost::asio::buffer(buffer), boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error) co_return;
  }
}

}  // namespace foundation
