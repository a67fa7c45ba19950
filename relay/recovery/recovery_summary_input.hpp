#pragma once
// A compaction request of a media recovery, projected for one image policy: images archived on disk,
// those that may not keep their pixels replaced by text references, and an index of all of them.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <utility>

namespace relay {

enum class RecoveryImagePolicy : std::uint8_t { recentToolImages = 0, userImages = 1, textOnly = 2 };

class RecoverySummaryInput {
 public:
  RecoverySummaryInput(std::string body, std::string directory, std::string thread, std::string failedTurn)
      : body_(std::move(body)), directory_(std::move(directory)), thread_(std::move(thread)), failedTurn_(std::move(failedTurn)) {}

  // The body to send under this policy; the body itself, byte for byte, when no image had to be replaced.
  std::expected<std::string, std::string> project(RecoveryImagePolicy policy);
  // Whether a projection wrote an index.
  bool indexed() const { return indexed_; }

 private:
  std::string body_;
  std::string directory_;
  std::string thread_;
  std::string failedTurn_;
  std::map<std::pair<std::size_t, std::size_t>, std::string> archived_;  // (item, part) -> archived path
  bool indexed_ = false;
};

}  // namespace relay
