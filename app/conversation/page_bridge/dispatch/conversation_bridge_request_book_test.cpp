#include "app/conversation/page_bridge/dispatch/conversation_bridge_request_book.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace wayfern {
namespace {

using namespace std::chrono_literals;

// A command that waits until it is cancelled, and says whether it was.
boost::asio::awaitable<void> waitUntilCancelled(std::shared_ptr<bool> cancelled) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 1h);
  try {
    co_await timer.async_wait(boost::asio::use_awaitable);
  } catch (const boost::system::system_error&) {
    *cancelled = true;
  }
}

TEST(ConversationBridgeRequestBook, ARunningCommandIsCancelledAndForgottenWhoeverMayCancelIt) {
  boost::asio::io_context io;
  ConversationBridgeRequestBook book;
  const auto firstCancelled = std::make_shared<bool>(false);
  const auto secondCancelled = std::make_shared<bool>(false);
  book.addRunning("r1", foundation::OwnedTask<void>(io.get_executor(), waitUntilCancelled(firstCancelled)), false);
  book.addRunning("r2", foundation::OwnedTask<void>(io.get_executor(), waitUntilCancelled(secondCancelled)), true);
  io.run_for(20ms);
  EXPECT_EQ(book.runningRequestIDs(), (std::vector<std::string>{"r1", "r2"}));

  book.cancelRunning("r1");  // not cancellable by the page, yet ended
  book.cancelRunning("unknown");
  for (int turn = 0; turn < 1'000 && !*firstCancelled; ++turn) io.run_for(1ms);
  EXPECT_TRUE(*firstCancelled);
  EXPECT_FALSE(*secondCancelled);
  EXPECT_EQ(book.runningRequestIDs(), (std::vector<std::string>{"r2"}));
  EXPECT_FALSE(book.isRunning("r1"));
  book.clear();
  for (int turn = 0; turn < 1'000 && !*secondCancelled; ++turn) io.run_for(1ms);
}

}  // namespace
}  // namespace wayfern
