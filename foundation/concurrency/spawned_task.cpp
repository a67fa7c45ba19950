#include "foundation/concurrency/spawned_task.hpp"

#include <boost/asio/cancellation_type.hpp>

#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace foundation::detail {

namespace {

// The task runs under a control of its own, which the caller's slot cancels: a cancellation before the
// body begins waits for it, and the body's end no longer checks for one (owned_task.cpp), so Asio's spawn
// never finds the task cancelled where its own awaits would throw out of the executor's run.
void spawnControlledTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body,
                         SpawnedTaskName name, boost::asio::cancellation_slot cancellation,
                         std::shared_ptr<boost::asio::cancellation_signal> kept) {
  auto control = std::make_shared<OwnedTaskControl>(executor);
  if (cancellation.is_connected()) {
    cancellation.assign([control](boost::asio::cancellation_type) { cancelOwned(control); });
  }
  spawnOwned(*control, std::move(body), [control, name, kept = std::move(kept)](std::exception_ptr error) {
    control->finished = true;
    reportEscapedException(name.text(), error);
  });
}

}  // namespace

void spawnReportingTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body,
                        SpawnedTaskName name, boost::asio::cancellation_slot cancellation) {
  spawnControlledTask(executor, std::move(body), name, cancellation, nullptr);
}

void spawnReportingTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body,
                        SpawnedTaskName name, std::shared_ptr<boost::asio::cancellation_signal> cancellation) {
  const auto slot = cancellation->slot();
  spawnControlledTask(executor, std::move(body), name, slot, std::move(cancellation));
}

}  // namespace foundation::detail
