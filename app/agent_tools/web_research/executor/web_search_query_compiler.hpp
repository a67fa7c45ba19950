#pragma once
// The search-service query of a web research operation: the search and image queries as the model
// wrote them, the lookups (finance, weather, sports) as queries built from their parameters, then the
// domain and recency filters in the search service's own syntax.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "app/agent_tools/web_research/request/web_research_run_request.hpp"

namespace wayfern {

inline constexpr std::size_t kMaximumCompiledQueryCharacters = 2048;

// None for an operation that sends no search (a blank query, a document operation, time). A query over
// 2,048 characters fails with "compiled query exceeds search service limit". `now` is the instant a
// recency filter counts back from.
std::expected<std::optional<std::string>, WebResearchRunRequest::Failure> compileSearchQuery(
    WebResearchRunRequest::Kind kind, const foundation::JsonObject& arguments, std::chrono::system_clock::time_point now);

}  // namespace wayfern
