#pragma once
// Connects the guide view's close button, made before the presentation it ends, to that presentation:
// the handler is set once, right after the relay is made, and a relay without one does nothing.
// Main thread only.
#include <functional>
#include <utility>

namespace wayfern {

class PermissionGuideDismissalRelay {
 public:
  void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }
  void relay() const {
    if (handler_) handler_();
  }

 private:
  std::function<void()> handler_;
};

}  // namespace wayfern
