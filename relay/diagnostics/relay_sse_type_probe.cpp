#include "relay/diagnostics/relay_sse_type_probe.hpp"

#include "relay/body/json_object.hpp"
#include "relay/body/json_scanner.hpp"

namespace relay {
namespace {

constexpr std::size_t kProbeCaptureLimit = 512;
constexpr std::size_t kProbeBracketLimit = 1024;

}  // namespace

void RelayEventTypeProbe::feed(char byte) {
  if (invalid_) return;
  if (inString_) {
    if (capturing_ != Capture::nothing && !captureAbandoned_) {
      if (capture_.size() < kProbeCaptureLimit) {
        capture_ += byte;
      } else {
        captureAbandoned_ = true;
      }
    }
    if (escaped_) {
      escaped_ = false;
      return;
    }
    if (byte == '\\') {
      escaped_ = true;
      return;
    }
    if (static_cast<unsigned char>(byte) < 0x20) {
      invalid_ = true;
      return;
    }
    if (byte != '"') return;
    inString_ = false;
    if (capturing_ != Capture::nothing && !captureAbandoned_) {
      const auto text = decodeJsonString(capture_);
      if (!text) {
        invalid_ = true;
        return;
      }
      if (capturing_ == Capture::name) {
        currentName_ = *text;
      } else if (typeFound_) {
        invalid_ = true;  // two "type" members in one event
      } else {
        type_ = *text;
        typeFound_ = true;
      }
    }
    capturing_ = Capture::nothing;
    return;
  }
  if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n') return;
  if (closed_ || (open_.empty() && byte != '{')) {
    invalid_ = true;
    return;
  }
  if (byte == '"') {
    inString_ = true;
    capture_.assign(1, '"');
    captureAbandoned_ = false;
    capturing_ = Capture::nothing;
    if (open_.size() == 1 && (lastSignificant_ == '{' || lastSignificant_ == ',')) {
      currentName_.clear();
      capturing_ = Capture::name;
    } else if (open_.size() == 1 && lastSignificant_ == ':' && currentName_ == "type") {
      capturing_ = Capture::type;
    }
  } else if (byte == '{' || byte == '[') {
    if (open_.size() >= kProbeBracketLimit) {
      invalid_ = true;
      return;
    }
    open_.push_back(byte);
  } else if (byte == '}' || byte == ']') {
    if (open_.empty() || open_.back() != (byte == '}' ? '{' : '[')) {
      invalid_ = true;
      return;
    }
    open_.pop_back();
    if (open_.empty()) closed_ = true;
  }
  lastSignificant_ = byte;
}

std::size_t RelayEventTypeProbe::inertPrefix(std::string_view bytes) const {
  if (invalid_ || !inString_ || escaped_ || (capturing_ != Capture::nothing && !captureAbandoned_)) return 0;
  return plainJsonStringRun(bytes);
}

std::string RelayEventTypeProbe::result() const {
  if (invalid_ || !closed_ || inString_ || !typeFound_) return {};
  return type_;
}

std::size_t RelaySSETypeProbe::inertPrefix(std::string_view bytes) {
  if (!dataLine_ || skipSpace_) return 0;
  const std::size_t count = scanner_.inertPrefix(bytes);
  lineLength_ += count;
  return count;
}

std::optional<std::string> RelaySSETypeProbe::feed(char byte) {
  if (byte == '\n') {
    std::optional<std::string> ended;
    if (dataLine_) {
      scanner_.feed('\n');
    } else if (lineLength_ == 0) {
      ended = scanner_.result();
      scanner_.reset();
    }
    firstBytes_.clear();
    dataLine_ = false;
    skipSpace_ = false;
    lineLength_ = 0;
    return ended;
  }
  if (byte != '\r') ++lineLength_;
  if (dataLine_) {
    if (skipSpace_) {
      skipSpace_ = false;
      if (byte == ' ') return std::nullopt;
    }
    scanner_.feed(byte);
  } else if (firstBytes_.size() < 5) {
    firstBytes_ += byte;
    if (firstBytes_ == "data:") {
      dataLine_ = true;
      skipSpace_ = true;
    }
  }
  return std::nullopt;
}

}  // namespace relay
