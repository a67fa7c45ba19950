#pragma once
// For scenario tests over the simulated accessibility client, which never blocks: lanes whose work runs
// on the test's io_context one hop after it was asked for, as a pool thread would run it later, so a
// test on a virtual clock sees every read happen at a known point of `io.poll()`. One io_context
// thread runs them all, so a lane's work never overlaps.
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"

namespace wayfern::testing {

class DeferredAccessibilityCallLane final : public AccessibilityCallLane {
 public:
  explicit DeferredAccessibilityCallLane(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}

  boost::asio::awaitable<void> run(std::function<void()> work) override {
    co_await boost::asio::post(executor_, boost::asio::use_awaitable);
    work();
  }
  void post(std::function<void()> work) override { boost::asio::post(executor_, std::move(work)); }

 private:
  boost::asio::any_io_executor executor_;
};

inline AccessibilityCallLanes deferredAccessibilityCallLanes(boost::asio::any_io_executor executor) {
  return [executor] { return std::make_shared<DeferredAccessibilityCallLane>(executor); };
}

}  // namespace wayfern::testing
