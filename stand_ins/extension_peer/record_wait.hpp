#pragma once
// The host's discovery record, as both sides of the stand-in find it: the first record file in the
// record directory of this environment, waited for up to ten seconds.
#include <optional>
#include <string>

namespace extension_peer {

std::optional<std::string> waitForRecordText();

}  // namespace extension_peer
