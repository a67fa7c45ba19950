// AT-SPI answers as the client meets them: a real message bus of this run (dbus-daemon), on which an
// application stand-in answers each call with a value made from the input (GVariant bytes of the reply's
// type, any type where a property's variant may hold one) or refuses it. Every read of one object is made
// on its own and again from replies made ahead in one batch; the text and the selection are then turned
// into the client's ranges. None may crash; the batched reads answer what the single reads answer.
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/accessibility/atspi/atspi_object_reads.hpp"
#include "platform/accessibility/atspi/atspi_replies.hpp"
#include "platform/accessibility/atspi/utf16_offsets.hpp"
#include "platform/desktop/testing/session_bus_configuration.hpp"

namespace {

using namespace std::chrono_literals;

constexpr auto kCallTimeout = 2000ms;
constexpr std::string_view kObjectPath = "/org/a11y/atspi/accessible/7";

// The calls the stand-in answers from the input: the interface, the method (a property's name for
// "Get"), and the type of the value the input's bytes are read as.
struct AnsweredCall {
  const char* interface;
  const char* method;
  const char* type;
};
constexpr AnsweredCall kAnsweredCalls[] = {
    {"org.a11y.atspi.Accessible", "GetRole", "(u)"},
    {"org.a11y.atspi.Accessible", "GetState", "(au)"},
    {"org.a11y.atspi.Accessible", "GetInterfaces", "(as)"},
    {"org.a11y.atspi.Accessible", "GetChildren", "(a(so))"},
    {"org.a11y.atspi.Accessible", "GetChildAtIndex", "((so))"},
    {"org.a11y.atspi.Accessible", "GetAttributes", "(a{ss})"},
    {"org.a11y.atspi.Component", "GetExtents", "((iiii))"},
    {"org.a11y.atspi.Text", "GetText", "(s)"},
    {"org.a11y.atspi.Text", "GetNSelections", "(i)"},
    {"org.a11y.atspi.Text", "GetSelection", "(ii)"},
    {"org.a11y.atspi.Text", "GetRangeExtents", "(iiii)"},
    {"org.a11y.atspi.Text", "GetCharacterExtents", "(iiii)"},
    {"org.a11y.atspi.Action", "GetActions", "(a(sss))"},
    {"org.a11y.atspi.Action", "DoAction", "(b)"},
    {"org.a11y.atspi.Document", "GetAttributeValue", "(s)"},
    {"org.a11y.atspi.Accessible", "GetAll", "(a{sv})"},
    {"org.a11y.atspi.Text", "GetAll", "(a{sv})"},
    {"org.a11y.atspi.Value", "GetAll", "(a{sv})"},
    {"org.a11y.atspi.Accessible", "Name", "(v)"},
    {"org.a11y.atspi.Accessible", "Description", "(v)"},
    {"org.a11y.atspi.Accessible", "AccessibleId", "(v)"},
    {"org.a11y.atspi.Accessible", "Parent", "(v)"},
    {"org.a11y.atspi.Accessible", "ChildCount", "(v)"},
    {"org.a11y.atspi.Text", "CharacterCount", "(v)"},
    {"org.a11y.atspi.Text", "CaretOffset", "(v)"},
    {"org.a11y.atspi.Value", "CurrentValue", "(v)"},
    {"org.a11y.atspi.Value", "MinimumValue", "(v)"},
    {"org.a11y.atspi.Value", "MaximumValue", "(v)"},
};

[[noreturn]] void violated(const char* property) {
  std::fprintf(stderr, "%s\n", property);
  std::abort();
}

// The answers of the present input, by interface and method (or property); read by the stand-in's
// filter on GDBus's thread.
struct Answers {
  std::mutex mutex;
  std::map<std::string, GVariant*, std::less<>> bodies;
  std::string accessibilityAddress;

