#pragma once
// Why reading, recording or establishing a conversation's model service failed. The case name is the
// stable code that the bus and the page show.
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ConversationModelServiceFailure,
  persistenceUnavailable,   // a directory, write or delete operation of the file system failed
  invalidRecord,            // a value outside the known services, or a record file that is not one of them
  serviceConflict,          // a different service is already recorded for the thread
  legacyServiceUnresolved   // an older conversation's service could not be worked out
);

std::string_view rawValue(ConversationModelServiceFailure failure);

}  // namespace wayfern
