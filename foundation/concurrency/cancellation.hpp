#pragma once
// Whether a coroutine's cancellation state has let a cancellation of any kind through its filter.
#include <boost/asio/cancellation_state.hpp>

namespace foundation {

inline bool isCancelled(const boost::asio::cancellation_state& state) {
  return state.cancelled() != boost::asio::cancellation_type::none;
}

}  // namespace foundation
