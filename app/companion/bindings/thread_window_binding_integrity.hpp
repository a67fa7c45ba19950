#pragma once
// The invariants of the stored binding list, checked after every load and before every write, in four
// passes that each stop at the first violation: unique identifiers and valid records; related bindings
// that exist and belong to the same thread; no window instance held by two active bindings; no chain of
// parents or predecessors that comes back on itself.
#include <expected>
#include <span>

#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"

namespace wayfern {

std::expected<void, ThreadWindowBindingStoreIntegrityFailure> validateBindingIntegrity(
    std::span<const ThreadWindowBindingSnapshot> bindings);

// For a binding, or a command that would make one, with `id`, `threadID` and `relation`: the binding a
// `child` or `successor` relation names must be stored (retired is fine) and belong to `threadID`.
std::expected<void, ThreadWindowBindingStoreIntegrityFailure> checkRelatedBinding(
    std::span<const ThreadWindowBindingSnapshot> bindings, const ThreadWindowBindingID& id, const ThreadID& threadID,
    const ThreadWindowBindingRelation& relation);

}  // namespace wayfern
