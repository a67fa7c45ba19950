#pragma once

namespace lifecycle_helper {

struct Server;

// The parent reader: hands each acknowledgement on standard input to the connection awaiting it. Never
// returns: the parent's end of input ends the process with 0 when nothing is outstanding (else
// "parentDisconnectedOutcomeUnknown"), any broken or unexpected frame with "parentDisconnectedOrInvalid".
[[noreturn]] void relayParentAcknowledgements(Server& server);

}  // namespace lifecycle_helper
