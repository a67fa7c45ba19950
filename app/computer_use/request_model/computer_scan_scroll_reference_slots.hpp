#pragma once
// The stored references of the two elements a scan-scroll names, as task-local values: the region
// element (outer) and the start element (inner). The native service binds both around the executor's
// call; the executor reads them while it positions the scan at the start element, in that call and in
// everything it awaits. Outside that call both read as empty, and concurrent scans see their own.
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "foundation/concurrency/task_local.hpp"

namespace wayfern {

// Bound to an absent descriptor when the call names no such element, so an enclosing binding never shows.
using ComputerScanScrollReferenceSlot = foundation::TaskLocal<std::optional<ComputerElementReferenceDescriptor>>;

inline constexpr ComputerScanScrollReferenceSlot scanScrollOuterReferenceDescriptor;
inline constexpr ComputerScanScrollReferenceSlot scanScrollInnerReferenceDescriptor;

// The descriptor `slot` holds for the calling task; empty when unbound or bound to none.
boost::asio::awaitable<std::optional<ComputerElementReferenceDescriptor>> currentScanScrollReference(
    const ComputerScanScrollReferenceSlot& slot);

}  // namespace wayfern
