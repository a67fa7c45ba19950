#include "browser_provider/service/observer_calls/dialog_guard_methods.hpp"

#include <algorithm>
#include <array>

namespace browser_provider {
namespace {

constexpr std::array<std::string_view, 5> kObserveOnlyMethods{
    "browser.page.axState", "browser.page.inspect", "browser.page.visibleText", "browser.page.screenshot",
    "browser.page.waitFor"};

constexpr std::array<std::string_view, 34> kSideEffectMethods{
    "browser.page.paste",
    "browser.page.axClick",
    "browser.page.axCanonicalScroll",
    "browser.page.axCanonicalClick",
    "browser.page.axCanonicalSetValue",
    "browser.page.axCanonicalSelectText",
    "browser.page.axCanonicalSecondaryAction",
    "browser.page.domClick",
    "browser.page.domScroll",
    "browser.page.axSelectText",
    "browser.page.axSecondaryAction",
    "browser.page.axSetValue",
    "browser.page.axScroll",
    "browser.page.navigate",
    "browser.page.back",
    "browser.page.forward",
    "browser.page.reload",
    "browser.page.click",
    "browser.page.scroll",
    "browser.page.axScrollPoint",
    "browser.page.press",
    "browser.page.typeText",
    "browser.page.fill",
    "browser.page.select",
    "browser.locator.click",
    "browser.locator.dblclick",
    "browser.locator.downloadMedia",
    "browser.locator.press",
    "browser.locator.fill",
    "browser.locator.type",
    "browser.locator.selectOption",
    "browser.locator.setChecked",
    "browser.fileChooser.setFiles",
    "browser.fileChooser.setDevelopmentFiles",
};

}  // namespace

BrowserDialogGuardRole dialogGuardRole(std::string_view method) {
  if (method == "browser.tabs.close") return BrowserDialogGuardRole::tabsClose;
  if (std::ranges::find(kObserveOnlyMethods, method) != kObserveOnlyMethods.end()) {
    return BrowserDialogGuardRole::observeOnly;
  }
  if (std::ranges::find(kSideEffectMethods, method) != kSideEffectMethods.end()) {
    return BrowserDialogGuardRole::sideEffect;
  }
  return BrowserDialogGuardRole::unguarded;
}

}  // namespace browser_provider
