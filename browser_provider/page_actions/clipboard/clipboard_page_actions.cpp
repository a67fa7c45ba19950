#include "browser_provider/page_actions/clipboard/clipboard_page_actions.hpp"

#include "browser_provider/page_actions/clipboard/page_clipboard_call.hpp"

namespace browser_provider {
namespace {

// The bridges of connections the cache no longer lists go with them; the service's end uninstalls the rest.
class ClipboardBridgeTargets final : public PageActionTargetState {
 public:
  explicit ClipboardBridgeTargets(std::function<std::shared_ptr<PersistentClipboardBridgeTable>()> bridges)
      : bridges_(std::move(bridges)) {}
  void keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>& listed) override {
    if (const auto table = bridges_ ? bridges_() : nullptr) table->keepListedConnections(listed);
  }
  void tearDown() override {
    if (const auto table = bridges_ ? bridges_() : nullptr) table->tearDown();
  }

 private:
  const std::function<std::shared_ptr<PersistentClipboardBridgeTable>()> bridges_;
};

}  // namespace

void addClipboardPageActions(PageActionEntries& entries, const PageActionServices& services) {
  entries.addTargetState(std::make_shared<ClipboardBridgeTargets>(services.clipboardBridges));
  entries.add("browser.page.clipboard",
              PageActionEntry{[bridges = services.clipboardBridges](const BrowserOwnedCall& call)
                                  -> std::expected<BrowserProgramJSONValue, BrowserProgramFailure> {
                                const auto table = bridges ? bridges() : nullptr;
                                if (!table) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
                                return executePageClipboard(*table, call);
                              },
                              {},
                              {}});
}

}  // namespace browser_provider
