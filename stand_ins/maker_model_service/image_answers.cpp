#include "stand_ins/maker_model_service/image_answers.hpp"

#include <string_view>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"

namespace stand_ins {
namespace {

constexpr std::string_view kPartHeadEnd = "\r\n\r\n";

// The value of `attribute="..."` in a Content-Disposition line.
std::optional<std::string> quotedAttribute(std::string_view line, std::string_view attribute) {
  const std::string key = "; " + std::string(attribute) + "=\"";
  const auto start = line.find(key);
  if (start == std::string_view::npos) return std::nullopt;
  const auto valueStart = start + key.size();
  const auto end = line.find('"', valueStart);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(valueStart, end - valueStart));
}

std::optional<StandInFormPart> formPart(std::string_view part) {
  const auto headEnd = part.find(kPartHeadEnd);
  if (headEnd == std::string_view::npos) return std::nullopt;
  StandInFormPart parsed;
  std::string_view head = part.substr(0, headEnd);
  while (!head.empty()) {
    const auto lineEnd = head.find("\r\n");
    const auto line = head.substr(0, lineEnd);
    if (line.starts_with("Content-Disposition: form-data")) {
      auto name = quotedAttribute(line, "name");
      if (!name) return std::nullopt;
      parsed.name = std::move(*name);
      parsed.filename = quotedAttribute(line, "filename");
    } else if (line.starts_with("Content-Type: ")) {
      parsed.contentType = std::string(line.substr(14));
    }
    head = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  }
  parsed.bytes = std::string(part.substr(headEnd + kPartHeadEnd.size()));
  return parsed;
}

}  // namespace

StandInResponse imageGenerationAnswer(const std::string& imageBytes, const ImageAnswerShape& shape) {
  foundation::JsonArray data;
  for (int item = 0; item < shape.items; ++item) data.push_back(foundation::JsonObject{{"b64_json", foundation::base64Encode(imageBytes)}});
  foundation::JsonObject answer{{"size", shape.size}, {"data", std::move(data)}, {"output_format", shape.outputFormat}};
  if (shape.withCreated) answer["created"] = 1'766'188'800;
  return StandInResponse{.status = 200,
                         .headers = {{"Content-Type", "application/json"}, {"X-Request-ID", "req_image_1"}},
                         .body = foundation::writeJson(foundation::Json(std::move(answer))).value()};
}

std::optional<std::vector<StandInFormPart>> formParts(const StandInRequest& request) {
  const auto contentType = request.header("Content-Type");
  constexpr std::string_view kPrefix = "multipart/form-data; boundary=";
  if (!contentType || !contentType->starts_with(kPrefix)) return std::nullopt;
  const std::string delimiter = "--" + contentType->substr(kPrefix.size());
  std::string_view body = request.body;
  if (!body.starts_with(delimiter + "\r\n")) return std::nullopt;
  std::vector<StandInFormPart> parts;
  body.remove_prefix(delimiter.size() + 2);
  while (true) {
    const auto next = body.find("\r\n" + delimiter);
    if (next == std::string_view::npos) return std::nullopt;
    auto part = formPart(body.substr(0, next));
    if (!part) return std::nullopt;
    parts.push_back(std::move(*part));
    body.remove_prefix(next + 2 + delimiter.size());
    if (body == "--\r\n") return parts;
    if (!body.starts_with("\r\n")) return std::nullopt;
    body.remove_prefix(2);
  }
}

}  // namespace stand_ins
