#pragma once
// MacOSComputerActionWindowInventoryExecutor: the windows an action could have affected (every window
// of the target process, and the managed windows of the others), without titles so that it can be
// sampled several times a second; and later the title and application of the few windows reported.
// The window lists block, so they are read on the blocking pool. Stateless.
#include <cstdint>
#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/observation/inventory/action_window_lists.hpp"
#include "app/computer_use/request_model/computer_action_evidence.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

using ComputerActionWindowInventoryResult = std::expected<ComputerActionWindowInventory, ComputerActionWindowInventoryFailure>;
using ComputerActionWindowMetadataResult =
    std::expected<std::vector<ComputerActionWindowMetadata>, ComputerActionWindowInventoryFailure>;

class ComputerActionWindowInventoryExecuting {
 public:
  virtual ~ComputerActionWindowInventoryExecuting() = default;
  virtual boost::asio::awaitable<ComputerActionWindowInventoryResult> inventory(std::int32_t processID) = 0;
  // Identities without a current window are missing from the answer.
  virtual boost::asio::awaitable<ComputerActionWindowMetadataResult> metadata(std::vector<WindowIdentity> identities) = 0;
};

class MacOSComputerActionWindowInventoryExecutor final : public ComputerActionWindowInventoryExecuting {
 public:
  MacOSComputerActionWindowInventoryExecutor(ComputerActionWindowLists& lists, foundation::BlockingExecutor& blocking)
      : lists_(lists), blocking_(blocking) {}

  boost::asio::awaitable<ComputerActionWindowInventoryResult> inventory(std::int32_t processID) override;
  boost::asio::awaitable<ComputerActionWindowMetadataResult> metadata(std::vector<WindowIdentity> identities) override;

  // The filtering, over lists already read.
  static ComputerActionWindowInventory select(const std::vector<MacOSComputerWindowRecord>& records,
                                              const std::unordered_set<std::uint32_t>& managed, std::int32_t processID);

 private:
  ComputerActionWindowLists& lists_;
  foundation::BlockingExecutor& blocking_;
};

}  // namespace wayfern
