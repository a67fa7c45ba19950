#pragma once
// Adapting the built-in web search tool of a maker request to what the model's route supports: a route
// that searches natively gets the body unchanged; for one that does not, the built-in tool is removed
// when the application's own search tool is declared; an unknown route cannot get the built-in tool.
#include <expected>
#include <string>
#include <string_view>

namespace relay {

// The body to send (the same bytes or a new encoding), or a failure code such as "searchRequestInvalid".
std::expected<std::string, std::string> adaptSearchRequestWithPolicy(std::string_view body, std::string_view route,
                                                                     std::string_view policyDocument,
                                                                     std::string_view expectedEnvironment);

// True when the raw tool choice asks for the built-in web search tool (also when it is not JSON).
bool requiresNativeSearch(std::string_view rawToolChoice);

// The search policy built into the program, and its environment.
std::string_view productionSearchPolicy();
inline constexpr std::string_view kProductionEnvironment = "production";

}  // namespace relay
