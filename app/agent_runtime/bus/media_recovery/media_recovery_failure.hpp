#pragma once
// Why a media recovery's compaction did not give it a compacted thread to continue.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MediaRecoveryFailure, invalidAcceptance, compactionFailed, timedOut);

}  // namespace wayfern
