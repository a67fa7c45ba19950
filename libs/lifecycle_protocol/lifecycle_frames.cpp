#include "libs/lifecycle_protocol/lifecycle_frames.hpp"

#include "foundation/json/json_record.hpp"

namespace lifecycle_protocol {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(Ready, kind, version, generation)
FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(Event, (hookEventName, "hook_event_name"), (sessionId, "session_id"),
                                         (turnId, "turn_id"))
FOUNDATION_JSON_RECORD_OUT_OF_LINE(Request, version, generation, nonce, eventId, event)
FOUNDATION_JSON_RECORD_OUT_OF_LINE(StopFrame, kind, version, generation, eventId, event)
FOUNDATION_JSON_RECORD_OUT_OF_LINE(ErrorBody, code)
FOUNDATION_JSON_RECORD_OUT_OF_LINE(Acknowledgement, kind, version, generation, eventId, ok, error)
FOUNDATION_JSON_RECORD_OUT_OF_LINE(ProcessRegistration, version, kind, generation, nonce, registrationId)
FOUNDATION_JSON_RECORD_OUT_OF_LINE(ProcessFrame, version, kind, generation, registrationId)
FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(ProcessRegistrationRejection, (version, "version"), (kind, "kind"),
                                         (generation, "generation"), (registrationId, "registrationId"), (code, "code"),
                                         (operation, "operation"), (errorNumber, "errno"))
FOUNDATION_JSON_RECORD_OUT_OF_LINE(Descriptor, version, generation, sessionId, socketPath)

}  // namespace lifecycle_protocol
