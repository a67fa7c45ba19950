#include "app/conversation/account_model_bridge/conversation_model_service_failure.hpp"

namespace wayfern {

std::string_view rawValue(ConversationModelServiceFailure failure) {
  switch (failure) {
    case ConversationModelServiceFailure::persistenceUnavailable: return "persistenceUnavailable";
    case ConversationModelServiceFailure::invalidRecord: return "invalidRecord";
    case ConversationModelServiceFailure::serviceConflict: return "serviceConflict";
    case ConversationModelServiceFailure::legacyServiceUnresolved: return "legacyServiceUnresolved";
  }
  return "invalidRecord";
}

}  // namespace wayfern
