#pragma once
// Runs an action when the scope ends, also when a cancelled coroutine unwinds through it, so that a
// progress flag or a pending key is never left set.
#include <utility>

namespace wayfern {

template <class Action>
class ScopeEnd {
 public:
  explicit ScopeEnd(Action action) : action_(std::move(action)) {}
  ~ScopeEnd() { action_(); }
  ScopeEnd(const ScopeEnd&) = delete;
  ScopeEnd& operator=(const ScopeEnd&) = delete;

 private:
  Action action_;
};

}  // namespace wayfern
