#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"

namespace wayfern {

boost::asio::awaitable<CompanionPresentationStep> MacOSCompanionPresenter::revalidateDesktopAttachment() {
  co_return co_await reassertDesktopPresentation();
}

// Not yet able to tell the user's ordinary windows, so it cannot judge occlusion: it refuses for a
// visible desktop panel and does nothing otherwise.
boost::asio::awaitable<CompanionPresentationStep> MacOSCompanionPresenter::reassertDesktopPresentation() {
  if (!owned_ || !owned_->directive.visibility.isVisible()) co_return CompanionPresentationStep{};
  co_return std::unexpected(CompanionPresentationFailure::windowOrdering{
      owned_->directive.commandID, CompanionWindowOrderingFailure::ordinaryWindowClassificationUnavailable{}});
}

}  // namespace wayfern
