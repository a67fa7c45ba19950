#include "app/computer_use/native_service/computer_scan_scroll_executing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/computer_use/request_model/computer_scan_scroll_reference_slots.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

ComputerElementReferenceDescriptor scanElement(const std::string& id) {
  return ComputerElementReferenceDescriptor{7, 100, *ComputerAccessibilityElementID::parse(id), "state",
                                            ComputerElementReferenceAnchor{"anchor", "AXGroup", {}, {}, {}}, std::nullopt};
}

std::string describedReference(const std::optional<ComputerElementReferenceDescriptor>& descriptor) {
  return descriptor ? std::string(descriptor->originalElementID.rawValue()) : "-";
}

// "<outer> <inner>" as the calling task sees the slots. Each call is made apart from its await: g++ 12
// destroys the temporaries of a co_await expression twice.
boost::asio::awaitable<std::string> readBothReferences() {
  const auto outer = co_await currentScanScrollReference(scanScrollOuterReferenceDescriptor);
  const auto inner = co_await currentScanScrollReference(scanScrollInnerReferenceDescriptor);
  co_return describedReference(outer) + " " + describedReference(inner);
}

// An executor on a strand of its own that waits as a scan would, then reports in the result's text what
// it read of both slots and what window it was asked for.
class SlotReadingScanExecutor final : public foundation::Actor, public ComputerScanScrollExecuting {
 public:
  SlotReadingScanExecutor(const boost::asio::any_io_executor& executor, foundation::Clock& clock)
      : Actor(executor), clock_(clock) {}

  boost::asio::awaitable<ComputerScanScrollOutcome> execute(foundation::Json arguments, ComputerToolCallScope) override {
    return onStrand([this, arguments = std::move(arguments)]() -> boost::asio::awaitable<ComputerScanScrollOutcome> {
      const auto* window = arguments.find("windowId");
      const auto pause = std::chrono::milliseconds(window && window->ifInteger() ? *window->ifInteger() : 1);
      co_await clock_.sleepFor(pause);
      ComputerScanScrollResult result;
      result.text = co_await readBothReferences();
      co_return result;
    });
  }

 private:
  foundation::Clock& clock_;
};

std::string scanText(const ComputerScanScrollOutcome& outcome) {
  const auto* result = std::get_if<ComputerScanScrollResult>(&outcome);
  return result ? result->text : "(no result)";
}

class ScanScrollReferencesTest : public ::testing::Test {
 protected:
  template <typename T>
  T finish(std::future<T>& answer) {
    for (int step = 0; step < 20 && answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++step) {
      io_.poll();
      clock_.advance(std::chrono::milliseconds(1));
    }
    io_.poll();
    if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ADD_FAILURE() << "the scan did not end";
      return T{};
    }
    return answer.get();
  }

  boost::asio::awaitable<ComputerScanScrollOutcome> scan(ComputerReadAliasArguments::ScanScrollStart references,
                                                         int window = 1) {
    return executeWithScanScrollReferences(executor_, foundation::Json(foundation::JsonObject{{"windowId", window}}),
                                           ComputerToolCallScope::debug(), std::move(references));
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepPolling_{io_.get_executor()};
  foundation::VirtualClock clock_;
  SlotReadingScanExecutor executor_{io_.get_executor(), clock_};
};

TEST_F(ScanScrollReferencesTest, TheExecutorReadsTheReferencesOfItsOwnCallOnly) {
  struct Case {
    const char* name;
    std::function<boost::asio::awaitable<std::string>()> call;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"region and start element",
       [&]() -> boost::asio::awaitable<std::string> {
         auto call = scan({scanElement("0/1"), scanElement("0/1/4")});
         const auto outcome = co_await std::move(call);
         co_return scanText(outcome);
       },
       "0/1 0/1/4"},
      {"no start element",
       [&]() -> boost::asio::awaitable<std::string> {
         auto call = scan({});
         const auto outcome = co_await std::move(call);
         co_return scanText(outcome);
       },
       "- -"},
      {"an enclosing binding does not show through a call that names no element",
       [&]() -> boost::asio::awaitable<std::string> {
         auto call = scanScrollOuterReferenceDescriptor.withValue(scanElement("0/9"), scan({}));
         const auto outcome = co_await std::move(call);
         co_return scanText(outcome);
       },
       "- -"},
      {"empty again once the call has ended",
       [&]() -> boost::asio::awaitable<std::string> {
         auto call = scan({scanElement("0/1"), scanElement("0/1/4")});
         co_await std::move(call);
         co_return co_await readBothReferences();
       },
       "- -"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto answer = foundation::testing::futureOfAwaitable(io_.get_executor(), testCase.call());
    EXPECT_EQ(finish(answer), testCase.expected);
  }
}

// Three scans of different programs overlap on the one executor (the longer window waits longer): each
// reads its own references.
TEST_F(ScanScrollReferencesTest, ConcurrentScansSeeTheirOwnReferences) {
  auto first = foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                      scan({scanElement("0/1"), scanElement("0/1/1")}, 3));
  auto second = foundation::testing::futureOfAwaitable(io_.get_executor(), scan({}, 1));
  auto third = foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                      scan({scanElement("0/3"), scanElement("0/3/3")}, 2));
  EXPECT_EQ(scanText(finish(first)), "0/1 0/1/1");
  EXPECT_EQ(scanText(finish(second)), "- -");
  EXPECT_EQ(scanText(finish(third)), "0/3 0/3/3");
}

}  // namespace
}  // namespace wayfern
