#include "app/shell/model/model_task.hpp"

#include "foundation/concurrency/escaped_exception_reporter.hpp"

namespace wayfern {

namespace {

boost::asio::awaitable<void> runToEnd(boost::asio::awaitable<void> body,
                                      std::shared_ptr<foundation::SharedOutcome<bool>> ended) {
  try {
    co_await std::move(body);
  } catch (...) {
    // A cancelled or failed body has ended all the same; a failure is reported, not rethrown.
    foundation::reportEscapedException("application model task", std::current_exception());
  }
  ended->resolve(true);
}

}  // namespace

std::shared_ptr<ModelTask> ModelTask::start(const boost::asio::any_io_executor& executor,
                                            boost::asio::awaitable<void> body) {
  std::shared_ptr<ModelTask> task(new ModelTask());
  task->task_.emplace(executor, runToEnd(std::move(body), task->ended_));
  return task;
}

boost::asio::awaitable<void> ModelTask::ended() const {
  auto ended = ended_;
  co_await ended->wait();
}

}  // namespace wayfern
