#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"

#include "app/agent_runtime/protocol/vaded_inbound_classification.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/json/json_white_space.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

VadedJSONLCodec::VadedJSONLCodec(std::int64_t maximumLineByteCount, std::int64_t maximumJSONDepth,
                                 std::int64_t maximumJSONNodeCount)
    : maximumLineByteCount_(maximumLineByteCount),
      maximumJSONDepth_(maximumJSONDepth),
      maximumJSONNodeCount_(maximumJSONNodeCount) {
  // A limit below 1 is the owner's programming error, not a condition to report.
  foundation::requireAtLeastOne(maximumLineByteCount, "the JSON Lines codec's line byte limit");
  foundation::requireAtLeastOne(maximumJSONDepth, "the JSON Lines codec's depth limit");
  foundation::requireAtLeastOne(maximumJSONNodeCount, "the JSON Lines codec's node limit");
}

std::expected<VadedInboundEnvelope, VadedProtocolFailure> VadedJSONLCodec::decodeInboundLine(
    std::string_view line) const {
  if (line.empty()) return std::unexpected(VadedProtocolFailure::emptyLine());
  const auto byteCount = static_cast<std::int64_t>(line.size());
  if (byteCount > maximumLineByteCount_) {
    return std::unexpected(VadedProtocolFailure::lineByteLimitExceeded(maximumLineByteCount_, byteCount));
  }

  // The UTF-8 check comes before the scan, but costs a pass of its own only when something fails:
  // the scan checks the UTF-8 of every byte it accepts outside ASCII (in strings and number runs),
  // so a line it accepts up to trailing whitespace is known to be UTF-8. When the scan fails or
  // other bytes follow the value, the whole line is checked so that bad UTF-8 anywhere still wins.
  const auto failedAfterUTF8Check = [line](VadedProtocolFailure failure) {
    if (!foundation::text::isValidUTF8(line)) return VadedProtocolFailure::invalidUTF8();
    return failure;
  };
  std::int64_t nodeCount = 0;
  const auto valueEnd = scanStrictJSONValue(line, foundation::skipJsonWhiteSpace(line, 0),
                                            {maximumJSONDepth_, maximumJSONNodeCount_}, 0, nodeCount);
  if (!valueEnd) return std::unexpected(failedAfterUTF8Check(valueEnd.error()));
  if (foundation::skipJsonWhiteSpace(line, *valueEnd) != line.size()) {
    return std::unexpected(failedAfterUTF8Check(VadedProtocolFailure::invalidJSON()));
  }

  // The scan has enforced depth and member uniqueness, so the parser repeats neither check.
  foundation::JsonReadOptions options;
  options.maximumDepth = static_cast<std::size_t>(maximumJSONDepth_);
  options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
  options.allowScalarTopLevel = true;
  auto value = foundation::readJson(line, options);
  if (!value) return std::unexpected(VadedProtocolFailure::invalidJSON());
  return classifyInboundValue(std::move(*value));
}

}  // namespace wayfern
