#pragma once
// The inspect answer the model is sent: every element id replaced by the alias the store gives it in
// the tool call's thread and window, so a later call in the same thread names the same element alike.
#include <expected>

#include "app/computer_use/native_service/computer_element_id_alias_store.hpp"
#include "app/computer_use/request_model/computer_inspect_result.hpp"

namespace wayfern {

// A refused assignment leaves the store unchanged.
std::expected<ComputerInspectResult, ComputerElementIDAliasFailure> aliasedInspectResult(
    const ComputerInspectResult& result, ComputerElementIDAliasStore& store, const ComputerToolCallScope& scope);

}  // namespace wayfern
