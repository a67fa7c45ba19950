#include "app/conversation/page_bridge/archive/conversation_web_bundle_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

std::string ConversationWebBundleFailure::plainText() const {
  foundation::FailureText text(kind);
  if (kind == Case::resourceUnavailable || kind == Case::resourceUnreadable) text.text("path", path);
  return text.plain();
}

}  // namespace wayfern
