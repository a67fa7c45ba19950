#pragma once
// The home window's companion opening while this build has no companion window: the open button starts
// a new task in the conversation window, where a person can ask what the companion would be asked.
#include <functional>
#include <utility>

#include "app/companion/home_opening/home_companion_opening.hpp"

namespace wayfern {

class NewTaskCompanionOpening final : public HomeCompanionOpening {
 public:
  explicit NewTaskCompanionOpening(std::function<void()> startNewTask) : startNewTask_(std::move(startNewTask)) {}
  void openCompanion() override { startNewTask_(); }

 private:
  std::function<void()> startNewTask_;
};

}  // namespace wayfern
