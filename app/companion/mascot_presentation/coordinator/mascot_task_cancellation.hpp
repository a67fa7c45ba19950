#pragma once
// How a cancelled wait ends inside the coordinator's tasks: Asio's cancellation error.
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace wayfern {

inline bool isTaskCancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

}  // namespace wayfern
