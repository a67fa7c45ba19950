#include "app/companion/activation_requests/companion_activation_request_factory_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionActivationRequestFactoryFailure,
                                COMPANION_ACTIVATION_REQUEST_FACTORY_FAILURE_CASES);

std::string CompanionActivationRequestFactoryFailure::message() const {
  switch (std::get<ConversationHistoryApplicationIdentifierFailure>(payload())) {
    case ConversationHistoryApplicationIdentifierFailure::empty:
      return "The target application has no identifier, so its conversation history cannot be shown; "
             "a companion cannot be opened for it.";
    case ConversationHistoryApplicationIdentifierFailure::invalidCharacter:
      return "The target application's identifier has characters other than letters, digits, '.' and '-' "
             "(or is '.' or '..'), so its conversation history cannot be shown; a companion cannot be opened for it.";
  }
  return {};
}

}  // namespace wayfern
