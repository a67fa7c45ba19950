#include "app/shell/launch_hints/menu_bar_mascot_hint_controller.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace wayfern {

namespace {

std::optional<MascotAppearanceID> mascotOf(const MenuBarStatusItemIconContent& content) {
  if (const auto* mascot = std::get_if<MenuBarStatusItemIconContent::Mascot>(&content.content)) {
    return mascot->appearance;
  }
  return std::nullopt;
}

bool isCancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

}  // namespace

std::shared_ptr<MenuBarMascotHintController> MenuBarMascotHintController::make(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, Collaborators collaborators) {
  return std::make_shared<MenuBarMascotHintController>(Token{}, std::move(mainExecutor), clock,
                                                       std::move(collaborators));
}

MenuBarMascotHintController::MenuBarMascotHintController(Token, boost::asio::any_io_executor mainExecutor,
                                                         foundation::Clock& clock, Collaborators collaborators)
    : mainExecutor_(std::move(mainExecutor)), clock_(clock), given_(std::move(collaborators)) {
  if (!given_.makeView) given_.makeView = [](const MenuBarMascotHintView& view) { return view.make(); };
}

void MenuBarMascotHintController::updateIconContent(MenuBarStatusItemIconContent content) {
  iconContent_ = std::move(content);
  if (resolved_) return;
  if (!given_.isEligible()) {
    dismiss(true);
    return;
  }
  if (taskRunning_) return;
  generation_ = foundation::Uuid::random();
  taskRunning_ = true;
  presentationTask_.emplace(mainExecutor_, present(weak_from_this(), generation_, clock_));
}

void MenuBarMascotHintController::dismiss(bool animated) {
  generation_ = foundation::Uuid::random();
  if (presentationTask_) presentationTask_->cancel();
  presentationTask_.reset();
  taskRunning_ = false;
  given_.presenter->dismiss(animated);
}

void MenuBarMascotHintController::resolveAndDismiss(bool animated) {
  resolved_ = true;
  dismiss(animated);
}

std::shared_ptr<MenuBarMascotHintController> MenuBarMascotHintController::current(const Weak& weak,
                                                                                  const foundation::Uuid& generation) {
  auto self = weak.lock();
  return self && self->generation_ == generation ? self : nullptr;
}

void MenuBarMascotHintController::endTask(const foundation::Uuid& generation) {
  if (generation_ == generation) taskRunning_ = false;
}

// A failure that is no cancellation takes down what may show, unless the attempt was superseded.
void MenuBarMascotHintController::failAttempt(const foundation::Uuid& generation) {
  if (generation_ != generation) return;
  taskRunning_ = false;
  given_.presenter->dismiss(true);
}

GtkWidget* MenuBarMascotHintController::makeView(double arrowX, WayfernLanguage language) {
  MenuBarMascotHintView view;
  view.colorScheme = given_.colorScheme ? given_.colorScheme() : ColorScheme::light;
  view.arrowX = arrowX;
  view.mascot = mascotOf(iconContent_);
  view.figureDirectory = given_.figureDirectory;
  view.iconDirectory = given_.iconDirectory;
  view.language = language;
  view.close = [weak = weak_from_this(), log = given_.logClosed] {
    if (log) log();
    if (auto self = weak.lock()) self->dismiss(true);
  };
  return given_.makeView(view);
}

boost::asio::awaitable<void> MenuBarMascotHintController::present(Weak weak, foundation::Uuid generation,
                                                                  foundation::Clock& clock) {
  try {
    auto self = current(weak, generation);
    if (!self) co_return;
    const std::shared_ptr<WayfernSettingsHandle> settings = self->given_.settings.handle();
    if (!settings) co_return self->endTask(generation);
    self.reset();
    const SettingsStoreResult snapshot = co_await settings->currentSnapshot();
    self = current(weak, generation);
    if (!self) co_return;
    if (!snapshot) co_return self->failAttempt(generation);
    if (snapshot->values.hasShownMenuBarMascotHint == true) {
      self->resolved_ = true;
      co_return self->endTask(generation);
    }
    for (;;) {
      self = current(weak, generation);
      if (!self) co_return;
      if (!self->given_.isEligible() || self->resolved_) co_return self->endTask(generation);
      const auto anchor = self->given_.anchor();
      const auto placement = anchor ? self->placementPolicy_.placement(*anchor) : std::nullopt;
      if (!placement) {
        self.reset();
        co_await clock.sleepFor(kPollInterval);
        continue;
      }
      if (!self->given_.hasActivationSource()) co_return self->failAttempt(generation);
      const WayfernLanguage language = self->given_.locale ? self->given_.locale() : WayfernLanguage::english;
      if (!self->given_.presenter->show(self->makeView(placement->arrowX, language), placement->frame)) {
        co_return self->failAttempt(generation);
      }
      self->resolved_ = true;
      const Applied shown{placement->frame, placement->arrowX, language, self->iconContent_};
      // Whether it is recorded or not, the bubble stays; a failed write only shows it again next launch.
      self.reset();
      (void)co_await settings->markMenuBarMascotHintShown();
      co_await follow(weak, generation, clock, shown);
      co_return;
    }
  } catch (const boost::system::system_error& error) {
    if (!isCancellation(error)) throw;
  }
}

boost::asio::awaitable<void> MenuBarMascotHintController::follow(Weak weak, foundation::Uuid generation,
                                                                 foundation::Clock& clock, Applied applied) {
  bool first = true;
  for (;;) {
    auto self = current(weak, generation);
    if (!self) co_return;
    HintPanelPresenting& presenter = *self->given_.presenter;
    if (!presenter.hasPanel() || !presenter.isPanelVisible()) co_return self->endTask(generation);
    Applied next = applied;
    const auto anchor = self->given_.anchor();
    if (const auto placement = anchor ? self->placementPolicy_.placement(*anchor) : std::nullopt) {
      next.frame = placement->frame;
      next.arrowX = placement->arrowX;
    }
    next.language = self->given_.locale ? self->given_.locale() : WayfernLanguage::english;
    next.iconContent = self->iconContent_;
    if (first || next != applied) {
      presenter.setFrame(next.frame);
      presenter.replaceRootView(self->makeView(next.arrowX, next.language));
      applied = next;
      first = false;
    }
    self.reset();
    co_await clock.sleepFor(kPollInterval);
  }
}

}  // namespace wayfern
