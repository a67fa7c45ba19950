// The frame list read straight from a Page.getFrameTree result's text. The text is checked as the
// provider's decoder checks it (syntax and UTF-8, nesting, equivalent keys, finite numbers), but into a
// read-only tree in one arena: strings point into the text where it holds them unescaped, and the whole
// tree is released at once, where a decoded value frees each of its maps and strings one by one.
#include <boost/json/basic_parser_impl.hpp>

#include <cstring>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <type_traits>
#include <unordered_set>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree_walk.hpp"
#include "browser_provider/values/json/browser_program_json_scalar_callbacks.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

// One value of the arena tree; containers' elements and members lie in the arena, side by side.
class TextNode {
 public:
  struct Member;
  enum class Kind : std::uint8_t { scalar, string, array, object };

  TextNode() noexcept : text_() {}
  static TextNode scalar() { return TextNode(); }
  static TextNode string(std::string_view text) {
    TextNode node;
    node.kind_ = Kind::string;
    node.text_ = text;
    return node;
  }
  static TextNode array(std::span<const TextNode> elements) {
    TextNode node;
    node.kind_ = Kind::array;
    node.elements_ = elements;
    return node;
  }
  static TextNode object(std::span<const Member> members) {
    TextNode node;
    node.kind_ = Kind::object;
    node.members_ = members;
    return node;
  }

  const std::string_view* ifString() const { return kind_ == Kind::string ? &text_ : nullptr; }
  const std::span<const TextNode>* ifArray() const { return kind_ == Kind::array ? &elements_ : nullptr; }
  const std::span<const Member>* ifObject() const { return kind_ == Kind::object ? &members_ : nullptr; }
  const TextNode* find(std::string_view name) const;
  const std::string_view* findString(std::string_view name) const {
    const auto* member = find(name);
    return member != nullptr ? member->ifString() : nullptr;
  }

 private:
  Kind kind_ = Kind::scalar;
  union {
    std::string_view text_;
    std::span<const TextNode> elements_;
    std::span<const Member> members_;
  };
};

struct TextNode::Member {
  std::string_view key;
  TextNode value;
};

const TextNode* TextNode::find(std::string_view name) const {
  if (kind_ != Kind::object) return nullptr;
  // Keys are unique (the reader refuses a repeated one), so the first match is the member.
  for (const auto& member : members_) {
    if (member.key == name) return &member.value;
  }
  return nullptr;
}

// Builds the arena tree from the parser's events with the decoder's rules: the same depth, the same
// refusal of keys equal or canonically equivalent to an earlier key of their object, finite numbers only.
class ArenaTreeBuilder : public BrowserProgramJSONScalarCallbacks<ArenaTreeBuilder> {
 public:

  ArenaTreeBuilder(std::string_view text, std::pmr::memory_resource& arena) : text_(text), arena_(&arena) {}

  std::optional<BrowserProgramJSONDecodeFailure> failure;
  TextNode result;


  bool on_array_begin(boost::system::error_code& ec) { return open(false, ec); }
  bool on_array_end(std::size_t, boost::system::error_code&) {
    const std::size_t start = levels_.back().start;
    std::span<const TextNode> elements = keep(std::span<const TextNode>(elements_).subspan(start));
    elements_.resize(start);
    levels_.pop_back();
    place(TextNode::array(elements));
    return true;
  }
  bool on_object_begin(boost::system::error_code& ec) { return open(true, ec); }
  bool on_object_end(std::size_t, boost::system::error_code&) {
    const std::size_t start = levels_.back().start;
    std::span<const TextNode::Member> members = keep(std::span<const TextNode::Member>(members_).subspan(start));
    members_.resize(start);
    levels_.pop_back();
    place(TextNode::object(members));
    return true;
  }

