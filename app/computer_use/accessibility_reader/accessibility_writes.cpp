#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"

#include <future>
#include <memory>
#include <string>

namespace wayfern {

namespace {

std::int32_t statusOf(const platform::AccessibilityResult<void>& result) {
  return result ? 0 : platform::accessibilityStatus(result.error());
}

// Runs `call` where the element's process requires; `call` owns copies of what it uses, since a hop
// that timed out may still run it later.
std::int32_t runForElement(platform::AccessibilityClient& client, const platform::AccessibilityElement& element,
                           const AccessibilityOwnProcess& own, std::function<std::int32_t()> call) {
  const auto processID = client.getPid(element);
  if (!processID) return platform::accessibilityStatus(processID.error());
  if (*processID != own.processID || !own.post || (own.isMainThread && own.isMainThread())) return call();
  auto outcome = std::make_shared<std::promise<std::int32_t>>();
  auto answered = outcome->get_future();
  own.post([outcome, call = std::move(call)] { outcome->set_value(call()); });
  if (answered.wait_for(own.hopTimeout) != std::future_status::ready) {
    return platform::accessibilityStatus(platform::AccessibilityError::cannotComplete);
  }
  return answered.get();
}

}  // namespace

std::int32_t writeAccessibilityAttribute(platform::AccessibilityClient& client,
                                         const platform::AccessibilityElement& element, std::string_view attribute,
                                         const platform::AccessibilityValue& value, const AccessibilityOwnProcess& own) {
  return runForElement(client, element, own, [&client, element, name = std::string(attribute), value] {
    return statusOf(client.setAttributeValue(element, name, value));
  });
}

std::int32_t performAccessibilityAction(platform::AccessibilityClient& client,
                                        const platform::AccessibilityElement& element, std::string_view action,
                                        const AccessibilityOwnProcess& own) {
  return runForElement(client, element, own, [&client, element, name = std::string(action)] {
    return statusOf(client.performAction(element, name));
  });
}

}  // namespace wayfern
