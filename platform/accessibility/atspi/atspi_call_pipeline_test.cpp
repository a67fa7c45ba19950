// Batches of calls on a bus daemon of the test's own: on a socket connection of the batch's own, and on
// the shared connection where no socket opens at the address, each call answers what it would alone.
#include "platform/accessibility/atspi/atspi_call_pipeline.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/testing/desktop_session.hpp"

namespace platform {
namespace {

AtspiCallRequest busCall(const char* method, GVariant* parameters, const char* replyType) {
  return {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
          AtspiVariant(parameters == nullptr ? nullptr : g_variant_ref_sink(parameters)), replyType, std::chrono::seconds(5)};
}

// What a reply says, in words a test compares: the value printed, or the failure.
std::string described(const AtspiReply& reply) {
  if (!reply) {
    switch (reply.error().failure) {
      case AtspiCallFailure::timedOut: return "timed out";
      case AtspiCallFailure::objectGone: return "gone";
      case AtspiCallFailure::notOffered: return "not offered";
      case AtspiCallFailure::refused: return "refused";
      case AtspiCallFailure::connectionLost: return "connection lost";
    }
  }
  gchar* printed = g_variant_print(reply->get(), FALSE);
  std::string text = printed;
  g_free(printed);
  return text;
}

TEST(AtspiCallPipelineTest, EveryCallOfABatchAnswersWhatItWouldAloneOnEitherConnection) {
  // A bus daemon alone: no display, no accessibility bus.
  auto session = testing::DesktopSession::start({.displayServer = false, .windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  GError* error = nullptr;
  GDBusConnection* shared = g_dbus_connection_new_for_address_sync(
      (*session)->sessionBusAddress().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(shared, nullptr) << error->message;
  struct Case {
    const char* name;
    std::string address;
  };
  const Case cases[] = {
      {"a socket of the batch's own", (*session)->sessionBusAddress()},
      {"the shared connection, no socket opening at the address", "tcp:host=127.0.0.1,port=1"},
  };
  // The first case's batch can take a socket of its own there, the second's cannot.
  const auto own = AtspiSocketConnection::open(cases[0].address, std::chrono::seconds(5));
  ASSERT_TRUE(own) << own.error();
  EXPECT_FALSE(AtspiSocketConnection::open(cases[1].address, std::chrono::seconds(5)));
  for (const auto& testCase : cases) {
    AtspiCallPipeline pipeline(shared, testCase.address);
    // More calls than are kept in flight at once, so that later ones go out as earlier ones are answered.
    std::vector<AtspiCallRequest> requests;
    std::vector<std::string> expected;
    for (int round = 0; round < 200; ++round) {
      requests.push_back(busCall("GetNameOwner", g_variant_new("(s)", "org.freedesktop.DBus"), "(s)"));
      expected.push_back("('org.freedesktop.DBus',)");
      requests.push_back(busCall("NameHasOwner", g_variant_new("(s)", "org.example.Nobody"), "(b)"));
      expected.push_back("(false,)");
      requests.push_back(busCall("GetNameOwner", g_variant_new("(s)", "org.example.Nobody"), "(s)"));
      expected.push_back("gone");
      requests.push_back(busCall("NoSuchMethod", nullptr, nullptr));
      expected.push_back("not offered");
    }
    const auto replies = pipeline.callAll(std::move(requests), std::nullopt);
    std::vector<std::string> answered;
    for (const auto& reply : replies) answered.push_back(described(reply));
    EXPECT_EQ(answered, expected) << testCase.name;
  }
  g_dbus_connection_close_sync(shared, nullptr, nullptr);
  g_object_unref(shared);
}

}  // namespace
}  // namespace platform
