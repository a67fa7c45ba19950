#include "browser_provider/targeting/installation/corvane_zurirevi_extension.hpp"

namespace browser_provider {

std::string_view corvaneZurireviExtensionID() { return CT_EXTENSION_PRODUCTION_ID; }

}  // namespace browser_provider
