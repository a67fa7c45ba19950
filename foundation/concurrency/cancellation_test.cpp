#include "foundation/concurrency/cancellation.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>

namespace foundation {
namespace {

TEST(Cancellation, AnyKindThatPassesTheFilterCounts) {
  using Type = boost::asio::cancellation_type;
  const struct {
    Type emitted;
    bool totalFilter;  // the state lets every kind through; otherwise only terminal cancellation
    bool cancelled;
  } cases[] = {
      {Type::none, true, false},      {Type::terminal, true, true},  {Type::partial, true, true},
      {Type::total, true, true},      {Type::terminal, false, true}, {Type::partial, false, false},
      {Type::total, false, false},
  };
  for (const auto& c : cases) {
    boost::asio::cancellation_signal signal;
    const boost::asio::cancellation_state state =
        c.totalFilter ? boost::asio::cancellation_state(signal.slot(), boost::asio::enable_total_cancellation())
                      : boost::asio::cancellation_state(signal.slot());
    EXPECT_FALSE(isCancelled(state));
    if (c.emitted != Type::none) signal.emit(c.emitted);
    EXPECT_EQ(isCancelled(state), c.cancelled) << static_cast<int>(c.emitted) << " " << c.totalFilter;
  }
}

}  // namespace
}  // namespace foundation
