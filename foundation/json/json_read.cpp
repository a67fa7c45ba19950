#include <boost/container/small_vector.hpp>
#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace foundation {

namespace {

// Builds `Json` straight from the parser's events, enforcing our depth and member rules.
class DocumentBuilder {
 public:
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);

  explicit DocumentBuilder(const JsonReadOptions& options) : options_(options) {}

  std::optional<JsonReadError> failure;
  Json result;

  bool on_document_begin(boost::system::error_code&) { return true; }
  bool on_document_end(boost::system::error_code&) { return true; }

  bool on_array_begin(boost::system::error_code& ec) {
    if (!beginValue(ec)) return false;
    frames_.emplace_back(JsonArray{});
    return true;
  }
  bool on_array_end(std::size_t, boost::system::error_code& ec) { return endContainer(ec); }

  bool on_object_begin(boost::system::error_code& ec) {
    if (!beginValue(ec)) return false;
    frames_.emplace_back(JsonObject{});
    return true;
  }
  bool on_object_end(std::size_t, boost::system::error_code& ec) { return endContainer(ec); }

  bool on_string_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    text_.append(part.data(), part.size());
    return true;
  }
  bool on_string(boost::json::string_view part, std::size_t, boost::system::error_code& ec) {
    return scalar(completeText(part), ec);
  }
  bool on_key_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    text_.append(part.data(), part.size());
    return true;
  }
  bool on_key(boost::json::string_view part, std::size_t, boost::system::error_code& ec) {
    Frame& frame = frames_.back();
    frame.key = completeText(part);
    const auto* object = frame.container.ifObject();
    switch (options_.duplicateMembers) {
      case DuplicateMemberPolicy::reject:
        if (object->contains(frame.key)) return fail(JsonReadError::duplicateMember, ec);
        break;
      case DuplicateMemberPolicy::rejectEquivalent:
        if (!admitsEquivalentKey(frame, *object)) return fail(JsonReadError::duplicateMember, ec);
        break;
      case DuplicateMemberPolicy::keepLast:
        break;
      case DuplicateMemberPolicy::rejectListed:
        if (object->contains(frame.key) && options_.isListedMember && options_.isListedMember->isListed(enclosingMembers(), frame.key)) {
          return fail(JsonReadError::duplicateMember, ec);
        }
        break;
    }
    return true;
  }

  bool on_number_part(boost::json::string_view part, boost::system::error_code&) {
    numberText_.append(part.data(), part.size());
    return true;
  }
  bool on_int64(std::int64_t value, boost::json::string_view, boost::system::error_code& ec) {
    numberText_.clear();
    return scalar(static_cast<long long>(value), ec);
  }
  bool on_uint64(std::uint64_t value, boost::json::string_view, boost::system::error_code& ec) {
    numberText_.clear();
    return scalar(static_cast<unsigned long long>(value), ec);
  }
  bool on_double(double value, boost::json::string_view part, boost::system::error_code& ec) {
    value = correctlyRounded(value, part);
    if (!std::isfinite(value)) return fail(JsonReadError::numberOutOfRange, ec);
    return scalar(value, ec);
  }
  bool on_bool(bool value, boost::system::error_code& ec) { return scalar(value, ec); }
  bool on_null(boost::system::error_code& ec) { return scalar(nullptr, ec); }
  bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }

 private:
  struct Frame {
    template <class Container>
    explicit Frame(Container empty) : container(std::move(empty)) {}
    Json container;
    std::string key;
    std::set<std::string> canonicalKeys;  // the canonical forms of the object's keys that are not ASCII
  };

  // The names under which the open objects sit, outermost first (the innermost frame is the object itself).
  std::vector<std::string> enclosingMembers() const {
    std::vector<std::string> names;
    for (std::size_t index = 0; index + 1 < frames_.size(); ++index) {
      if (frames_[index].container.ifObject() != nullptr) names.push_back(frames_[index].key);
    }
    return names;
  }

  // Whether the frame's key is equivalent to none of the object's keys so far. An ASCII key is its own
  // canonical form, so only the other keys' forms are kept: objects of ASCII keys cost no normalisation.
  static bool admitsEquivalentKey(Frame& frame, const JsonObject& object) {
    if (text::isASCII(frame.key)) return !object.contains(frame.key) && !frame.canonicalKeys.contains(frame.key);
    std::string canonical = text::canonicalForm(frame.key);
    if (object.contains(canonical)) return false;
    return frame.canonicalKeys.insert(std::move(canonical)).second;
  }

  // This parser version may round a decimal text to a neighbouring double, so the shortest text
  // our writer prints would not always read back to the same value: read the text again with
  // correct rounding. Out of range, the parser's value stands (infinity fails, underflow gives 0).
  double correctlyRounded(double parsed, boost::json::string_view lastPart) {
    std::string_view text(lastPart.data(), lastPart.size());
    if (!numberText_.empty()) {
      numberText_.append(lastPart.data(), lastPart.size());
      text = numberText_;
    }
    double exact = parsed;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), exact);
    numberText_.clear();
    return error == std::errc() && end == text.data() + text.size() ? exact : parsed;
  }

  // The text of a string or key whose earlier parts, if any, are in text_.
  std::string completeText(boost::json::string_view lastPart) {
    if (text_.empty()) return std::string(lastPart.data(), lastPart.size());
    text_.append(lastPart.data(), lastPart.size());
    std::string complete = std::move(text_);
    text_.clear();
    return complete;
  }

  bool fail(JsonReadError error, boost::system::error_code& ec) {
    failure = error;
    ec = boost::json::error::syntax;
    return false;
  }

  bool beginValue(boost::system::error_code& ec) {
    if (frames_.size() > options_.maximumDepth) return fail(JsonReadError::depthExceeded, ec);
    return true;
  }

  // `value` is what a Json is constructed from, so it is built in its place, not moved there.
  template <class Value>
  bool scalar(Value&& value, boost::system::error_code& ec) {
    if (!beginValue(ec)) return false;
    if (frames_.empty() && !options_.allowScalarTopLevel) return fail(JsonReadError::scalarTopLevel, ec);
    place(std::forward<Value>(value));
    return true;
  }

  bool endContainer(boost::system::error_code&) {
    Json finished = std::move(frames_.back().container);
    frames_.pop_back();
    place(std::move(finished));
    return true;
  }

  template <class Value>
  void place(Value&& value) {
    if (frames_.empty()) {
      result = Json(std::forward<Value>(value));
      return;
    }
    Frame& frame = frames_.back();
    if (auto* array = frame.container.ifArray()) {
      array->emplace_back(std::forward<Value>(value));
      return;
    }
    // A repeated name reaches here only when the last occurrence wins; try_emplace leaves
    // `value` untouched when the name exists.
    auto [member, inserted] = frame.container.ifObject()->try_emplace(std::move(frame.key), std::forward<Value>(value));
    if (!inserted) member->second = Json(std::forward<Value>(value));
    frame.key.clear();
  }

  const JsonReadOptions& options_;
  // Inline room for the nesting of typical documents: no allocation, and frames are not moved.
  boost::container::small_vector<Frame, 12> frames_;
  std::string text_;
  std::string numberText_;  // the earlier parts of a number split across input chunks
};

}  // namespace

std::string_view describe(JsonReadError error) {
  switch (error) {
    case JsonReadError::invalidSyntax: return "the text is not valid JSON";
    case JsonReadError::depthExceeded: return "the JSON nests deeper than allowed";
    case JsonReadError::duplicateMember: return "an object repeats a member name";
    case JsonReadError::scalarTopLevel: return "the JSON text must hold an object or an array";
    case JsonReadError::numberOutOfRange: return "a number is too large to represent";
  }
  return "the JSON could not be read";
}

std::expected<Json, JsonReadError> readJson(std::string_view text, const JsonReadOptions& options) {
  boost::json::parse_options parseOptions;
  // Our builder counts depth itself; the parser's own limit only has to stay out of its way.
  parseOptions.max_depth = options.maximumDepth + 2;
  boost::json::basic_parser<DocumentBuilder> parser(parseOptions, options);
  boost::system::error_code ec;
  const std::size_t consumed = parser.write_some(false, text.data(), text.size(), ec);
  if (ec || consumed != text.size()) {
    if (parser.handler().failure) return std::unexpected(*parser.handler().failure);
    return std::unexpected(JsonReadError::invalidSyntax);
  }
  return std::move(parser.handler().result);
}

}  // namespace foundation
