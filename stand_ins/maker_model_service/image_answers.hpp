#pragma once
// The image routes of the model service as the image tools reach them: the answers of a generation or
// an edit ({"created", "size", "data": [{"b64_json"}], "output_format"}) in the shapes a test scripts,
// and the parts of a multipart/form-data edit request as the service reads them.
#include <optional>
#include <string>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

struct ImageAnswerShape {
  std::string outputFormat = "png";
  int items = 1;             // "data" holds the image this many times
  bool withCreated = true;   // without "created" the answer misses a required member
  std::string size = "1024x1024";
};

// A 200 answer carrying `imageBytes` (base64-encoded here) in the given shape.
StandInResponse imageGenerationAnswer(const std::string& imageBytes, const ImageAnswerShape& shape = {});

struct StandInFormPart {
  std::string name;
  std::optional<std::string> filename;
  std::optional<std::string> contentType;
  std::string bytes;
};

// The parts of a multipart/form-data body under the boundary its "Content-Type" names; nothing when the
// request is not such a body or a part is malformed.
std::optional<std::vector<StandInFormPart>> formParts(const StandInRequest& request);

}  // namespace stand_ins
