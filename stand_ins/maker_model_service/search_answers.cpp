#include "stand_ins/maker_model_service/search_answers.hpp"

#include "foundation/json/json_text.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace stand_ins {
namespace {

std::string searchJsonText(const foundation::Json& value) { return foundation::writeJson(value).value(); }

struct SearchAsked {
  std::string query;
  std::int64_t count = 0;
};

// What a request asks for; an unreadable body asks for nothing.
std::optional<SearchAsked> searchAsked(const StandInRequest& request) {
  const auto body = foundation::readJson(request.body);
  if (!body) return std::nullopt;
  const auto* query = body->findString("query");
  const auto* count = body->find("num_results");
  if (!query || !count || !count->ifInteger()) return std::nullopt;
  return SearchAsked{*query, *count->ifInteger()};
}

}  // namespace

void SearchAnswers::scriptFor(const std::string& query, StandInResponse answer) {
  const std::lock_guard lock(mutex_);
  forQuery_[query].push_back(std::move(answer));
}

void SearchAnswers::script(StandInResponse answer) {
  const std::lock_guard lock(mutex_);
  inOrder_.push_back(std::move(answer));
}

StandInResponse SearchAnswers::answer(const StandInRequest& request) {
  const auto asked = searchAsked(request);
  if (!asked) return jsonAnswer(400, R"({"code":"INVALID_INPUT","message":"search input invalid"})");
  const std::lock_guard lock(mutex_);
  if (auto found = forQuery_.find(asked->query); found != forQuery_.end() && !found->second.empty()) {
    StandInResponse next = std::move(found->second.front());
    found->second.pop_front();
    return next;
  }
  if (!inOrder_.empty()) {
    StandInResponse next = std::move(inOrder_.front());
    inOrder_.pop_front();
    return next;
  }
  return searchAnswer(asked->query, asked->count);
}

std::string searchAnswerBody(const std::string& query, const std::vector<std::string>& results) {
  std::string body = R"({"query":)" + searchJsonText(foundation::Json(query)) + R"(,"results":[)";
  for (std::size_t index = 0; index < results.size(); ++index) body += (index > 0 ? "," : "") + results[index];
  return body + R"(],"success":true,"error":null})";
}

std::string searchResultItem(const std::string& title, const std::string& url, const std::optional<std::string>& snippet) {
  foundation::JsonObject item{{"title", title}, {"url", url}};
  if (snippet) item.emplace("snippet", *snippet);
  return searchJsonText(foundation::Json(std::move(item)));
}

StandInResponse searchAnswer(const std::string& query, std::int64_t count) {
  std::vector<std::string> results;
  for (std::int64_t index = 1; index <= count; ++index) {
    results.push_back(searchResultItem("Result " + std::to_string(index) + " for " + query,
                                       "https://results.test/" + std::to_string(index), "About " + query));
  }
  return jsonAnswer(200, searchAnswerBody(query, results));
}

}  // namespace stand_ins
