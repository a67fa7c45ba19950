#include "app/agent_tools/office_tools/failures/office_tools_plugin_failure_text.hpp"

#include <type_traits>

#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

// A nested failure or value by its own text form where it has one, else by its case.
template <class Nested>
std::string nestedText(const Nested& nested) {
  if constexpr (requires { nested.plainText(); }) {
    return nested.plainText();
  } else if constexpr (requires { wireName(nested); }) {
    return foundation::quotedText(wireName(nested));
  } else if constexpr (foundation::NamedEnum<Nested>) {
    return std::string(foundation::caseName(nested));
  } else {
    return std::string(foundation::caseName(nested.kind()));
  }
}

// The members of a bus failure's record that say what happened; identities of threads and channels
// are left out.
template <class Record>
void addBusRecord(foundation::FailureText& text, const Record& record) {
  if constexpr (requires { wireName(record.method); }) text.text("method", wireName(record.method));
  if constexpr (requires { record.service; }) text.text("service", record.service);
  if constexpr (requires { record.code; }) {
    if constexpr (std::is_integral_v<decltype(record.code)>) {
      text.integer("code", record.code);
    } else {
      text.text("code", record.code);
    }
  }
  if constexpr (requires { record.message; }) text.text("message", record.message);
  if constexpr (requires { record.requested.rawValue; }) {
    text.unsignedInteger("requested", record.requested.rawValue).unsignedInteger("current", record.current.rawValue);
  }
  if constexpr (requires { record.limit; }) text.integer("limit", record.limit);
  if constexpr (requires { record.actual; }) text.integer("actual", record.actual);
  if constexpr (requires { record.failure; }) text.raw("failure", nestedText(record.failure));
  if constexpr (requires { record.requestMayHaveExecuted; }) {
    text.boolean("requestMayHaveExecuted", record.requestMayHaveExecuted);
  }
  if constexpr (requires { record.outcomeUnknown; }) text.boolean("outcomeUnknown", record.outcomeUnknown);
}

std::string busFailureText(const AgentRuntimeBusFailure& failure) {
  foundation::FailureText text(failure.kind());
  std::visit(
      [&text]<class Payload>(const Payload& payload) {
        if constexpr (std::is_same_v<Payload, std::monostate> || std::is_same_v<Payload, ThreadID> ||
                      std::is_same_v<Payload, AgentRuntimeDeliveryChannelID>) {
        } else if constexpr (std::is_class_v<Payload> && requires { payload.kind(); }) {
          text.raw("", nestedText(payload));
        } else if constexpr (std::is_class_v<Payload> && !requires { payload.plainText(); }) {
          addBusRecord(text, payload);
        } else {
          text.raw("", nestedText(payload));
        }
      },
      failure.payload());
  return text.plain();
}

// The payload of an extensions failure: texts quoted, numbers plain, nested failures by their text form.
void addPayload(foundation::FailureText&, const std::monostate&) {}
void addPayload(foundation::FailureText& text, const std::string& value) { text.text("", value); }
void addPayload(foundation::FailureText& text, std::int64_t value) { text.integer("", value); }
void addPayload(foundation::FailureText& text, const AgentExtensionSettingsFailure::ResourceNotAdvertised& resource) {
  text.text("server", resource.server).text("uri", resource.uri);
}
void addPayload(foundation::FailureText& text, const AgentExtensionSettingsFailure::PostWrite& postWrite) {
  text.text("name", postWrite.name).raw("failure", postWrite.failure.code());
}
void addPayload(foundation::FailureText& text, const AgentRuntimeBusFailure& failure) {
  text.raw("", busFailureText(failure));
}
void addPayload(foundation::FailureText& text, const AgentRuntimeDeliveryChannelFailure& failure) {
  foundation::FailureText delivery(failure.kind());
  if (failure.clientFailure()) delivery.raw("", failure.clientFailure()->plainText());
  text.raw("", delivery.plain());
}
template <class Nested>
void addPayload(foundation::FailureText& text, const Nested& nested) {
  text.raw("", nestedText(nested));
}

}  // namespace

std::string officeToolsPluginFailureRendering(const AgentExtensionSettingsFailure& failure) {
  foundation::FailureText text(failure.kind());
  std::visit([&text](const auto& payload) { addPayload(text, payload); }, failure.payload());
  return text.qualified("AgentExtensionSettingsFailure");
}

std::string officeToolsPluginFailureText(const AgentExtensionSettingsFailure& failure) {
  return failure.code() + ": " + officeToolsPluginFailureRendering(failure);
}

}  // namespace wayfern
