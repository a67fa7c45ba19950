#include "browser_provider/values/json/browser_program_json_selection.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

const BrowserProgramJSONSelection kWhole;

// Builds the selected values from the parser's events. A value left out is counted through, container by
// container, and nothing of it is kept; kept numbers take the forms the decoder gives them.
class SelectingBuilder {
 public:
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);

  explicit SelectingBuilder(const BrowserProgramJSONSelection& selection) : next_(&selection) {}

  std::optional<BrowserProgramJSONDecodeFailure> failure;
  Json result;

  bool on_document_begin(boost::system::error_code&) { return true; }
  bool on_document_end(boost::system::error_code&) { return true; }
  bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }

  bool on_array_begin(boost::system::error_code&) { return open(JsonArray{}); }
  bool on_array_end(std::size_t, boost::system::error_code&) { return close(); }
  bool on_object_begin(boost::system::error_code&) { return open(JsonObject{}); }
  bool on_object_end(std::size_t, boost::system::error_code&) { return close(); }

  bool on_key_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    if (skipped_ == 0) pieces_.append(part.data(), part.size());
    return true;
  }
  bool on_key(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    if (skipped_ > 0) return true;
    Frame& frame = frames_.back();
    frame.key = completeText(part);
    next_ = frame.selection->keepsWhole() ? &kWhole : frame.selection->member(frame.key);
    return true;
  }

  bool on_string_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    if (skipped_ == 0 && next_ != nullptr) pieces_.append(part.data(), part.size());
    return true;
  }
  bool on_string(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    if (skipped_ > 0 || next_ == nullptr) return true;
    return place(Json(completeText(part)));
  }

  bool on_number_part(boost::json::string_view, boost::system::error_code&) { return true; }
  bool on_int64(std::int64_t value, boost::json::string_view, boost::system::error_code&) {
    return scalar(static_cast<long long>(value));
  }
  bool on_uint64(std::uint64_t value, boost::json::string_view, boost::system::error_code&) {
    return scalar(static_cast<unsigned long long>(value));
  }
  bool on_double(double value, boost::json::string_view, boost::system::error_code& ec) {
    if (!std::isfinite(value)) {
      failure = BrowserProgramJSONDecodeFailure::nonFiniteNumber;
      ec = boost::json::error::syntax;
      return false;
    }
    return scalar(value);
  }
  bool on_bool(bool value, boost::system::error_code&) { return scalar(value); }
  bool on_null(boost::system::error_code&) { return scalar(nullptr); }

 private:
  // An open container kept, the selection its elements or members are read by, and the key of the member
  // whose value comes next.
  struct Frame {
    Json container;
    const BrowserProgramJSONSelection* selection = nullptr;
    std::string key;
  };

  bool open(Json container) {
    if (skipped_ > 0 || next_ == nullptr) {
      ++skipped_;
      return true;
    }
    frames_.push_back({std::move(container), next_, {}});
    return true;
  }

  bool close() {
    // A left-out value is always an object's member: the next member is selected by its own key.
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    Json container = std::move(frames_.back().container);
    frames_.pop_back();
    return place(std::move(container));
  }

  template <class Value>
  bool scalar(Value value) {
    if (skipped_ > 0 || next_ == nullptr) return true;
    return place(Json(value));
  }

  bool place(Json value) {
    if (frames_.empty()) {
      result = std::move(value);
      return true;
    }
    Frame& frame = frames_.back();
    if (auto* array = frame.container.ifArray()) {
      array->push_back(std::move(value));
      next_ = frame.selection;
    } else {
      frame.container.ifObject()->emplace(std::move(frame.key), std::move(value));
      next_ = nullptr;
    }
    return true;
  }

  std::string completeText(boost::json::string_view lastPart) {
    if (pieces_.empty()) return std::string(lastPart.data(), lastPart.size());
    pieces_.append(lastPart.data(), lastPart.size());
    std::string complete = std::move(pieces_);
    pieces_.clear();
    return complete;
  }

  std::vector<Frame> frames_;
  const BrowserProgramJSONSelection* next_;  // the next value's selection; nullptr leaves it out
  std::size_t skipped_ = 0;                  // the open containers of a value left out
  std::string pieces_;                       // the earlier parts of a string or key
};

}  // namespace

const BrowserProgramJSONSelection* BrowserProgramJSONSelection::member(std::string_view name) const {
  for (const auto& each : members_) {
    if (each.name == name) return &each.selection;
  }
  return nullptr;
}

std::expected<foundation::Json, BrowserProgramJSONDecodeFailure> decodeSelectedJSON(
    std::string_view checkedText, const BrowserProgramJSONSelection& selection) {
  boost::json::parse_options options;
  options.max_depth = kBrowserProgramJSONMaximumDepth;
  boost::json::basic_parser<SelectingBuilder> parser(options, selection);
  boost::system::error_code ec;
  const std::size_t consumed = parser.write_some(false, checkedText.data(), checkedText.size(), ec);
  if (ec || consumed != checkedText.size()) {
    return std::unexpected(parser.handler().failure.value_or(BrowserProgramJSONDecodeFailure::invalidText));
  }
  return std::move(parser.handler().result);
}

}  // namespace browser_provider
