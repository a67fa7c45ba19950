// Replies read off the wire against GDBus reading the same bytes: every body comes out as the same
// GVariant, byte for byte, and what GDBus refuses is never taken.
#include "platform/accessibility/atspi/atspi_wire_reply.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

struct MessageBytes {
  std::vector<std::uint8_t> bytes;
  std::string signature;
  std::size_t bodyOffset = 0;
};

// A method return to serial 41 carrying `body` (floating or null), as GDBus writes it.
MessageBytes methodReturnBytes(GVariant* body, GDBusMessageByteOrder order = G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN) {
  GDBusMessage* message = g_dbus_message_new();
  g_dbus_message_set_message_type(message, G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
  g_dbus_message_set_reply_serial(message, 41);
  g_dbus_message_set_serial(message, 9);
  g_dbus_message_set_sender(message, ":1.23");
  g_dbus_message_set_destination(message, ":1.7");
  g_dbus_message_set_byte_order(message, order);
  if (body != nullptr) g_dbus_message_set_body(message, body);
  gsize size = 0;
  guchar* blob = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
  MessageBytes written;
  written.bytes.assign(blob, blob + size);
  g_free(blob);
  const gchar* signature = g_dbus_message_get_signature(message);
  written.signature = signature != nullptr ? signature : "";
  written.bodyOffset = size - (body == nullptr ? 0
                                               : (written.bytes[4] | written.bytes[5] << 8 | written.bytes[6] << 16 |
                                                  static_cast<std::size_t>(written.bytes[7]) << 24));
  g_object_unref(message);
  return written;
}

// What GDBus reads of the bytes: nullopt when it refuses them.
std::optional<AtspiWireReply> readByGDBus(const std::vector<std::uint8_t>& bytes) {
  GDBusMessage* message = g_dbus_message_new_from_blob(const_cast<guchar*>(bytes.data()), bytes.size(),
                                                       G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
  if (message == nullptr) return std::nullopt;
  AtspiWireReply read{g_dbus_message_get_reply_serial(message), atspiReplyOfMessage(message)};
  g_object_unref(message);
  return read;
}

std::string serialisedOf(GVariant* value) {
  const auto* data = static_cast<const char*>(g_variant_get_data(value));
  return std::string(g_variant_get_type_string(value)) + ":" +
         std::string(data == nullptr ? "" : data, g_variant_get_size(value));
}

std::string described(const std::optional<AtspiWireReply>& read) {
  if (!read) return "none";
  const auto serial = std::to_string(read->replySerial) + " ";
  if (!read->reply) return serial + "error " + std::to_string(static_cast<int>(read->reply.error().failure));
  return serial + serialisedOf(read->reply->get());
}

GVariant* listOfStrings(std::size_t count, std::size_t length) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (std::size_t index = 0; index < count; ++index) {
    g_variant_builder_add(&builder, "s", (std::to_string(index) + std::string(length, 'x')).c_str());
  }
  return g_variant_new("(as)", &builder);
}

// A list's children as a toolkit gives them, and a GetAll of as many properties, `count` of each.
GVariant* childrenAndProperties(std::size_t count) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("a(so)"));
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  for (std::size_t index = 0; index < count; ++index) {
    const auto path = "/org/a11y/atk/accessible/" + std::to_string(index);
    g_variant_builder_add(&children, "(so)", ":1.23", path.c_str());
    g_variant_builder_add(&properties, "{sv}", ("Name" + std::to_string(index)).c_str(),
                          g_variant_new("(so)", ":1.23", path.c_str()));
  }
  return g_variant_new("(a(so)a{sv})", &children, &properties);
}

