#include "app/agent_tools/web_research/records/web_search_records.hpp"

namespace wayfern {

std::expected<std::string, foundation::JsonWriteError> webSearchRequestText(const WebSearchRequest& request) {
  // The members in the request's own order, which the canonical writer's name order would reverse.
  foundation::JsonTextWriter text;
  text.beginObject();
  text.name("query");
  text.value(foundation::Json(request.query));
  text.name("num_results");
  text.value(foundation::Json(request.numResults));
  text.endObject();
  return std::move(text).take();
}

}  // namespace wayfern
