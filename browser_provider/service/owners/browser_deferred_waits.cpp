#include "browser_provider/service/owners/browser_deferred_waits.hpp"

#include <algorithm>
#include <array>

namespace browser_provider {

bool isDeferredWaitMethod(std::string_view method) {
  static constexpr std::array<std::string_view, 4> kWaitMethods{
      "browser.page.waitForURL", "browser.page.waitForLoadState", "browser.page.waitForFileChooser",
      "browser.downloads.waitFor"};
  return std::ranges::find(kWaitMethods, method) != kWaitMethods.end();
}

}  // namespace browser_provider
