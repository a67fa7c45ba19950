#include "app/computer_use/native_service/computer_inspect_aliases.hpp"

namespace wayfern {

std::expected<ComputerInspectResult, ComputerElementIDAliasFailure> aliasedInspectResult(
    const ComputerInspectResult& result, ComputerElementIDAliasStore& store, const ComputerToolCallScope& scope) {
  auto aliases = store.assign(result.referenceDescriptors, scope, result.windowID);
  if (!aliases) return std::unexpected(std::move(aliases).error());
  return result.applyingAliases(*aliases);
}

}  // namespace wayfern
