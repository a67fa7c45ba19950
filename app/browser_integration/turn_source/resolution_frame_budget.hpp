#pragma once
// Fits a turn-source answer into one frame of at most 16,384 bytes. An available resolution that is too
// large shrinks step by step in a fixed order (the connection diagnostic, the URL reads, the window-id
// lists, the window title, the geometry group, then the whole window evidence), each step leaving its
// named marker; nothing but "connectionPreparation" and "chromeWindowEvidence" is ever changed.
#include <expected>
#include <string>

#include "app/browser_integration/turn_source/browser_turn_source_values.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

inline constexpr std::size_t kTurnSourceFrameByteLimit = 16384;

// `invalidFrame` when a resolution over the limit is not an available one with a source and evidence
// object, or still does not fit once its evidence is reduced to a status; `jsonInvalid` when it cannot
// be written.
std::expected<foundation::JsonObject, BrowserTurnSourceFailure> fitResolutionToFrameBudget(
    foundation::JsonObject resolution);

// The source context as sorted-key JSON text, reduced as the answer frame requires.
std::expected<std::string, BrowserTurnSourceFailure> encodeSourceContext(foundation::JsonObject context);

}  // namespace wayfern
