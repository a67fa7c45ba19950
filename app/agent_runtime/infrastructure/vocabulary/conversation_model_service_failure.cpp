#include "app/agent_runtime/infrastructure/vocabulary/conversation_model_service_failure.hpp"

namespace wayfern {

std::string_view rawValue(ConversationModelServiceFailure failure) {
  return foundation::caseName(failure);
}

}  // namespace wayfern
