#pragma once
// The views one companion's panel hosts, each under the interface language of the settings: the header
// bar, the conversation's pages (the conversation host's view), inert while the history sheet is shown,
// and the history sheet's layer over the whole panel, present only while the sheet is shown. Each view
// keeps the objects behind it (the view objects and their language wrapper) for as long as its widget
// lives, so the presenter holding the widgets holds them too. Main context only.
#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"

namespace wayfern {

class CompanionConversationHosting;
class CompanionConversationSwitchController;
class CompanionHeaderModel;
class WayfernSettingsPresentationModel;
class WayfernUpdateModel;

struct CompanionPanelViewModels {
  std::shared_ptr<CompanionHeaderModel> headerModel;
  std::shared_ptr<WayfernUpdateModel> updates;
  std::shared_ptr<CompanionConversationSwitchController> conversationSwitchController;
  // Its pages are shown when it is the web conversation host; another hosting shows an empty content.
  std::shared_ptr<CompanionConversationHosting> conversation;
  std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation;
};

// Floating widgets: the presenter takes them over.
MacOSCompanionPresenterViews makeCompanionPanelViews(const CompanionPanelViewModels& models,
                                                     boost::asio::any_io_executor settingsExecutor);

}  // namespace wayfern
