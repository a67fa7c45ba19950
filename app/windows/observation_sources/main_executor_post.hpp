#pragma once
// Work to run on a source's main executor from wherever a callback fires (a stream released on any
// thread, a desktop handler): the callable posts `work` there and returns at once.
#include <functional>

#include <boost/asio/any_io_executor.hpp>

namespace wayfern {

std::function<void()> postingTo(boost::asio::any_io_executor executor, std::function<void()> work);

}  // namespace wayfern