  void replace(std::map<std::string, GVariant*, std::less<>> made) {
    std::lock_guard lock(mutex);
    for (auto& [key, body] : bodies) g_variant_unref(body);
    bodies = std::move(made);
  }
  GVariant* find(const std::string& key) {
    std::lock_guard lock(mutex);
    const auto found = bodies.find(key);
    return found == bodies.end() ? nullptr : g_variant_ref(found->second);
  }
};

std::string answerKey(std::string_view interface, std::string_view method) {
  return std::string(interface) + "." + std::string(method);
}

// The key of the call a message makes: a property's own for Properties.Get, its interface's GetAll.
std::string keyOfCall(GDBusMessage* message) {
  const std::string_view interface = g_dbus_message_get_interface(message) ? g_dbus_message_get_interface(message) : "";
  const std::string_view member = g_dbus_message_get_member(message) ? g_dbus_message_get_member(message) : "";
  GVariant* body = g_dbus_message_get_body(message);
  if (interface == "org.freedesktop.DBus.Properties" && body != nullptr) {
    const gchar* named = nullptr;
    const gchar* property = nullptr;
    if (member == "Get" && g_variant_is_of_type(body, G_VARIANT_TYPE("(ss)"))) {
      g_variant_get(body, "(&s&s)", &named, &property);
      return answerKey(named, property);
    }
    if (member == "GetAll" && g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
      g_variant_get(body, "(&s)", &named);
      return answerKey(named, "GetAll");
    }
  }
  return answerKey(interface, member);
}

GDBusMessage* answerCall(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
  auto* answers = static_cast<Answers*>(data);
  GDBusMessage* reply = nullptr;
  if (std::string_view(g_dbus_message_get_member(message)) == "GetAddress") {
    reply = g_dbus_message_new_method_reply(message);
    g_dbus_message_set_body(reply, g_variant_new("(s)", answers->accessibilityAddress.c_str()));
  } else if (GVariant* body = answers->find(keyOfCall(message))) {
    reply = g_dbus_message_new_method_reply(message);
    g_dbus_message_set_body(reply, body);
    g_variant_unref(body);
  } else {
    reply = g_dbus_message_new_method_error(message, "org.freedesktop.DBus.Error.UnknownMethod", "not offered");
  }
  if (!g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr)) {
    // A value D-Bus cannot carry (a maybe type in a variant, say): the application's binding would
    // refuse to send it too.
    g_object_unref(reply);
    reply = g_dbus_message_new_method_error(message, "org.freedesktop.DBus.Error.Failed", "not representable");
    g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
  }
  g_object_unref(reply);
  g_object_unref(message);
  return nullptr;
}

// A message bus of this process's own, the stand-in application on it (which also names the bus as
// the accessibility bus) and the client's connection.
struct Bus {
  GSubprocess* daemon = nullptr;
  GDBusConnection* application = nullptr;
  std::unique_ptr<platform::AtspiBus> client;
  Answers answers;
};

Bus& bus() {
  static Bus& shared = *[] {
    auto* made = new Bus();
    GError* error = nullptr;
    // The bus's configuration lives as long as the run; dbus-daemon reads it once, as it starts.
    static const std::filesystem::path directory = [] {
      std::string pattern = (std::filesystem::temp_directory_path() / "atspi-replies-fuzz-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) violated("cannot make a folder for the bus's configuration");
      return std::filesystem::path(pattern);
    }();
    const auto configuration = platform::testing::writeSessionBusConfiguration(directory);
    if (!configuration) violated(configuration.error().c_str());
    const std::string configurationOption = "--config-file=" + configuration->string();
    GSubprocessLauncher* launcher =
        g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    // The daemon ends with this thread, however the run ends (a crash found, or its end: a kill asked
    // for at exit is sent by GLib's worker thread, which the exit may outrun).
    g_subprocess_launcher_set_child_setup(launcher, [](gpointer) { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, nullptr);
    made->daemon = g_subprocess_launcher_spawn(launcher, &error, "dbus-daemon", configurationOption.c_str(), "--nofork",
                                               "--print-address", nullptr);
    g_object_unref(launcher);
    if (made->daemon == nullptr) violated("dbus-daemon cannot start: install the dbus package");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    });
    GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(made->daemon));
    gchar* address = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
    g_object_unref(lines);
    if (address == nullptr) violated("dbus-daemon printed no address");
    made->answers.accessibilityAddress = address;
    made->application = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (made->application == nullptr) violated("the stand-in application cannot connect");
    g_dbus_connection_set_exit_on_close(made->application, FALSE);
    GVariant* owned = g_dbus_connection_call_sync(made->application, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.a11y.Bus", 0u), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (owned == nullptr) violated("the stand-in cannot own org.a11y.Bus");
    g_variant_unref(owned);
    g_dbus_connection_add_filter(made->application, answerCall, &made->answers, nullptr);
    auto client = platform::AtspiBus::open(address, kCallTimeout);
    g_free(address);
    if (!client) violated("the client cannot open the accessibility bus");
    made->client = std::move(*client);
    return made;
  }();
  return shared;
}

