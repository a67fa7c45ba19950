#pragma once
// What the provider's checking handlers of Boost.JSON's parser do alike, as the decoder does: no limit of
// the parser's own but the decoder's depth, finite numbers only, and numbers, booleans and nulls taken as
// scalars, comments as nothing. A handler derives from BrowserProgramJSONScalarCallbacks<Handler> and gives
// it `scalar(ec)` and `fail(why, ec)`.
#include <boost/json/string_view.hpp>
#include <boost/system/error_code.hpp>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// A number as the parser hands it over, perhaps in parts. The parser may round a decimal text to a
// neighbouring double: one it takes for infinite is read again with correct rounding before it is refused.
class BrowserProgramJSONNumberText {
 public:
  void addPart(boost::json::string_view part) { earlierParts_.append(part.data(), part.size()); }

  // Whether the number ending in `lastPart`, which the parser read as `parsed`, is finite; it ends the parts.
  bool endsFinite(double parsed, boost::json::string_view lastPart) {
    if (std::isfinite(parsed)) {
      earlierParts_.clear();
      return true;
    }
    earlierParts_.append(lastPart.data(), lastPart.size());
    double exact = parsed;
    const char* last = earlierParts_.data() + earlierParts_.size();
    const auto [end, error] = std::from_chars(earlierParts_.data(), last, exact);
    earlierParts_.clear();
    return error == std::errc() && end == last && std::isfinite(exact);
  }

  // An integer ends the parts too.
  void end() { earlierParts_.clear(); }

 private:
  std::string earlierParts_;
};

template <class Handler>
class BrowserProgramJSONScalarCallbacks {
 public:
  // The parser's own limits are off: the handler applies the decoder's.
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);

  // Containers that may enclose a value, as the decoder counts them.
  static constexpr std::size_t kMaximumEnclosing = kBrowserProgramJSONMaximumDepth - 1;
  bool on_document_begin(boost::system::error_code&) { return true; }
  bool on_document_end(boost::system::error_code&) { return true; }
  bool on_number_part(boost::json::string_view part, boost::system::error_code&) {
    number_.addPart(part);
    return true;
  }
  bool on_int64(std::int64_t, boost::json::string_view, boost::system::error_code& ec) { return integerEnd(ec); }
  bool on_uint64(std::uint64_t, boost::json::string_view, boost::system::error_code& ec) { return integerEnd(ec); }
  bool on_double(double value, boost::json::string_view part, boost::system::error_code& ec) {
    if (!number_.endsFinite(value, part)) {
      return static_cast<Handler&>(*this).fail(BrowserProgramJSONDecodeFailure::nonFiniteNumber, ec);
    }
    return static_cast<Handler&>(*this).scalar(ec);
  }
  bool on_bool(bool, boost::system::error_code& ec) { return static_cast<Handler&>(*this).scalar(ec); }
  bool on_null(boost::system::error_code& ec) { return static_cast<Handler&>(*this).scalar(ec); }
  bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }

 private:
  bool integerEnd(boost::system::error_code& ec) {
    number_.end();
    return static_cast<Handler&>(*this).scalar(ec);
  }

  BrowserProgramJSONNumberText number_;
};

}  // namespace browser_provider
