#pragma once
// The typing at the focus the locator engine hands on, carried out by the type text operation.
#include <memory>

#include "browser_provider/locator/element_actions_service/focus_text_typing.hpp"

namespace browser_provider {

std::shared_ptr<FocusTextTyping> pageOperationsTextTyping();

}  // namespace browser_provider