// Entries of a call's index (a byte), the length of its value's bytes (two bytes, big-endian) and the
// bytes; a later entry of a call replaces an earlier one.
std::map<std::string, GVariant*, std::less<>> answersOf(std::string_view input) {
  std::map<std::string, GVariant*, std::less<>> made;
  while (input.size() >= 3) {
    const auto& call = kAnsweredCalls[static_cast<unsigned char>(input[0]) % std::size(kAnsweredCalls)];
    const std::size_t length = std::min<std::size_t>((static_cast<unsigned char>(input[1]) << 8) | static_cast<unsigned char>(input[2]),
                                                     input.size() - 3);
    GBytes* bytes = g_bytes_new(input.data() + 3, length);
    input.remove_prefix(3 + length);
    GVariant* value = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(call.type), bytes, FALSE));
    g_bytes_unref(bytes);
    GVariant* body = g_variant_get_normal_form(value);
    g_variant_unref(value);
    const auto key = answerKey(call.interface, call.method);
    if (const auto old = made.find(key); old != made.end()) g_variant_unref(old->second);
    made[key] = body;
  }
  return made;
}

// What one pass of reads answers, in a comparable form.
struct ReadResults {
  std::string text;
  std::map<std::string, std::string> answers;
  std::pair<std::int32_t, std::int32_t> selection{-1, -1};
  bool hasText = false;
  bool hasSelection = false;
};

std::string describe(std::uint32_t value) { return std::to_string(value); }
std::string describe(std::int32_t value) { return std::to_string(value); }
std::string describe(double value) { return std::to_string(value); }
std::string describe(bool value) { return value ? "true" : "false"; }
std::string describe(const std::string& value) { return value; }
std::string describe(const platform::AtspiStates& value) { return std::to_string(value.bits); }
std::string describe(const platform::AtspiObject& value) { return value.peer + value.path; }
std::string describe(const platform::DesktopRect& value) {
  return describe(value.x) + "," + describe(value.y) + "," + describe(value.width) + "," + describe(value.height);
}
std::string describe(const platform::AtspiActionDescription& value) { return value.name + "/" + value.description; }
std::string describe(const std::pair<std::string, std::string>& value) { return value.first + "=" + value.second; }
template <typename T>
std::string describe(const std::vector<T>& values) {
  std::string text = "[";
  for (const auto& value : values) text += describe(value) + ";";
  return text + "]";
}

template <typename Read>
std::string shown(const Read& read) {
  if (!read) return "failure " + std::to_string(static_cast<int>(read.error().failure));
  return describe(*read);
}

ReadResults readAll(const platform::AtspiObjectReads& reads) {
  ReadResults results;
  results.answers["role"] = shown(reads.role());
  results.answers["states"] = shown(reads.states());
  results.answers["interfaces"] = shown(reads.interfaces());
  results.answers["name"] = shown(reads.name());
  results.answers["description"] = shown(reads.description());
  results.answers["accessibleID"] = shown(reads.accessibleID());
  results.answers["parent"] = shown(reads.parent());
  results.answers["childCount"] = shown(reads.childCount());
  results.answers["windowExtents"] = shown(reads.windowExtents());
  results.answers["attributes"] = shown(reads.attributes());
  results.answers["caret"] = shown(reads.caretOffset());
  results.answers["current"] = shown(reads.currentValue());
  results.answers["minimum"] = shown(reads.minimumValue());
  results.answers["maximum"] = shown(reads.maximumValue());
  results.answers["range"] = shown(reads.rangeExtents(0, 3));
  results.answers["character"] = shown(reads.characterExtents(1));
  results.answers["document"] = shown(reads.documentAttribute("DocURL"));
  results.answers["children"] = shown(reads.children());
  results.answers["actions"] = shown(reads.actions());
  results.answers["child"] = shown(reads.childAtIndex(0));
  results.answers["done"] = shown(reads.doAction(0));
  if (auto text = reads.text()) {
    results.hasText = true;
    results.text = std::move(*text);
  }
  if (const auto selection = reads.firstSelection()) {
    results.hasSelection = true;
    results.selection = *selection;
  }
  return results;
}

