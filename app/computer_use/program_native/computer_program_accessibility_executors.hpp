#pragma once
// The desktop's accessibility executors behind the native service's interfaces: each blocking read runs
// on the blocking executor, never on the caller's strand.
#include <boost/asio/awaitable.hpp>

#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"
#include "app/computer_use/accessibility_read/read_accessibility_executor.hpp"
#include "app/computer_use/element_resolution/element_reference_resolver.hpp"
#include "app/computer_use/inspect/inspect_executor.hpp"
#include "app/computer_use/native_service/computer_accessibility_executing.hpp"
#include "app/computer_use/native_service/computer_accessibility_reading_executing.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class BlockingComputerReadAccessibilityExecutor final : public ComputerReadAccessibilityExecuting {
 public:
  BlockingComputerReadAccessibilityExecutor(const MacOSComputerReadAccessibilityExecutor& executor,
                                            foundation::BlockingExecutor& blocking)
      : executor_(executor), blocking_(blocking) {}

  boost::asio::awaitable<std::expected<ComputerReadAccessibilityResult, ComputerInspectFailure>> read(
      ComputerReadAccessibilityRequest request) override;

 private:
  const MacOSComputerReadAccessibilityExecutor& executor_;
  foundation::BlockingExecutor& blocking_;
};

// Inspect of the window's owner as the window server names it now.
class BlockingComputerInspectExecutor final : public ComputerInspectExecuting {
 public:
  struct Parts {
    const MacOSComputerInspectExecutor& inspect;
    platform::AccessibilityClient& client;
    platform::WindowListQueries& windows;
    const foundation::Clock& clock;
    foundation::BlockingExecutor& blocking;
  };

  explicit BlockingComputerInspectExecutor(Parts parts) : parts_(parts) {}

  boost::asio::awaitable<std::expected<ComputerInspectResult, ComputerInspectFailure>> inspect(
      std::uint32_t windowID, std::optional<ComputerAccessibilityElementID> rootElementID) override;

 private:
  Parts parts_;
};

// Aliases resolved without requiring an unchanged state, as reads do.
class BlockingComputerElementReferenceResolver final : public ComputerElementReferenceResolving {
 public:
  BlockingComputerElementReferenceResolver(const MacOSComputerElementReferenceResolver& resolver,
                                           foundation::BlockingExecutor& blocking)
      : resolver_(resolver), blocking_(blocking) {}

  boost::asio::awaitable<std::expected<ComputerResolvedReadAliasArguments, ComputerElementIDAliasFailure>> resolveRead(
      const ComputerElementIDAliasStore& store, foundation::Json arguments, ComputerToolCallScope scope) override;
  boost::asio::awaitable<std::expected<foundation::Json, ComputerElementIDAliasFailure>> resolveScanScroll(
      const ComputerElementIDAliasStore& store, foundation::Json arguments, ComputerToolCallScope scope) override;
  boost::asio::awaitable<std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>> resolve(
      ComputerElementReferenceDescriptor descriptor, std::string reference, bool requireUnchangedState) override;

 private:
  // Aliases resolved by this resolver, without requiring an unchanged state.
  ComputerReadAliasArguments aliasArguments(const ComputerElementIDAliasStore& store) const;

  const MacOSComputerElementReferenceResolver& resolver_;
  foundation::BlockingExecutor& blocking_;
};

// One action of a batch on the window's owner as the window server names it now.
class BlockingComputerAccessibilityExecutor final : public ComputerAccessibilityExecuting {
 public:
  BlockingComputerAccessibilityExecutor(const MacOSComputerAccessibilityExecutor& executor, platform::WindowListQueries& windows,
                                        foundation::BlockingExecutor& blocking)
      : executor_(executor), windows_(windows), blocking_(blocking) {}

  boost::asio::awaitable<std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure>> execute(
      ComputerAccessibilityAction action, std::int64_t actionIndex, std::int64_t actionsAccepted, std::uint32_t windowID,
      bool allowsActivationPreparation) override;

 private:
  const MacOSComputerAccessibilityExecutor& executor_;
  platform::WindowListQueries& windows_;
  foundation::BlockingExecutor& blocking_;
};

class BlockingComputerAXEnablementRestore final : public ComputerAXEnablementRestoring {
 public:
  BlockingComputerAXEnablementRestore(AccessibilityEnablement& enablement, foundation::BlockingExecutor& blocking)
      : enablement_(enablement), blocking_(blocking) {}

  boost::asio::awaitable<void> restoreAll() override;

 private:
  AccessibilityEnablement& enablement_;
  foundation::BlockingExecutor& blocking_;
};

}  // namespace wayfern
