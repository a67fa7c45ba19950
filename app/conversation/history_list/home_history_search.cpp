#include "app/conversation/history_list/home_history_search.hpp"

namespace wayfern {

HomeHistorySearch::HomeHistorySearch(std::shared_ptr<HomeViewModel> model, foundation::Clock& clock,
                                     boost::asio::any_io_executor mainExecutor, bool archived)
    : model_(std::move(model)), clock_(clock), mainExecutor_(std::move(mainExecutor)), archived_(archived) {}

void HomeHistorySearch::termChanged(std::string term) {
  pending_.reset();  // cancels the delay of the previous edit
  pending_.emplace(mainExecutor_, loadAfterPause(model_, clock_, std::move(term), archived_));
}

boost::asio::awaitable<void> HomeHistorySearch::loadAfterPause(std::shared_ptr<HomeViewModel> model,
                                                               foundation::Clock& clock, std::string term, bool archived) {
  co_await clock.sleepUntil(clock.now() + kDebounce);
  co_await model->loadHistoryPage(std::move(term), archived, false, false);
}

}  // namespace wayfern
