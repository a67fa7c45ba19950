#include "relay/body/model_from_body.hpp"

#include "relay/body/json_object.hpp"
#include "relay/body/json_scanner.hpp"

namespace relay {

std::expected<std::string, std::string> modelFromBody(std::string_view body) {
  std::size_t at = skipJsonWhiteSpace(body, 0);
  const auto end = scanJsonValue(body, at);
  if (!end || skipJsonWhiteSpace(body, *end) != body.size()) return std::unexpected("invalid JSON");
  if (body[at] != '{') return std::unexpected("expected object");
  std::optional<std::string> model;
  at = skipJsonWhiteSpace(body, at + 1);
  while (body[at] != '}') {
    const auto nameEnd = scanJsonString(body, at);
    const auto name = decodeJsonString(body.substr(at, *nameEnd - at));
    at = skipJsonWhiteSpace(body, skipJsonWhiteSpace(body, *nameEnd) + 1);
    const auto valueEnd = scanJsonValue(body, at);
    if (name == "model") {
      if (model) return std::unexpected("duplicate model");
      auto text = decodeJsonString(body.substr(at, *valueEnd - at));
      if (!text || text->empty()) return std::unexpected("model required");
      model = std::move(*text);
    }
    at = skipJsonWhiteSpace(body, *valueEnd);
    if (body[at] == ',') at = skipJsonWhiteSpace(body, at + 1);
  }
  if (!model) return std::unexpected("model required");
  return *model;
}

}  // namespace relay
