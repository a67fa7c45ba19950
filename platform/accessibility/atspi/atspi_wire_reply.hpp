#pragma once
// Replies read straight off the wire. GDBus turns a message into an object with a table of header
// fields and its body into a tree of values, one allocation each, which then has to be flattened again
// to be kept cheaply: for the thousands of replies of a large read that was about half of the client's
// work. A little-endian method return is read here in one pass, its body written directly in the
// serialised form a GVariant holds; anything else (errors, big-endian messages, file descriptors) goes
// through GDBus, which answers the same.
#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/accessibility/atspi/atspi_bus.hpp"

namespace platform {

struct AtspiWireReply {
  std::uint32_t replySerial = 0;
  // The body, a tuple (the empty tuple for none), or the error the reply is.
  AtspiReply reply;
};

// The reply one whole message is (`size` the length its fixed header gives); nullopt for a message that
// is no reply (a signal, a call) or that is malformed.
std::optional<AtspiWireReply> readAtspiWireReply(const std::uint8_t* bytes, std::size_t size);

// The body of a little-endian message of `signature` as a tuple, written in the form a GVariant
// holds; nullopt for a body that does not match its signature, a value GDBus would refuse, or a type
// read by GDBus alone (file descriptors), and on a big-endian machine.
std::optional<AtspiVariant> atspiVariantOfWireBody(std::string_view signature, const std::uint8_t* body,
                                                   std::size_t size);

// The body of a method return (the empty tuple for none), or the error an error reply is.
AtspiReply atspiReplyOfMessage(GDBusMessage* message);

}  // namespace platform
