#pragma once
// The block appended to the input of every user turn, telling the model when, and in which time
// zone, the user sent the message.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time_zone.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

inline constexpr std::string_view kMessageSubmissionTimePlaceholder = "Corvane Talvo message submission time v1";

// The block text: two empty lines, the opening tag, "submitted_at: " with the instant in internet
// date-and-time form at the zone's offset, "timezone: " with the zone's identifier, the closing tag;
// lines joined by line feeds, none after the last.
std::string messageSubmissionTimeText(std::chrono::system_clock::time_point submittedAt,
                                      const MessageSubmissionTimeZone& timeZone);

// The text input item carrying the block, with one text element that spans all of its bytes.
VadedJSONValue messageSubmissionTimeItem(std::chrono::system_clock::time_point submittedAt,
                                         const MessageSubmissionTimeZone& timeZone);

// True when `item` is a well-formed block item: the right placeholder and byte range, six lines in
// the block's form, a zone the time-zone database knows and an instant that parses. Never fails.
bool isMessageSubmissionTimeItem(const VadedJSONValue& item);

// Appends the block item to the params' "input", in the system's current time zone, unless the input
// is empty or already holds a block. Fails with invalidPayload naming `method`: expectedObject when the
// params are no object, turnInputMustBeArray when they have no "input" array.
std::expected<VadedJSONValue, AgentRuntimeBusFailure> appendMessageSubmissionTime(
    VadedJSONValue params, AgentRuntimeMethod method, std::chrono::system_clock::time_point submittedAt);
// The same in a given zone.
std::expected<VadedJSONValue, AgentRuntimeBusFailure> appendMessageSubmissionTime(
    VadedJSONValue params, AgentRuntimeMethod method, std::chrono::system_clock::time_point submittedAt,
    const MessageSubmissionTimeZone& timeZone);

}  // namespace wayfern
