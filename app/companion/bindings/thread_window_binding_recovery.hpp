#pragma once
// Which binding a window instance belongs to, and what recording it takes. Within one run the answer is
// the active binding that already holds the instance; after a relaunch (a new capture scope) it is the
// best active binding whose stored descriptor names the same application and title digest and that holds
// no other window of the current scope. Bindings of every thread take part, retired ones never.
#include <optional>
#include <span>
#include <variant>

#include "app/companion/model/binding/thread_window_binding_change_commands.hpp"
#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"

namespace wayfern {

// True when one of the binding's current-window items is of the instance's capture scope but names
// another window (another window number or process): the binding is attached elsewhere in this run.
bool hasOtherWindowInCaptureScope(const ThreadWindowBindingSnapshot& binding,
                                  const ThreadWindowInstanceEvidence& instance);

struct ThreadWindowInstanceRecovery {
  // No binding belongs to the window.
  struct None {};
  // The holder records the instance exactly already: nothing to write.
  struct Unchanged {
    const ThreadWindowBindingSnapshot* binding;
  };
  std::variant<None, Unchanged, ReviseThreadWindowBindingCommand> plan;
};

// `now` is the commit time unless the chosen binding was updated later than that.
ThreadWindowInstanceRecovery planWindowInstanceRecovery(
    std::span<const ThreadWindowBindingSnapshot> bindings, const ThreadWindowInstanceEvidence& instance,
    const std::optional<ThreadWindowRecoveryDescriptor>& descriptor, ThreadWindowBindingTime now);

}  // namespace wayfern