  bool on_string_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    pieces_.append(part.data(), part.size());
    return true;
  }
  bool on_string(boost::json::string_view part, std::size_t, boost::system::error_code& ec) {
    if (!admitsValue(ec)) return false;
    place(TextNode::string(completeText(part)));
    return true;
  }
  bool on_key_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
    pieces_.append(part.data(), part.size());
    return true;
  }
  bool on_key(boost::json::string_view part, std::size_t, boost::system::error_code& ec) {
    Level& level = levels_.back();
    level.key = completeText(part);
    if (!admitsKey(level)) return fail(BrowserProgramJSONDecodeFailure::equivalentKeys, ec);
    return true;
  }


 private:
  friend class BrowserProgramJSONScalarCallbacks<ArenaTreeBuilder>;
  // An open container: where its children start in the pending lists, and for an object the key
  // waiting for its value and what the key check needs.
  struct Level {
    bool isObject = false;
    std::size_t start = 0;
    std::string_view key;
    std::set<std::string, std::less<>> canonicalKeys;  // the canonical forms of the keys that are not ASCII
    std::unordered_set<std::string_view> exactKeys;  // filled once the object is too long to scan
  };
  // Objects up to this many members are searched key by key.
  static constexpr std::size_t kScannedMembers = 16;

  bool open(bool isObject, boost::system::error_code& ec) {
    if (!admitsValue(ec)) return false;
    levels_.emplace_back();
    levels_.back().isObject = isObject;
    levels_.back().start = isObject ? members_.size() : elements_.size();
    return true;
  }

  bool admitsValue(boost::system::error_code& ec) {
    if (levels_.size() > kMaximumEnclosing) return fail(BrowserProgramJSONDecodeFailure::depthExceeded, ec);
    return true;
  }

  bool scalar(boost::system::error_code& ec) {
    if (!admitsValue(ec)) return false;
    place(TextNode::scalar());
    return true;
  }

  bool hasExactKey(Level& level, std::string_view key) {
    const std::size_t count = members_.size() - level.start;
    if (count <= kScannedMembers) {
      for (std::size_t index = level.start; index < members_.size(); ++index) {
        if (members_[index].key == key) return true;
      }
      return false;
    }
    if (level.exactKeys.empty()) {
      for (std::size_t index = level.start; index < members_.size(); ++index) level.exactKeys.insert(members_[index].key);
    }
    return level.exactKeys.contains(key);
  }

  // Whether the level's key is equivalent to none of its object's keys so far. An ASCII key is its own
  // canonical form, so only the other keys' forms are kept.
  bool admitsKey(Level& level) {
    if (foundation::text::isASCII(level.key)) {
      return !hasExactKey(level, level.key) && !level.canonicalKeys.contains(level.key);
    }
    std::string canonical = foundation::text::canonicalForm(level.key);
    if (hasExactKey(level, canonical)) return false;
    return level.canonicalKeys.insert(std::move(canonical)).second;
  }

  void place(TextNode node) {
    if (levels_.empty()) {
      result = node;
      return;
    }
    Level& level = levels_.back();
    if (!level.isObject) {
      elements_.push_back(node);
      return;
    }
    members_.push_back({level.key, node});
    if (!level.exactKeys.empty()) level.exactKeys.insert(level.key);
  }

  // The text of a string or key: the parser's view when it lies in the text and came whole, else a copy
  // in the arena (an escaped string is unescaped in the parser's own buffer, which it reuses).
  std::string_view completeText(boost::json::string_view lastPart) {
    const std::string_view last(lastPart.data(), lastPart.size());
    if (pieces_.empty()) {
      const auto at = reinterpret_cast<std::uintptr_t>(last.data());
      const auto begin = reinterpret_cast<std::uintptr_t>(text_.data());
      if (at >= begin && at + last.size() <= begin + text_.size()) return last;
      return copy(last);
    }
    pieces_.append(last);
    const auto complete = copy(pieces_);
    pieces_.clear();
    return complete;
  }

  std::string_view copy(std::string_view text) {
    if (text.empty()) return {};
    auto* bytes = static_cast<char*>(arena_->allocate(text.size(), 1));
    std::memcpy(bytes, text.data(), text.size());
    return {bytes, text.size()};
  }

  template <class Element>
  std::span<const Element> keep(std::span<const Element> pending) {
    if (pending.empty()) return {};
    auto* kept = static_cast<Element*>(arena_->allocate(pending.size_bytes(), alignof(Element)));
    std::uninitialized_copy(pending.begin(), pending.end(), kept);
    return {kept, pending.size()};
  }

  bool fail(BrowserProgramJSONDecodeFailure why, boost::system::error_code& ec) {
    failure = why;
    ec = boost::json::error::syntax;
    return false;
  }

  std::string_view text_;
  std::pmr::memory_resource* arena_;
  std::vector<Level> levels_;
  std::vector<TextNode> elements_;  // the elements of the open arrays, outermost first
  std::vector<TextNode::Member> members_;  // the members of the open objects, outermost first
  std::string pieces_;  // the earlier parts of a string or key
};

// `read` of the result's "frameTree" node, the arena tree of `result` living while it runs.
template <class Read>
auto readFrameTreeText(std::string_view result, Read&& read)
    -> std::expected<typename std::invoke_result_t<Read, const TextNode&>::value_type, FrameTreeTextFailure> {
  // Room for the nodes and the copied strings of a typical answer in one block; it grows if needed.
  std::pmr::monotonic_buffer_resource arena(std::max<std::size_t>(result.size() / 2, 4'096));
  boost::json::parse_options options;
  // The builder counts depth itself; the parser's own limit only has to stay out of its way.
  options.max_depth = ArenaTreeBuilder::kMaximumEnclosing + 2;
  boost::json::basic_parser<ArenaTreeBuilder> parser(options, result, arena);
  boost::system::error_code ec;
  const std::size_t consumed = parser.write_some(false, result.data(), result.size(), ec);
  if (ec || consumed != result.size()) {
    return std::unexpected(parser.handler().failure.value_or(BrowserProgramJSONDecodeFailure::invalidText));
  }
  auto tree = frame_tree_walk::frameTreeOf(parser.handler().result);
  if (!tree) return std::unexpected(std::move(tree.error()));
  auto answer = read(**tree);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(*answer);
}

}  // namespace

std::expected<std::vector<BrowserPageFrame>, FrameTreeTextFailure> readBrowserPageFrames(std::string_view result) {
  return readFrameTreeText(result, [](const TextNode& tree) { return frame_tree_walk::collectFrames(tree); });
}

std::expected<BrowserPageFrame, FrameTreeTextFailure> readBrowserPageMainFrame(std::string_view result) {
  return readFrameTreeText(result, [](const TextNode& tree) { return frame_tree_walk::parseFrame(tree, true); });
}

}  // namespace browser_provider
