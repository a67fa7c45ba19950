#pragma once
// WebResearchRunRequest: one validated "corvane_talvo_web" "run" call, 1 to 16 operations grouped by
// kind in the fixed kind order, each holding its argument object as the call gave it.
#include <array>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_clock.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct WebResearchRunRequest {
  // In the fixed order in which a call's operations run and are answered.
  enum class Kind { search, images, open, click, find, screenshot, finance, weather, sports, time };

  struct Operation {
    Kind kind;
    foundation::JsonObject arguments;
    friend bool operator==(const Operation&, const Operation&) = default;
  };

  // The one case, `invalid`: the message says which value broke which rule.
  struct Failure {
    std::string message;
    friend bool operator==(const Failure&, const Failure&) = default;
  };
  using ParseFailure = std::variant<Failure, WebResearchClock::Failure>;

  static constexpr std::array kKindOrder = {Kind::search,     Kind::images,  Kind::open,    Kind::click,
                                            Kind::find,       Kind::screenshot, Kind::finance, Kind::weather,
                                            Kind::sports,     Kind::time};
  static constexpr std::size_t kMaximumOperations = 16;
  static constexpr std::size_t kMaximumSearchQueries = 4;

  std::vector<Operation> operations;
  std::string responseLength = "short";

  // `now` is the instant a "utc_offset" is checked against.
  static std::expected<WebResearchRunRequest, ParseFailure> parse(const foundation::Json& arguments,
                                                                  std::chrono::system_clock::time_point now);

  // The value against a schema of the tool's description; a rejection names the path of the offending value.
  static std::optional<Failure> validateSchema(const foundation::Json& value, const foundation::Json& schema,
                                               const std::string& path);

  // The checks of one operation's arguments beyond the schema.
  static std::optional<ParseFailure> validateOperationArguments(Kind kind, const foundation::JsonObject& arguments,
                                                                std::chrono::system_clock::time_point now);

  friend bool operator==(const WebResearchRunRequest&, const WebResearchRunRequest&) = default;
};

// The kind's argument key, under which its operations arrive and by which its results are headed.
std::string_view webResearchKindRawValue(WebResearchRunRequest::Kind kind);
std::optional<WebResearchRunRequest::Kind> webResearchKindFromRawValue(std::string_view rawValue);

// What the model is told of a rejected call: "invalidArguments: " and the message, or "invalidUTCOffset".
std::string webResearchRunRequestFailureText(const WebResearchRunRequest::ParseFailure& failure);

}  // namespace wayfern