// The client's ranges of the text and the selection (code points from AT-SPI, UTF-16 units and bytes
// for the client), as the attributes make them.
void checkRanges(const std::string& text, std::int32_t start, std::int32_t end) {
  const auto from = std::min(start, end);
  const auto to = std::max(start, end);
  const auto fromByte = platform::byteOffsetOfCodePoint(text, from);
  const auto toByte = platform::byteOffsetOfCodePoint(text, to);
  if (fromByte > toByte || toByte > text.size()) violated("the selected bytes lie outside the text");
  (void)text.substr(fromByte, toByte - fromByte);
  const auto length = platform::utf16Length(text);
  for (const std::int64_t codePoint : {std::int64_t{from}, std::int64_t{to}}) {
    const auto units = platform::utf16OffsetOfCodePoint(text, codePoint);
    if (units < 0 || units > length) violated("a UTF-16 offset lies outside the text");
    const auto back = platform::codePointOfUtf16Offset(text, units);
    const auto whole = platform::codePointOfUtf16Offset(text, length);
    if (!back || !whole || *back != std::clamp<std::int64_t>(codePoint, 0, *whole)) {
      violated("a code point does not come back from its UTF-16 offset");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& shared = bus();
  shared.answers.replace(answersOf(std::string_view(reinterpret_cast<const char*>(data), size)));
  const platform::AtspiObject object{g_dbus_connection_get_unique_name(shared.application), std::string(kObjectPath)};

  const auto single = readAll(platform::AtspiObjectReads(*shared.client, object, kCallTimeout));

  platform::AtspiReplies ahead;
  for (const char* interface : {"org.a11y.atspi.Accessible", "org.a11y.atspi.Text", "org.a11y.atspi.Value"}) {
    ahead.requestAllProperties(object, interface, kCallTimeout);
  }
  ahead.requestProperty(object, "org.a11y.atspi.Accessible", "Name", kCallTimeout);
  ahead.requestProperty(object, "org.a11y.atspi.Text", "CharacterCount", kCallTimeout);
  ahead.request(object, "org.a11y.atspi.Accessible", "GetState", nullptr, "(au)", kCallTimeout);
  ahead.request(object, "org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))", kCallTimeout);
  ahead.request(object, "org.a11y.atspi.Component", "GetExtents", g_variant_new("(u)", 1u), "((iiii))", kCallTimeout);
  ahead.request(object, "org.a11y.atspi.Action", "GetActions", nullptr, "(a(sss))", kCallTimeout);
  ahead.collect(*shared.client);
  const auto batched = readAll(platform::AtspiObjectReads(*shared.client, object, kCallTimeout, &ahead));

  // What a property's GetAll lacks is asked for on its own, so both passes meet the same values but
  // where GetAll holds a property its own Get would answer differently.
  for (const char* read : {"role", "states", "interfaces", "children", "windowExtents", "attributes", "actions"}) {
    if (single.answers.at(read) != batched.answers.at(read)) violated("a read made ahead answers otherwise than its own call");
  }
  for (const auto* results : {&single, &batched}) {
    if (results->hasText && results->hasSelection) checkRanges(results->text, results->selection.first, results->selection.second);
    if (results->hasText) checkRanges(results->text, 0, std::numeric_limits<std::int32_t>::max());
  }
  // Nothing of this input outlives it, so the leak check finds each run's memory given back.
  shared.answers.replace({});
  return 0;
}
