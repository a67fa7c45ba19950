#include "app/computer_use/request_model/computer_scan_scroll_reference_slots.hpp"

namespace wayfern {

boost::asio::awaitable<std::optional<ComputerElementReferenceDescriptor>> currentScanScrollReference(
    const ComputerScanScrollReferenceSlot& slot) {
  auto bound = co_await slot.current();
  co_return bound ? std::move(*bound) : std::nullopt;
}

}  // namespace wayfern
