#include "foundation/concurrency/plain_context_executor.hpp"

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/strand.hpp>

#include <utility>

namespace foundation {
namespace {

using CountingContextExecutor = decltype(boost::asio::require(std::declval<PlainContextExecutor>(),
                                                              boost::asio::execution::outstanding_work.tracked));

}  // namespace

std::optional<PlainContextExecutor> plainContextExecutorOf(const boost::asio::any_io_executor& executor) {
  if (const auto* plain = executor.target<PlainContextExecutor>()) return *plain;
  if (const auto* counting = executor.target<CountingContextExecutor>()) {
    return boost::asio::require(*counting, boost::asio::execution::outstanding_work.untracked);
  }
  if (const auto* strand = executor.target<boost::asio::strand<boost::asio::any_io_executor>>()) {
    return plainContextExecutorOf(strand->get_inner_executor());
  }
  if (const auto* strand = executor.target<boost::asio::strand<PlainContextExecutor>>()) {
    return strand->get_inner_executor();
  }
  if (const auto* strand = executor.target<boost::asio::strand<CountingContextExecutor>>()) {
    return boost::asio::require(strand->get_inner_executor(), boost::asio::execution::outstanding_work.untracked);
  }
  return std::nullopt;
}

}  // namespace foundation
