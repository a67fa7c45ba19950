#include "relay/recovery/recovery_image_reference.hpp"

#include <fmt/format.h>

#include "relay/body/json_object.hpp"

namespace relay {

std::string quotedText(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          quoted += fmt::format("\\x{:02x}", byte);
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

std::string RecoveryImageReference::summaryText() const {
  const std::size_t item = itemIndex + 1;
  const std::size_t part = partIndex + 1;
  std::string sentence;
  if (source == "output" && !callID.empty()) {
    sentence = fmt::format("Tool image from call {}, output part {}.", quotedText(callID), part);
  } else if (source == "output") {
    sentence = fmt::format("Tool image in input item {}, output part {}.", item, part);
  } else {
    sentence = fmt::format("User image in input item {}, content part {}.", item, part);
  }
  if (fileID.empty()) return sentence + " Read the original for visual details: " + path;
  return fmt::format("{} Original image is a provider file, ID {}.", sentence, quotedText(fileID));
}

std::string encodeRecoveryIndex(const std::vector<RecoveryImageReference>& references) {
  std::string text = "[";
  for (const auto& reference : references) {
    if (text.size() > 1) text += ',';
    text += fmt::format(R"({{"itemIndex":{},"partIndex":{},"source":{})", reference.itemIndex, reference.partIndex,
                        encodeJsonString(reference.source));
    if (!reference.callID.empty()) text += ",\"callId\":" + encodeJsonString(reference.callID);
    if (!reference.path.empty()) text += ",\"path\":" + encodeJsonString(reference.path);
    if (!reference.fileID.empty()) text += ",\"fileId\":" + encodeJsonString(reference.fileID);
    text += reference.pixelsInSummary ? ",\"pixelsInSummary\":true}" : ",\"pixelsInSummary\":false}";
  }
  return text + "]";
}

}  // namespace relay
