#pragma once
// The three inventory executors as the native service sees them: the running applications, the windows
// a program may target, and the windows related to one window. Each answers its list or its typed
// failure; the desktop's executors implement them. The service passes a bundle identifier already
// trimmed, and no process id.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/request_model/computer_listing_records.hpp"

namespace wayfern {

class ComputerListApplicationsExecuting {
 public:
  virtual ~ComputerListApplicationsExecuting() = default;
  virtual boost::asio::awaitable<std::expected<ComputerListApplicationsResult, ComputerListApplicationsFailure>> execute() = 0;
};

class ComputerListWindowsExecuting {
 public:
  virtual ~ComputerListWindowsExecuting() = default;
  virtual boost::asio::awaitable<std::expected<ComputerListWindowsResult, ComputerListWindowsFailure>> execute(
      std::optional<std::string> bundleIdentifier, std::optional<std::int32_t> processID, bool includeAuxiliary) = 0;
};

class ComputerListRelatedWindowsExecuting {
 public:
  virtual ~ComputerListRelatedWindowsExecuting() = default;
  virtual boost::asio::awaitable<std::expected<ComputerListRelatedWindowsResult, ComputerListRelatedWindowsFailure>> execute(
      std::uint32_t windowID) = 0;
};

}  // namespace wayfern
