#pragma once
// TaskError: how a task ended without its value. Inside coroutines, cancellation travels as the Asio
// exception (`system_error` with `operation_aborted`); where a task's end is handed back to its owner
// it becomes this value instead, so no exception leaves the task. A task whose failures matter to its
// caller returns them as `std::expected` itself; `failed` is for the unexpected ones.
#include <exception>
#include <expected>
#include <string>

namespace foundation {

enum class TaskErrorKind {
  cancelled,  // the task stopped because it was cancelled
  failed,     // the task threw
};

struct TaskError {
  TaskErrorKind kind = TaskErrorKind::cancelled;
  std::string message;  // what the exception said; empty for a cancellation

  friend bool operator==(const TaskError&, const TaskError&) = default;
};

template <typename T>
using TaskResult = std::expected<T, TaskError>;

// True for the exception a cancelled Asio operation throws.
bool isCancellation(const std::exception_ptr& error) noexcept;
// `error` must not be null.
TaskError taskErrorFrom(const std::exception_ptr& error);

}  // namespace foundation
