#pragma once
// The accessibility executors the native service reads through: the read of particular elements of a
// window, the inspect of a window's visible tree (whole, or under one element), and the resolution of
// element references. Both block their
// implementations on the target, so implementations run them off the caller's context.
#include <cstdint>
#include <expected>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_read_alias_arguments.hpp"
#include "app/computer_use/request_model/computer_inspect_failure.hpp"
#include "app/computer_use/request_model/computer_inspect_result.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_request.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_result.hpp"

namespace wayfern {

class ComputerReadAccessibilityExecuting {
 public:
  virtual ~ComputerReadAccessibilityExecuting() = default;
  virtual boost::asio::awaitable<std::expected<ComputerReadAccessibilityResult, ComputerInspectFailure>> read(
      ComputerReadAccessibilityRequest request) = 0;
};

class ComputerInspectExecuting {
 public:
  virtual ~ComputerInspectExecuting() = default;
  // The inspect result of the window's visible tree, under `rootElementID` when given.
  virtual boost::asio::awaitable<std::expected<ComputerInspectResult, ComputerInspectFailure>> inspect(
      std::uint32_t windowID, std::optional<ComputerAccessibilityElementID> rootElementID) = 0;
};

// Finds the elements that a read's aliases stand for now, on the resolver's own context: the element
// reads it takes block.
class ComputerElementReferenceResolving {
 public:
  virtual ~ComputerElementReferenceResolving() = default;
  // The arguments with every alias replaced (ComputerReadAliasArguments::resolveRead over `store`).
  virtual boost::asio::awaitable<std::expected<ComputerResolvedReadAliasArguments, ComputerElementIDAliasFailure>> resolveRead(
      const ComputerElementIDAliasStore& store, foundation::Json arguments, ComputerToolCallScope scope) = 0;
  // A scan-scroll's region and start element aliases replaced (ComputerReadAliasArguments::resolveScanScroll).
  virtual boost::asio::awaitable<std::expected<foundation::Json, ComputerElementIDAliasFailure>> resolveScanScroll(
      const ComputerElementIDAliasStore& store, foundation::Json arguments, ComputerToolCallScope scope) = 0;
  // The element a stored descriptor denotes now; `requireUnchangedState`: its state revision must be the
  // stored one. `reference` (the alias) is only copied into failures.
  virtual boost::asio::awaitable<std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>> resolve(
      ComputerElementReferenceDescriptor descriptor, std::string reference, bool requireUnchangedState) = 0;
};

// What accessibility enablement switched on in targets, written back: at shutdown.
class ComputerAXEnablementRestoring {
 public:
  virtual ~ComputerAXEnablementRestoring() = default;
  virtual boost::asio::awaitable<void> restoreAll() = 0;
};

}  // namespace wayfern
