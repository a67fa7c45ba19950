#pragma once
// A refusal of the model service as the engines render it: the members the account chose to show the
// model, set over the rendering's own (the account's rule, applied where the refusal was read).
#include "foundation/json/json.hpp"

namespace wayfern {

void addRejectionEvidence(foundation::JsonObject& object, const foundation::JsonObject& modelFacingEvidence);

}  // namespace wayfern
