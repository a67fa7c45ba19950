#pragma once
// For scenario tests over the simulated accessibility client: lanes that keep their work until the test
// runs it, so a test decides exactly when a read ends (and what arrives while it runs). Every lane made
// is kept, in the order made.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern::testing {

class HeldAccessibilityCallLane final : public AccessibilityCallLane {
 public:
  boost::asio::awaitable<void> run(std::function<void()> work) override {
    auto done = std::make_shared<foundation::OneShot<bool>>();
    held_.push_back({std::move(work), done});
    co_await done->wait();
  }
  void post(std::function<void()> work) override { held_.push_back({std::move(work), nullptr}); }

  std::size_t heldCount() const { return held_.size(); }
  // Runs what is held now, oldest first; its waiters resume on their executors. False when none was.
  bool runHeld() {
    auto now = std::move(held_);
    held_.clear();
    for (auto& work : now) {
      work.work();
      if (work.done) work.done->resume(true);
    }
    return !now.empty();
  }

 private:
  struct HeldWork {
    std::function<void()> work;
    std::shared_ptr<foundation::OneShot<bool>> done;
  };
  std::deque<HeldWork> held_;
};

class HeldAccessibilityCallLanes {
 public:
  AccessibilityCallLanes factory() {
    return [this] {
      lanes_.push_back(std::make_shared<HeldAccessibilityCallLane>());
      return lanes_.back();
    };
  }
  const std::vector<std::shared_ptr<HeldAccessibilityCallLane>>& lanes() const { return lanes_; }

 private:
  std::vector<std::shared_ptr<HeldAccessibilityCallLane>> lanes_;
};

}  // namespace wayfern::testing
