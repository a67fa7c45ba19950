#pragma once
// How a failed web research operation is worded for the model. The texts are stable codes the model
// reads; they carry no advice beyond the one sentence of a rejected document request.
#include <exception>
#include <string>
#include <string_view>

#include "app/agent_tools/web_research/records/web_research_failure.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

inline constexpr std::string_view kWebResearchCancelledText = "cancelled";
// A failure that is none of the research tool's own (an unexpected error).
inline constexpr std::string_view kWebResearchExecutionFailedText = "webResearchExecutionFailed";

// What work that threw instead of answering ends with: "cancelled" for an aborted wait, every other
// exception the bare general failure, with the exception's type and message (valid UTF-8, at most 300
// bytes; the type alone for a non-std::exception) written to `log`.
// The research tool answers every call, so nothing escapes.
std::string webResearchFailureTextOf(const std::exception_ptr& escaped,
                                     platform::SystemLog& log = platform::SystemLog::process());

// The case name, then for a case with a value the value in parentheses (a text in double quotes):
// invalidURL, transport(-1001), unsupportedContentType("application/json").
std::string webResearchFailureCaseText(const WebResearchFailure& failure);

// As the case text, but a rejected document request says that nothing was read and what to do.
std::string failureText(const WebResearchFailure& failure);

}  // namespace wayfern
