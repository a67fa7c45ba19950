#include "app/conversation/history_catalog/services/conversation_history_catalog_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(ConversationHistoryCatalogFailure, CONVERSATION_HISTORY_CATALOG_FAILURE_CASES);

}  // namespace wayfern
