#pragma once
// The three inventory executors as the native service sees them: the running applications, the windows
// a program may target, and the windows related to one window. Each answers its list or its typed
// failure; the desktop's executors implement them.
#include <cstdint>
#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/request_model/computer_listing_arguments.hpp"
#include "app/computer_use/request_model/computer_listing_records.hpp"

namespace wayfern {

// At most 256 applications; `truncated` when more were found (the first 256 remain).
struct ComputerListApplicationsExecution {
  std::vector<ComputerRunningApplication> applications;
  bool truncated = false;
  friend bool operator==(const ComputerListApplicationsExecution&, const ComputerListApplicationsExecution&) = default;
};

// At most 256 windows in the executor's own order; `truncated` as above.
struct ComputerListWindowsExecution {
  std::vector<ComputerListedWindow> windows;
  bool truncated = false;
  friend bool operator==(const ComputerListWindowsExecution&, const ComputerListWindowsExecution&) = default;
};

// The windows related to the requested one, then the candidates whose relation is not proven.
struct ComputerListRelatedWindowsExecution {
  std::vector<ComputerRelatedWindow> related;
  std::vector<ComputerRelatedWindow> candidates;
  friend bool operator==(const ComputerListRelatedWindowsExecution&, const ComputerListRelatedWindowsExecution&) = default;
};

class ComputerListApplicationsExecuting {
 public:
  virtual ~ComputerListApplicationsExecuting() = default;
  virtual boost::asio::awaitable<std::expected<ComputerListApplicationsExecution, ComputerListApplicationsFailure>> list() = 0;
};

class ComputerListWindowsExecuting {
 public:
  virtual ~ComputerListWindowsExecuting() = default;
  virtual boost::asio::awaitable<std::expected<ComputerListWindowsExecution, ComputerListWindowsFailure>> list(
      ComputerListWindowsArguments request) = 0;
};

class ComputerListRelatedWindowsExecuting {
 public:
  virtual ~ComputerListRelatedWindowsExecuting() = default;
  virtual boost::asio::awaitable<std::expected<ComputerListRelatedWindowsExecution, ComputerListRelatedWindowsFailure>> list(
      std::uint32_t windowID) = 0;
};

}  // namespace wayfern
