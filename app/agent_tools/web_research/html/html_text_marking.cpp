#include "app/agent_tools/web_research/html/html_text_marking.hpp"

#include <array>
#include <cstddef>

#include "foundation/text/uuid.hpp"

namespace wayfern {

std::string newHtmlEndMarker() {
  std::string marker = "dursa_";
  for (char digit : foundation::Uuid::random().text()) {
    if (digit != '-') marker.push_back(digit);
  }
  return marker;
}

namespace {

constexpr std::array<std::string_view, 4> kMarkingRawTextElements = {"script", "style", "textarea", "title"};

bool isAsciiLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
bool isAsciiLetterOrDigit(char byte) { return isAsciiLetter(byte) || (byte >= '0' && byte <= '9'); }
char asciiLower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }
bool isMarkingBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f'; }

// The position of the ">" ending the tag that starts at `start`, skipping quoted attribute values.
std::size_t markedTagEnd(std::string_view text, std::size_t start) {
  for (std::size_t position = start + 1; position < text.size(); ++position) {
    char byte = text[position];
    if (byte == '>') return position;
    if (byte == '"' || byte == '\'') {
      std::size_t closing = text.find(byte, position + 1);
      if (closing == std::string_view::npos) return std::string_view::npos;
      position = closing;
    }
  }
  return std::string_view::npos;
}

// Where "</name" followed by a blank, ">", "/" or the end of the text begins, from `start` on.
std::size_t rawTextEnd(std::string_view text, std::size_t start, std::string_view name) {
  for (std::size_t position = text.find("</", start); position != std::string_view::npos;
       position = text.find("</", position + 1)) {
    std::size_t nameEnd = position + 2 + name.size();
    if (nameEnd > text.size()) return std::string_view::npos;
    bool sameName = true;
    for (std::size_t index = 0; index < name.size() && sameName; ++index) {
      sameName = asciiLower(text[position + 2 + index]) == name[index];
    }
    if (!sameName) continue;
    if (nameEnd == text.size() || isMarkingBlank(text[nameEnd]) || text[nameEnd] == '>' || text[nameEnd] == '/') {
      return position;
    }
  }
  return std::string_view::npos;
}

class HtmlTextMarking {
 public:
  HtmlTextMarking(std::string_view text, std::string_view endMarker) : text_(text), marker_(endMarker) {
    out_.reserve(text.size() + text.size() / 16);
  }

  std::string run() {
    while (position_ < text_.size()) {
      std::size_t next = text_.find('<', position_);
      if (next == std::string_view::npos) {
        copyTo(text_.size());
        break;
      }
      copyTo(next);
      if (!markupAt(next)) return std::move(out_);
    }
    if (openPre_ > 0) out_.append(marker_);
    return std::move(out_);
  }

 private:
  void copyTo(std::size_t end) {
    out_.append(text_.substr(position_, end - position_));
    position_ = end;
  }

  // Handles what starts at the "<" at `start`; false when the text ends inside it.
  bool markupAt(std::size_t start) {
    if (text_.substr(start).starts_with("<!--")) {
      if (openPre_ > 0) out_.append(marker_);
      std::size_t end = text_.find("-->", start + 4);
      if (end == std::string_view::npos) {
        copyTo(text_.size());
        return false;
      }
      copyTo(end + 3);
      return true;
    }
    char after = start + 1 < text_.size() ? text_[start + 1] : '\0';
    if (!isAsciiLetter(after) && after != '/' && after != '!' && after != '?') {
      copyTo(start + 1);
      return true;
    }
    bool closing = after == '/';
    std::size_t nameStart = start + (closing ? 2 : 1);
    std::size_t nameEnd = nameStart;
    while (nameEnd < text_.size() && isAsciiLetterOrDigit(text_[nameEnd])) ++nameEnd;
    std::string name;
    for (std::size_t index = nameStart; index < nameEnd; ++index) name.push_back(asciiLower(text_[index]));
    if (openPre_ > 0 || (closing && name == "script")) out_.append(marker_);
    std::size_t end = markedTagEnd(text_, start);
    if (end == std::string_view::npos) {
      copyTo(text_.size());
      return false;
    }
    copyTo(end + 1);
    if (name == "pre") {
      if (!closing) ++openPre_;
      else if (openPre_ > 0) --openPre_;
    }
    if (!closing) return rawTextAfter(name);
    return true;
  }

  // After an opening tag of a raw-text element: its text is copied as it stands, up to its closing tag.
  bool rawTextAfter(const std::string& name) {
    bool rawText = false;
    for (std::string_view element : kMarkingRawTextElements) rawText = rawText || element == name;
    if (!rawText) return true;
    std::size_t end = rawTextEnd(text_, position_, name);
    if (end != std::string_view::npos) {
      copyTo(end);
      return true;
    }
    copyTo(text_.size());
    if (name == "script" || openPre_ > 0) out_.append(marker_);
    return false;
  }

  std::string_view text_;
  std::string_view marker_;
  std::string out_;
  std::size_t position_ = 0;
  std::size_t openPre_ = 0;
};

}  // namespace

std::string markHtmlText(std::string_view text, std::string_view endMarker) {
  return HtmlTextMarking(text, endMarker).run();
}

}  // namespace wayfern
