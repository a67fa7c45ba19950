#pragma once
// For the host composition's display tests: what the activation layer makes for one companion before it
// asks for a host (a conversation web host over a scripted page that shows a label, its switch controller
// over the registry and the binding store the tests own, the header model), made the way it makes them.
#include <gtk/gtk.h>

#include <boost/asio/any_io_executor.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "app/companion/header/companion_header_model.hpp"
#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "app/companion/hosts/testing/switch_controller_fixture.hpp"
#include "app/companion/model/binding/testing/binding_test_samples.hpp"

namespace wayfern::companion_host_composition_tests {

struct CompanionModels {
  CompanionActivationID activationID{foundation::Uuid::random()};
  SurfaceID surfaceID = SurfaceID::random();
  WindowIdentity window;
  std::shared_ptr<companion_hosts_tests::ScriptedConversationItem> page;
  std::shared_ptr<CompanionConversationWebHost> conversation;
  std::shared_ptr<CompanionConversationSwitchController> switchController;
  std::shared_ptr<CompanionHeaderModel> header;
};

// Keeps every page's surface, which a scripted page does not own, until it goes itself.
class CompanionModelsMaker {
 public:
  CompanionModelsMaker(boost::asio::any_io_executor executor, foundation::Clock& clock,
                       CompanionActivationRegistry& registry, ThreadWindowBindingStoring& bindingStore)
      : executor_(std::move(executor)), clock_(&clock), registry_(&registry), bindingStore_(&bindingStore) {}

  // A companion on `window` whose page shows `thread` (none: a conversation not started).
  CompanionModels make(WindowIdentity window, std::optional<ThreadID> thread) {
    CompanionModels made;
    made.window = window;
    made.page = std::make_shared<companion_hosts_tests::ScriptedConversationItem>(std::move(thread));
    auto& surface = surfaces_.emplace_back(GTK_WIDGET(g_object_ref_sink(gtk_label_new("Conversation"))),
                                           [](GtkWidget* label) { g_object_unref(label); });
    made.page->script.surface = surface.get();
    made.conversation = CompanionConversationWebHost::make(made.activationID, made.page);
    const ThreadWindowInstanceEvidence instance{window, WindowObservationID::random(),
                                                WindowInstanceCaptureScopeID{foundation::Uuid::random()},
                                                binding_samples::kCapturedAt};
    made.switchController = CompanionConversationSwitchController::make({
        executor_,
        clock_,
        made.activationID,
        {instance, binding_samples::editorDescriptor()},
        made.conversation,
        registry_,
        CompanionConversationBindingSwitch(made.activationID, instance, *bindingStore_, *registry_),
        std::make_shared<companion_hosts_tests::ScriptedItemFactory>(),
        [](std::int32_t) { return std::make_shared<MacOSConversationComposerFocusRequest>(); },
        [](const ThreadID&) {},
    });
    made.conversation->attachSwitchController(made.switchController);
    made.header = std::make_shared<CompanionHeaderModel>(CompanionHeaderModel::Inputs{
        "Quarterly report", *ConversationHistoryApplicationIdentifier::init("org.example.Report"), executor_, nullptr,
        nullptr});
    return made;
  }

 private:
  boost::asio::any_io_executor executor_;
  foundation::Clock* clock_;
  CompanionActivationRegistry* registry_;
  ThreadWindowBindingStoring* bindingStore_;
  std::vector<std::shared_ptr<GtkWidget>> surfaces_;
};

}  // namespace wayfern::companion_host_composition_tests
