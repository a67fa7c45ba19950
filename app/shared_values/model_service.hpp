#pragma once
// Which model service a conversation talks to.
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// `corvane`: the maker's model service, reached through the account ("corvane").
// `vodidud`: the user's own VodiDUD account ("vodidud").
FOUNDATION_NAMED_ENUM(ModelService, corvane, vodidud);

std::string_view rawValue(ModelService service);

foundation::Json toJSON(ModelService service);
foundation::Decoded<ModelService> fromJSON(const foundation::Json& json, foundation::JsonTag<ModelService>);

}  // namespace wayfern
