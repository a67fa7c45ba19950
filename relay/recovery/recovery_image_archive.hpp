#pragma once
// The archive of images that media recoveries took out of summary requests: content-addressed files in
// one folder per thread below the recovery media directory, plus one index per failed turn.
#include <expected>
#include <string>
#include <vector>

#include "relay/recovery/recovery_image_reference.hpp"

namespace relay {

// Archives the image of a base64 data URL (JPEG, PNG, WebP or GIF) as "<sha-256 hex><extension>" in the
// thread's folder, reusing an identical file already there. Gives the file's path.
std::expected<std::string, std::string> archiveRecoveryImage(const std::string& directory, const std::string& thread,
                                                             std::string_view imageURL);

// Writes "index-<failed turn>.json" in the thread's folder, replacing an earlier one only once the new
// one is completely written and flushed.
std::expected<void, std::string> saveRecoveryIndex(const std::string& directory, const std::string& thread,
                                                   const std::string& failedTurn,
                                                   const std::vector<RecoveryImageReference>& references);

std::string recoveryIndexPath(const std::string& directory, const std::string& thread, const std::string& failedTurn);

}  // namespace relay
