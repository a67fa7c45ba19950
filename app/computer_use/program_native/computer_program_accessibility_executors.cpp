#include "app/computer_use/program_native/computer_program_accessibility_executors.hpp"

#include "app/computer_use/window_resolution/target_window_record.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<ComputerReadAccessibilityResult, ComputerInspectFailure>>
BlockingComputerReadAccessibilityExecutor::read(ComputerReadAccessibilityRequest request) {
  auto reading = blocking_.run([&executor = executor_, request = std::move(request)] { return executor.execute(request); });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<std::expected<ComputerInspectResult, ComputerInspectFailure>> BlockingComputerInspectExecutor::inspect(
    std::uint32_t windowID, std::optional<ComputerAccessibilityElementID> rootElementID) {
  auto reading = parts_.blocking.run([parts = parts_, windowID, root = std::move(rootElementID)]()
                                         -> std::expected<ComputerInspectResult, ComputerInspectFailure> {
    const auto target = readTargetWindow(parts.windows, windowID);
    if (!target) return std::unexpected(target.error());
    return parts.inspect.inspect({windowID, target->processID}, root, {parts.client, parts.clock, {}, std::nullopt});
  });
  co_return co_await std::move(reading);
}

ComputerReadAliasArguments BlockingComputerElementReferenceResolver::aliasArguments(const ComputerElementIDAliasStore& store) const {
  return ComputerReadAliasArguments(store, [&resolver = resolver_](const ComputerElementReferenceDescriptor& descriptor,
                                                                  std::string_view reference) {
    return resolver.resolve(descriptor, reference, false);
  });
}

boost::asio::awaitable<std::expected<ComputerResolvedReadAliasArguments, ComputerElementIDAliasFailure>>
BlockingComputerElementReferenceResolver::resolveRead(const ComputerElementIDAliasStore& store, foundation::Json arguments,
                                                      ComputerToolCallScope scope) {
  auto resolving = blocking_.run([aliases = aliasArguments(store), arguments = std::move(arguments), scope = std::move(scope)] {
    return aliases.resolveRead(arguments, scope);
  });
  co_return co_await std::move(resolving);
}

boost::asio::awaitable<std::expected<foundation::Json, ComputerElementIDAliasFailure>>
BlockingComputerElementReferenceResolver::resolveScanScroll(const ComputerElementIDAliasStore& store, foundation::Json arguments,
                                                            ComputerToolCallScope scope) {
  auto resolving = blocking_.run([aliases = aliasArguments(store), arguments = std::move(arguments), scope = std::move(scope)] {
    return aliases.resolveScanScroll(arguments, scope);
  });
  co_return co_await std::move(resolving);
}

boost::asio::awaitable<std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>>
BlockingComputerElementReferenceResolver::resolve(ComputerElementReferenceDescriptor descriptor, std::string reference,
                                                  bool requireUnchangedState) {
  auto resolving = blocking_.run([&resolver = resolver_, descriptor = std::move(descriptor), reference = std::move(reference),
                                  requireUnchangedState] { return resolver.resolve(descriptor, reference, requireUnchangedState); });
  co_return co_await std::move(resolving);
}

boost::asio::awaitable<std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure>>
BlockingComputerAccessibilityExecutor::execute(ComputerAccessibilityAction action, std::int64_t actionIndex,
                                               std::int64_t actionsAccepted, std::uint32_t windowID,
                                               bool allowsActivationPreparation) {
  auto executing = blocking_.run([&executor = executor_, &windows = windows_, action = std::move(action), actionIndex,
                                  actionsAccepted, windowID, allowsActivationPreparation]()
                                     -> std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure> {
    const auto target = readTargetWindow(windows, windowID);
    if (!target) {
      ComputerAccessibilityFailure failure(ComputerAccessibilityFailure::Case::prerequisite, actionIndex, actionsAccepted);
      failure.windowID = windowID;
      failure.inspection = target.error();
      return std::unexpected(std::move(failure));
    }
    const MacOSComputerAccessibilityActionContext context{actionIndex, actionsAccepted, windowID, target->processID, false, {}};
    return executor.execute(action, context, allowsActivationPreparation);
  });
  co_return co_await std::move(executing);
}

boost::asio::awaitable<void> BlockingComputerAXEnablementRestore::restoreAll() {
  auto restoring = blocking_.run([&enablement = enablement_] { enablement.restoreAll(); });
  co_await std::move(restoring);
}

}  // namespace wayfern
