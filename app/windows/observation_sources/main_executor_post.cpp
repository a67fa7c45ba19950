#include "app/windows/observation_sources/main_executor_post.hpp"

#include <boost/asio/post.hpp>

namespace wayfern {

std::function<void()> postingTo(boost::asio::any_io_executor executor, std::function<void()> work) {
  return [executor = std::move(executor), work = std::move(work)] { boost::asio::post(executor, work); };
}

}  // namespace wayfern
