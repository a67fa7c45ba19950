#include "browser_provider/page_session/clipboard/browser_virtual_clipboard.hpp"

#include "browser_provider/page_session/clipboard/clipboard_items.hpp"

namespace browser_provider {

BrowserVirtualClipboard::BrowserVirtualClipboard() : items_(foundation::JsonArray{}) {}

BrowserProgramJSONValue BrowserVirtualClipboard::read() const {
  const std::lock_guard guard(lock_);
  return items_;
}

std::expected<void, BrowserProgramFailure> BrowserVirtualClipboard::write(const foundation::Json& items) {
  auto normalised = validateClipboardItems(items);
  if (!normalised) return std::unexpected(std::move(normalised).error());
  const std::lock_guard guard(lock_);
  std::swap(items_, *normalised);
  return {};
}

void BrowserVirtualClipboard::clear() {
  BrowserProgramJSONValue empty(foundation::JsonArray{});
  const std::lock_guard guard(lock_);
  std::swap(items_, empty);
}

}  // namespace browser_provider
