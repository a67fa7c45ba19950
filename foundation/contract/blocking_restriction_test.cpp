#include "foundation/contract/blocking_restriction.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <type_traits>

namespace foundation {

// The tests' own way to an allowance, which only its listed owners may hold.
struct BlockingRestrictionTestAccess {
  static ScopedAllowBlocking allow() { return ScopedAllowBlocking(); }
};

namespace {

static_assert(!std::is_default_constructible_v<ScopedAllowBlocking>,
              "only the owners that must block may allow it");

#ifndef NDEBUG

// Runs `call` as a handler of `executor` and returns once it has run.
template <typename Executor, typename Call>
void runAsHandlerOf(boost::asio::io_context& io, const Executor& executor, Call call) {
  boost::asio::post(executor, call);
  io.restart();
  io.run();
}

TEST(BlockingRestrictionDeathTest, AMarkedThreadForbidsBlockingUntilTheMarkEnds) {
  assertBlockingAllowed("a read");
  EXPECT_DEATH(
      {
        ScopedDisallowBlocking mark("the GTK main thread");
        assertBlockingAllowed("readRegularFile", "settings.json");
      },
      "contract violation: readRegularFile of settings.json blocked on the GTK main thread \\(.*blocking_restriction_test"
      ".*\\); run it on the blocking executor");
  {
    ScopedDisallowBlocking mark("the GTK main thread");
    const auto allowed = BlockingRestrictionTestAccess::allow();
    assertBlockingAllowed("a wait the test itself makes");
  }
  assertBlockingAllowed("a read after the mark");
}

TEST(BlockingRestrictionDeathTest, AStrandForbidsBlockingAndAPlainHandlerDoesNot) {
  boost::asio::io_context io;
  runAsHandlerOf(io, io.get_executor(), [] { assertBlockingAllowed("a read"); });
  auto strand = boost::asio::make_strand(io.get_executor());
  EXPECT_DEATH(runAsHandlerOf(io, strand, [] { assertBlockingAllowed("fsync"); }),
               "fsync blocked on an actor's strand");
  runAsHandlerOf(io, strand, [] {
    const auto allowed = BlockingRestrictionTestAccess::allow();
    assertBlockingAllowed("fsync");
  });
}

#endif

}  // namespace
}  // namespace foundation
