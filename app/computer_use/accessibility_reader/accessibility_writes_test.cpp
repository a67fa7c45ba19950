#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

// A main context of the test's own: a thread that runs posted work in order.
class MainThread {
 public:
  MainThread() : thread_([this](std::stop_token stop) { run(stop); }) {}
  ~MainThread() {
    {
      // Under the lock: the thread either sees the request when it checks, or is waiting for the wake.
      std::scoped_lock guard(mutex_);
      thread_.request_stop();
    }
    wake_.notify_all();
  }
  platform::MainContextPost post() {
    return [this](std::function<void()> work) {
      std::scoped_lock guard(mutex_);
      queue_.push_back(std::move(work));
      wake_.notify_all();
    };
  }
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void run(std::stop_token stop) {
    std::unique_lock guard(mutex_);
    while (true) {
      wake_.wait(guard, [&] { return stop.stop_requested() || !queue_.empty(); });
      if (stop.stop_requested()) return;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      guard.unlock();
      work();
      guard.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::jthread thread_;
};

class AccessibilityWritesTest : public ReaderFixture {
 protected:
  static constexpr std::int32_t kOwn = 1001;
  AccessibilityWritesTest() { accessibility.addApplication(kOwn); }
  AccessibilityOwnProcess own() { return {kOwn, [this] { return mainThread.isCurrent(); }, mainThread.post(), 2s}; }
  // Where the last action ran.
  std::thread::id ranOn;
  MainThread mainThread;
};

TEST_F(AccessibilityWritesTest, OwnElementsAreActedOnOnTheMainContextOthersOnTheCallingThread) {
  const auto ours = accessibility.addElement(kOwn, "AXButton");
  const auto theirs = element("AXButton");
  for (const auto& target : {ours, theirs}) {
    accessibility.setActions(target, {"AXPress"});
    accessibility.setActionEffect(target, "AXPress", [this]() -> platform::AccessibilityResult<void> {
      ranOn = std::this_thread::get_id();
      return std::unexpected(Error::cannotComplete);
    });
  }
  EXPECT_EQ(performAccessibilityAction(accessibility, ours, "AXPress", own()), -25204) << "the main call's code";
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(performAccessibilityAction(accessibility, theirs, "AXPress", own()), -25204);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(AccessibilityWritesTest, OnTheMainContextAnOwnElementIsWrittenDirectly) {
  const auto ours = accessibility.addElement(kOwn, "AXTextField");
  accessibility.setAttribute(ours, "AXValue", Value::string(""), true);
  std::promise<std::int32_t> written;
  mainThread.post()([&] { written.set_value(writeAccessibilityAttribute(accessibility, ours, "AXValue", Value::string("x"), own())); });
  auto answer = written.get_future();
  ASSERT_EQ(answer.wait_for(kWaitLimit), std::future_status::ready) << "no hop queued behind itself";
  EXPECT_EQ(answer.get(), 0);
  EXPECT_EQ(accessibility.copyAttributeValue(ours, "AXValue"), Value::string("x"));
}

TEST_F(AccessibilityWritesTest, AnElementWithoutProcessIdAnswersThatReadsCodeAndWritesNothing) {
  const auto gone = element("AXTextField");
  accessibility.setAttribute(gone, "AXValue", Value::string(""), true);
  accessibility.failNextCalls(Call::getPid, Error::invalidUIElement);
  EXPECT_EQ(writeAccessibilityAttribute(accessibility, gone, "AXValue", Value::string("x"), own()), -25202);
  EXPECT_EQ(accessibility.callCount(Call::setAttributeValue), 0u);
}

}  // namespace
}  // namespace wayfern
