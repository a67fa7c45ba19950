// A spawned body that cancels its own task on its way out and ends before another wait: Asio's spawn
// would throw out of the executor's run at its last await; wrapped, the task ends and says how.
#include "foundation/concurrency/spawned_body_end.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace foundation {
namespace {

using boost::asio::awaitable;

awaitable<void> endsItsOwnTask(boost::asio::cancellation_signal& own) {
  own.emit(boost::asio::cancellation_type::terminal);
  co_return;
}

awaitable<int> endsItsOwnTaskGiving(boost::asio::cancellation_signal& own, int value) {
  own.emit(boost::asio::cancellation_type::terminal);
  co_return value;
}

awaitable<void> endsItsOwnTaskThrowing(boost::asio::cancellation_signal& own) {
  own.emit(boost::asio::cancellation_type::terminal);
  throw std::runtime_error("the body's own failure");
  co_return;
}

std::string escapedText(const std::exception_ptr& failure) {
  if (!failure) return "";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  }
}

TEST(SpawnedBodyEnd, ABodyThatCancelsItsOwnTaskOnItsWayOutEndsItAndSaysHow) {
  struct Ended {
    bool called = false;
    std::string failure;
    std::optional<int> value;
  };
  struct Case {
    std::string name;
    void (*spawn)(boost::asio::io_context&, boost::asio::cancellation_signal&, Ended&);
    Ended expected;
  };
  const Case cases[] = {
      {"no value",
       [](auto& io, auto& own, auto& ended) {
         boost::asio::co_spawn(io, endingWithoutCancellationCheck(endsItsOwnTask(own)),
                               boost::asio::bind_cancellation_slot(own.slot(), [&ended](std::exception_ptr failure) {
                                 ended = {true, escapedText(failure), std::nullopt};
                               }));
       },
       {true, "", std::nullopt}},
      {"a value",
       [](auto& io, auto& own, auto& ended) {
         boost::asio::co_spawn(io, endingWithoutCancellationCheck(endsItsOwnTaskGiving(own, 7)),
                               boost::asio::bind_cancellation_slot(
                                   own.slot(), [&ended](std::exception_ptr failure, int value) {
                                     ended = {true, escapedText(failure), value};
                                   }));
       },
       {true, "", 7}},
      {"its own failure",
       [](auto& io, auto& own, auto& ended) {
         boost::asio::co_spawn(io, endingWithoutCancellationCheck(endsItsOwnTaskThrowing(own)),
                               boost::asio::bind_cancellation_slot(own.slot(), [&ended](std::exception_ptr failure) {
                                 ended = {true, escapedText(failure), std::nullopt};
                               }));
       },
       {true, "the body's own failure", std::nullopt}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    boost::asio::io_context io;
    boost::asio::cancellation_signal own;
    Ended ended;
    testCase.spawn(io, own, ended);
    EXPECT_NO_THROW(io.run());
    EXPECT_EQ(ended.called, testCase.expected.called);
    EXPECT_EQ(ended.failure, testCase.expected.failure);
    EXPECT_EQ(ended.value, testCase.expected.value);
  }
}

}  // namespace
}  // namespace foundation
