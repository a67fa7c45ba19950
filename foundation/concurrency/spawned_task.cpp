#include "foundation/concurrency/spawned_task.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>

#include "foundation/concurrency/escaped_exception_reporter.hpp"

namespace foundation::detail {

void spawnReportingTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body,
                        SpawnedTaskName name, boost::asio::cancellation_slot cancellation) {
  boost::asio::co_spawn(executor, std::move(body),
                        boost::asio::bind_cancellation_slot(cancellation, [name](std::exception_ptr error) {
                          reportEscapedException(name.text(), error);
                        }));
}

void spawnReportingTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body,
                        SpawnedTaskName name, std::shared_ptr<boost::asio::cancellation_signal> cancellation) {
  const auto slot = cancellation->slot();
  boost::asio::co_spawn(executor, std::move(body),
                        boost::asio::bind_cancellation_slot(
                            slot, [name, kept = std::move(cancellation)](std::exception_ptr error) {
                              reportEscapedException(name.text(), error);
                            }));
}

}  // namespace foundation::detail
