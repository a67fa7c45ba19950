#pragma once
// How the companion layer reaches the thread-window bindings: the activation creates, retires and
// recovers them, the conversation switch transfers them. Every operation fails with one
// ThreadWindowBindingStoreFailure and then has changed nothing.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <vector>

#include "app/companion/model/binding/thread_window_binding_change_commands.hpp"
#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"

namespace wayfern {

template <class T>
using ThreadWindowBindingStoreResult = std::expected<T, ThreadWindowBindingStoreFailure>;

class ThreadWindowBindingStoring {
 public:
  virtual ~ThreadWindowBindingStoring() = default;

  // The thread's bindings, active and retired, in stored order.
  virtual boost::asio::awaitable<ThreadWindowBindingStoreResult<std::vector<ThreadWindowBindingSnapshot>>>
  bindingsForThread(ThreadID threadID) = 0;
  virtual boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot>> createBinding(
      CreateThreadWindowBindingCommand command) = 0;
  virtual boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot>> reviseBinding(
      ReviseThreadWindowBindingCommand command) = 0;
  virtual boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot>> retireBinding(
      RetireThreadWindowBindingCommand command) = 0;
  // Retires the window's incumbent binding and creates its replacement together.
  virtual boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingTransferResult>> transferBinding(
      TransferThreadWindowBindingCommand command) = 0;
  // The binding now attached to the window instance; nothing when the window has none.
  virtual boost::asio::awaitable<ThreadWindowBindingStoreResult<std::optional<ThreadWindowBindingSnapshot>>>
  reviseWindowInstanceEvidence(ThreadWindowInstanceEvidence instance,
                               std::optional<ThreadWindowRecoveryDescriptor> descriptor) = 0;
};

}  // namespace wayfern
