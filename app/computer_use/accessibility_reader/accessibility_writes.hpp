#pragma once
// The two entry points through which computer-use code writes an attribute or performs an action on an
// element. An element of this very program is written on the main context (a synchronous hop when the
// caller runs elsewhere), since that is the thread its widgets answer on; elements of other processes
// are written from the calling thread. Both answer the accessibility status (0 on success) and block
// for as long as the target takes, up to the element's messaging time-out.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/main_context_post.hpp"

namespace wayfern {

struct AccessibilityOwnProcess {
  std::int32_t processID = 0;
  // Whether the caller runs on the main context.
  std::function<bool()> isMainThread;
  platform::MainContextPost post;
  // How long a hop waits for the main context to run it before answering `cannotComplete`.
  std::chrono::milliseconds hopTimeout{5000};
};

std::int32_t writeAccessibilityAttribute(platform::AccessibilityClient& client,
                                         const platform::AccessibilityElement& element, std::string_view attribute,
                                         const platform::AccessibilityValue& value, const AccessibilityOwnProcess& own);

std::int32_t performAccessibilityAction(platform::AccessibilityClient& client,
                                        const platform::AccessibilityElement& element, std::string_view action,
                                        const AccessibilityOwnProcess& own);

}  // namespace wayfern
