#pragma once
// What each command makes of the stored list, without touching the file: the checks in the order the
// binding rules give them, then the changed copy with the snapshot it produced. The store writes the
// copy and keeps it only once the file has it.
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "app/companion/model/binding/thread_window_binding_change_commands.hpp"
#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"

namespace wayfern {

template <class Result>
struct ThreadWindowBindingListChange {
  std::vector<ThreadWindowBindingSnapshot> bindings;
  Result result;
};

template <class Result>
using ThreadWindowBindingListChangeResult =
    std::expected<ThreadWindowBindingListChange<Result>, ThreadWindowBindingStoreFailure>;

// After the command's own validation, which needs no stored binding and so runs before the load.
ThreadWindowBindingListChangeResult<ThreadWindowBindingSnapshot> listWithCreatedBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const CreateThreadWindowBindingCommand& command);
ThreadWindowBindingListChangeResult<ThreadWindowBindingSnapshot> listWithRevisedBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const ReviseThreadWindowBindingCommand& command);
ThreadWindowBindingListChangeResult<ThreadWindowBindingSnapshot> listWithRetiredBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const RetireThreadWindowBindingCommand& command);
ThreadWindowBindingListChangeResult<ThreadWindowBindingTransferResult> listWithTransferredBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const TransferThreadWindowBindingCommand& command);

// The transfer's checks once its incumbent is found active at the expected revision: the replacement's
// identifier is new, both commit times agree, incumbent and replacement both hold the transferred
// window, the replacement is a valid create, the commit time suits the incumbent, and the
// replacement's related binding is one of its thread.
std::expected<void, ThreadWindowBindingStoreFailure> validateTransfer(
    const TransferThreadWindowBindingCommand& command, const ThreadWindowBindingSnapshot& incumbent,
    std::span<const ThreadWindowBindingSnapshot> bindings);

}  // namespace wayfern
