#pragma once
// The fold under which a search matches: case, diacritics and character width are ignored, the same way
// whatever the person's locale ("Émile", "emile" and full-width "ｅｍｉｌｅ" fold alike).
#include <string>
#include <string_view>

namespace foundation::text {

// Canonical decomposition, nonspacing marks dropped, full-width ASCII forms and the ideographic space
// taken as their ordinary forms, full case folding, then canonical composition.
std::string searchFold(std::string_view utf8);

}  // namespace foundation::text
