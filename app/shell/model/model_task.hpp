#pragma once
// A task of the application model that any number of others may wait for: the start task is awaited
// by the automatic restart, the ownership wait, the stop and the user's restart alike. Cancelling it
// ends its body at the next cancellable await; `ended()` resumes once the body is over, however it ended.
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/shared_outcome.hpp"

namespace wayfern {

class ModelTask {
 public:
  static std::shared_ptr<ModelTask> start(const boost::asio::any_io_executor& executor,
                                          boost::asio::awaitable<void> body);

  void cancel() { task_->cancel(); }
  bool finished() const { return ended_->resolved(); }
  // Cancelling the waiter ends only its wait.
  boost::asio::awaitable<void> ended() const;

 private:
  ModelTask() = default;
  std::shared_ptr<foundation::SharedOutcome<bool>> ended_ = std::make_shared<foundation::SharedOutcome<bool>>();
  std::optional<foundation::OwnedTask<void>> task_;
};

}  // namespace wayfern
