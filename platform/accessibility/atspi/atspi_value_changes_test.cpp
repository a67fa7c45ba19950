#include "platform/accessibility/atspi/atspi_value_changes.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

// A scroll's wait ends when the application announces a change, not at its deadline; with nothing
// announced it ends at the deadline, false.
TEST(AtspiValueChanges, AWaitEndsWithTheNextAnnouncedChangeOrItsDeadline) {
  AtspiValueChanges changes;
  const auto seen = changes.count();
  std::thread announcer([&] {
    std::this_thread::sleep_for(20ms);
    changes.announce();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(changes.waitPast(seen, started + 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  announcer.join();
  EXPECT_TRUE(changes.waitPast(seen, std::chrono::steady_clock::now())) << "a change announced before the wait counts";

  const auto quiet = std::chrono::steady_clock::now();
  EXPECT_FALSE(changes.waitPast(changes.count(), quiet + 30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - quiet, 30ms);
}

#ifndef NDEBUG
TEST(AtspiValueChangesDeathTest, AWaitOnAnActorsStrandIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        AtspiValueChanges changes;
        boost::asio::io_context io;
        boost::asio::post(boost::asio::make_strand(io.get_executor()),
                          [&] { (void)changes.waitPast(changes.count(), std::chrono::steady_clock::now() + 10ms); });
        io.run();
      },
      "a condition wait blocked on an actor's strand");
}
#endif

}  // namespace
}  // namespace platform
