#pragma once
// One image of a summary request: where it sits in the input, where its archived copy lies and whether
// the summary request carried its pixels. The index file is the list of these, in input order.
#include <cstddef>
#include <string>
#include <vector>

namespace relay {

struct RecoveryImageReference {
  std::size_t itemIndex = 0;
  std::size_t partIndex = 0;
  std::string source = {};  // "content" (a user message) or "output" (a tool call's output)
  std::string callID = {};
  std::string path = {};
  std::string fileID = {};
  bool pixelsInSummary = false;

  // The text that stands in for the image when it does not keep its pixels.
  std::string summaryText() const;
  friend bool operator==(const RecoveryImageReference&, const RecoveryImageReference&) = default;
};

// The compact JSON array of the references, members in declared order, empty texts left out.
std::string encodeRecoveryIndex(const std::vector<RecoveryImageReference>& references);

// The text double-quoted with backslash escapes for quotes, backslashes and non-printable characters.
std::string quotedText(std::string_view text);

}  // namespace relay
