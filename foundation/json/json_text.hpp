#pragma once
// Reading JSON text into `Json` and writing `Json` as text. Boost.JSON parses behind this header.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace foundation {

enum class DuplicateMemberPolicy {
  reject,              // a repeated member name fails the parse
  rejectEquivalent,    // as reject, canonically equivalent names counting as the same name
  keepLast,            // the last occurrence wins
  rejectListed,        // as reject for the names `JsonReadOptions::isListedMember` accepts, else keepLast
};

// Whether a repeated member name fails the parse: the names of the members that hold its object
// (outermost first, arrays left out; empty at the top level) and the repeated name. Asked only when a
// name repeats, so a caller may keep the last name asked to report it.
class ListedMemberTest {
 public:
  virtual ~ListedMemberTest() = default;
  virtual bool isListed(std::span<const std::string> enclosingMembers, std::string_view name) const = 0;
};

struct JsonReadOptions {
  std::size_t maximumDepth = 64;  // containers that may enclose a value; at least 1
  DuplicateMemberPolicy duplicateMembers = DuplicateMemberPolicy::reject;
  bool allowScalarTopLevel = true;
  const ListedMemberTest* isListedMember = nullptr;  // for DuplicateMemberPolicy::rejectListed
};

enum class JsonReadError {
  invalidSyntax,         // not JSON text, trailing bytes, invalid UTF-8
  depthExceeded,
  duplicateMember,
  scalarTopLevel,        // the options require an object or array at the top
  numberOutOfRange,      // a number that does not fit a double
};

std::string_view describe(JsonReadError error);

std::expected<Json, JsonReadError> readJson(std::string_view text, const JsonReadOptions& options = {});

struct JsonWriteOptions {
  bool escapeSlash = false;  // write "/" as "\/"
  // Room taken for the text up front (for example the size of an earlier write of a like document),
  // so a large text is not grown, copied and faulted in step by step.
  std::size_t expectedBytes = 0;
};

enum class JsonWriteError { nonFiniteNumber };

// Compact text, members sorted by name, non-ASCII written as UTF-8. A double that holds an integral
// value is written with ".0" so it reads back as a number, not an integer.
std::expected<std::string, JsonWriteError> writeJson(const Json& value, const JsonWriteOptions& options = {});

// Where `writeJsonMembers` hands its text, a piece at a time, in order.
using JsonTextSink = std::function<void(std::string_view piece)>;

struct JsonMemberReference {
  std::string_view name;
  const Json& value;
};

// The text `writeJson` writes for the object of `members` (given in ascending name order), handed to
// `sink` in pieces of a few KiB as it is written, so that a digest of a large document never holds the
// whole text. A long string that comes again as the next long string (a value both in a call and in its
// rendering) is escaped once. After a failure the sink may have been given part of the text.
std::expected<void, JsonWriteError> writeJsonMembers(std::span<const JsonMemberReference> members,
                                                     const JsonTextSink& sink, const JsonWriteOptions& options = {});

// The same text written piece by piece, for a renderer that would otherwise build one large `Json` only
// to write it: it writes each part as it goes, so no tree of the whole document is made and freed. The
// caller gives an object's members in ascending name order (as `writeJson` writes them) and closes
// what it opens; the text is then byte for byte what `writeJson` writes for the same document.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(const JsonWriteOptions& options = {});
  ~JsonTextWriter();
  JsonTextWriter(const JsonTextWriter&) = delete;
  JsonTextWriter& operator=(const JsonTextWriter&) = delete;

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // Inside an object, before each member's value.
  void name(std::string_view memberName);
  // A whole value; a non-finite number fails the text, which `take` then reports.
  void value(const Json& value);

  std::expected<std::string, JsonWriteError> take() &&;

 private:
  class Text;
  std::unique_ptr<Text> text_;
};

}  // namespace foundation
