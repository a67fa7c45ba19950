#pragma once
// The steps of a `--script` option of the download host program, for a person to slow or fail a download:
// a comma-separated list of "status:<code>" (an answer with that status) and "slow:<bytes>:<milliseconds>"
// (the file, that many bytes at a time with that pause between them), taken by one request each.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "stand_ins/download_host/download_host.hpp"

namespace stand_ins {

// The steps, or what is wrong with the text.
std::expected<std::vector<DownloadStep>, std::string> parseDownloadScript(std::string_view text);

}  // namespace stand_ins
