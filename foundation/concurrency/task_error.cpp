#include "foundation/concurrency/task_error.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace foundation {

bool isCancellation(const std::exception_ptr& error) noexcept {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const boost::system::system_error& failure) {
    return failure.code() == boost::asio::error::operation_aborted;
  } catch (...) {
  }
  return false;
}

TaskError taskErrorFrom(const std::exception_ptr& error) {
  if (isCancellation(error)) return TaskError{TaskErrorKind::cancelled, {}};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return TaskError{TaskErrorKind::failed, failure.what()};
  } catch (...) {
    return TaskError{TaskErrorKind::failed, "the task threw something that is not a std::exception"};
  }
}

}  // namespace foundation
