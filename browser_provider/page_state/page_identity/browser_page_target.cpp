#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

#include "foundation/json/json_record.hpp"
#include "foundation/values/combined_hash.hpp"

namespace browser_provider {

FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(BrowserPageTarget, (browserInstanceID, "browserInstanceId"),
                                         (connectionID, "connectionId"), (tabID, "tabId"))

foundation::Json BrowserPageTarget::jsonValue() const { return toJSON(*this); }

}  // namespace browser_provider

std::size_t std::hash<browser_provider::BrowserPageTarget>::operator()(
    const browser_provider::BrowserPageTarget& target) const noexcept {
  return foundation::combinedHash(target.browserInstanceID, target.connectionID, target.tabID);
}