TEST(AtspiWireReplyTest, EveryBodyReadsAsTheVeryGVariantGDBusReads) {
  std::vector<GVariant*> bodies{
      g_variant_new_parsed("(uint32 7,)"),
      g_variant_new_parsed("([uint32 1, 2, 3],)"),
      g_variant_new_parsed("(@au [],)"),
      g_variant_new_parsed("(@as [],)"),
      g_variant_new_parsed("(['a', '', 'ccc'],)"),
      g_variant_new_parsed("(int32 1, int32 -2, int32 3, int32 4)"),
      g_variant_new_parsed("(true, byte 0x7f, int16 -2, uint16 3, int64 -5, uint64 6, 2.5)"),
      g_variant_new_parsed("(false, 'after a boolean', byte 1)"),
      g_variant_new_parsed("('Quokka lantern \u00e9t\u00e9 \u05e9\u05dc\u05d5\u05dd',)"),
      g_variant_new_parsed("([(':1.5', objectpath '/org/a11y/atk/accessible/12'), (':1.5', objectpath '/a')],)"),
      g_variant_new_parsed("({'Name': <'Row 1'>, 'ChildCount': <int32 0>, 'Parent': <(':1.5', objectpath '/p')>,"
                           " 'Flag': <true>, 'Nothing': <@as []>},)"),
      g_variant_new_parsed("(<<<int64 3>>>, <(byte 1, 'x')>)"),
      g_variant_new_parsed("({uint32 1: int32 2, 3: 4},)"),
      g_variant_new_parsed("({'outer': {'inner': <[int32 1, 2]>}},)"),
      g_variant_new_parsed("('first', ['middle', 'list'], (int32 5, 'nested'), 'last')"),
      g_variant_new_parsed("([(byte 1, int32 2), (3, 4)], [<'v'>, <uint16 9>])"),
      g_variant_new_parsed("(signature 'a(so)', objectpath '/org/a11y/atspi/null')"),
      g_variant_new_parsed("([@(ss) ('', '')], @a(ii) [])"),
      listOfStrings(300, 1),    // past 255 bytes: offsets of two bytes
      listOfStrings(7000, 12),  // past 65,535 bytes: offsets of four
      childrenAndProperties(3),
      childrenAndProperties(40),
      childrenAndProperties(5000),
      nullptr,  // no body: the empty tuple
  };
  for (auto* body : bodies) {
    const auto message = methodReturnBytes(body);
    SCOPED_TRACE(message.signature);
    const auto byGDBus = readByGDBus(message.bytes);
    ASSERT_TRUE(byGDBus && byGDBus->reply);
    // Read here, not left to GDBus.
    const auto direct = atspiVariantOfWireBody(message.signature, message.bytes.data() + message.bodyOffset,
                                               message.bytes.size() - message.bodyOffset);
    ASSERT_TRUE(direct);
    EXPECT_EQ(serialisedOf(direct->get()), serialisedOf(byGDBus->reply->get()));
    EXPECT_TRUE(g_variant_is_normal_form(direct->get()));
    EXPECT_EQ(described(readAtspiWireReply(message.bytes.data(), message.bytes.size())), described(byGDBus));
  }
}

TEST(AtspiWireReplyTest, ErrorsSignalsAndBigEndianRepliesReadAsGDBusReadsThem) {
  GDBusMessage* call =
      g_dbus_message_new_method_call(":1.5", "/org/a11y/atk/accessible/3", "org.a11y.atspi.Text", "GetText");
  g_dbus_message_set_serial(call, 41);
  GDBusMessage* error =
      g_dbus_message_new_method_error_literal(call, "org.freedesktop.DBus.Error.UnknownMethod", "no GetText here");
  g_dbus_message_set_serial(error, 10);
  GDBusMessage* signal =
      g_dbus_message_new_signal("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Event.Object", "StateChanged");
  g_dbus_message_set_serial(signal, 11);
  for (auto* message : {error, signal}) {
    gsize size = 0;
    guchar* blob = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
    const auto read = readAtspiWireReply(blob, size);
    if (message == signal) {
      EXPECT_FALSE(read);
    } else {
      ASSERT_TRUE(read);
      EXPECT_EQ(read->replySerial, 41u);
      ASSERT_FALSE(read->reply);
      EXPECT_EQ(read->reply.error().failure, AtspiCallFailure::notOffered);
      EXPECT_NE(read->reply.error().message.find("no GetText here"), std::string::npos);
    }
    g_free(blob);
    g_object_unref(message);
  }
  g_object_unref(call);

  const auto bigEndian = methodReturnBytes(g_variant_new_parsed("([(':1.5', objectpath '/a')], uint32 4)"),
                                           G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN);
  const auto byGDBus = readByGDBus(bigEndian.bytes);
  ASSERT_TRUE(byGDBus && byGDBus->reply);
  EXPECT_EQ(described(readAtspiWireReply(bigEndian.bytes.data(), bigEndian.bytes.size())), described(byGDBus));
}

TEST(AtspiWireReplyTest, ABodyGDBusWouldRefuseIsNeverTakenAsAValue) {
  struct Corruption {
    const char* name;
    const char* body;
    // The body's byte to change, counted from its start, and its new value.
    std::size_t at;
    std::uint8_t value;
  };
  const std::vector<Corruption> corruptions{
      {"a string that is not UTF-8", "('abc',)", 5, 0xff},
      {"a nul inside a string", "('abc',)", 5, 0},
      {"a string's length past the body", "('abc',)", 0, 0x40},
      {"an object path of two slashes", "(objectpath '/ab',)", 5, '/'},
      {"a boolean of 2", "(true,)", 0, 2},
      {"an array's length past the body", "([uint32 1, 2],)", 0, 0x30},
      {"an array's length inside an element", "([uint32 1, 2],)", 0, 6},
      {"a variant of no complete type", "(<int32 1>,)", 1, '('},
      {"a signature of an unknown type", "(signature 'ii',)", 1, 'z'},
  };
  for (const auto& corruption : corruptions) {
    SCOPED_TRACE(corruption.name);
    auto message = methodReturnBytes(g_variant_new_parsed(corruption.body));
    message.bytes[message.bodyOffset + corruption.at] = corruption.value;
    EXPECT_FALSE(atspiVariantOfWireBody(message.signature, message.bytes.data() + message.bodyOffset,
                                        message.bytes.size() - message.bodyOffset));
    EXPECT_EQ(described(readAtspiWireReply(message.bytes.data(), message.bytes.size())),
              described(readByGDBus(message.bytes)));
  }
}

}  // namespace
}  // namespace platform
