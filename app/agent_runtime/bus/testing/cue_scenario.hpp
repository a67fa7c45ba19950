#pragma once
// A stand-in scenario of cues: each named request is answered once and then sets off its actions, so
// a test decides when the stand-in acts by sending that request.
#include <string>
#include <utility>
#include <vector>

namespace wayfern::testing {

// `cues`: a request method and the stand-in's actions (JSON texts) after its answer.
inline std::string cueScenario(const std::vector<std::pair<std::string, std::vector<std::string>>>& cues) {
  std::string rules;
  for (const auto& [method, actions] : cues) {
    if (!rules.empty()) rules += ",";
    rules += R"({"on": "request", "method": ")" + method + R"(", "times": 1, "do": [{"op": "respond"})";
    for (const auto& action : actions) rules += "," + action;
    rules += "]}";
  }
  return R"({"rules": [)" + rules + "]}";
}

}  // namespace wayfern::testing
