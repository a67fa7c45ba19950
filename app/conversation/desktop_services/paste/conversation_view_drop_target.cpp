#include "app/conversation/desktop_services/paste/conversation_view_drop_target.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "app/conversation/desktop_services/paste/conversation_pasted_file_naming.hpp"
#include "app/conversation/desktop_services/paste/gdk_clipboard_snapshot_reading.hpp"
#include "app/conversation/desktop_services/paste/conversation_paste_reading.hpp"
#include "app/conversation/desktop_services/paste/gdk_representation_reading.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr const char* droppedImageBaseName = "dropped-image";
constexpr const char* droppedTextTypes[] = {"text/plain;charset=utf-8", "text/plain"};

// The forms a drop must offer for the view to take it instead of the web view (GTK matches them).
GdkContentFormats* takenDropFormats() {
  static const char* types[] = {"text/uri-list", "image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp",
                                      "image/tiff", "text/plain;charset=utf-8", "text/plain"};
  return gdk_content_formats_new(types, G_N_ELEMENTS(types));
}

struct DropTargetState {
  ConversationViewDropTargetInputs inputs;
};

struct DropRelease {
  void operator()(GdkDrop* drop) const { g_object_unref(drop); }
};

boost::asio::awaitable<void> receiveDrop(std::unique_ptr<GdkDrop, DropRelease> drop, std::shared_ptr<DropTargetState> state) {
  ConversationViewDrop contents = co_await readConversationViewDrop(drop.get(), *state->inputs.clock);
  gdk_drop_finish(drop.get(), contents.empty() ? static_cast<GdkDragAction>(0) : GDK_ACTION_COPY);
  if (!contents.empty()) state->inputs.received(std::move(contents));
}

}  // namespace

foundation::Json conversationViewDropMessageJSON(const ConversationViewDrop& drop) {
  foundation::JsonArray files;
  for (const auto& file : drop.declaredFiles) {
    files.push_back(foundation::JsonObject{{"name", file.name}, {"mediaType", file.mediaType}, {"byteCount", file.byteCount}});
  }
  const bool carriesFiles = !drop.snapshot.fileURLs.empty() || !drop.snapshot.items.empty();
  return foundation::JsonObject{{"type", "attachmentDrop"},
                                {"carriesFiles", carriesFiles},
                                {"files", std::move(files)},
                                {"text", drop.text ? foundation::Json(*drop.text) : foundation::Json(nullptr)}};
}

boost::asio::awaitable<ConversationViewDrop> readConversationViewDrop(GdkDrop* drop, foundation::Clock& clock) {
  ConversationViewDrop contents;
  const std::vector<std::string> offered = offeredMediaTypes(gdk_drop_get_formats(drop));
  const auto isOffered = [&offered](std::string_view type) {
    return std::find(offered.begin(), offered.end(), type) != offered.end();
  };
  if (isOffered("text/uri-list")) {
    if (auto list = co_await readGdkRepresentation(G_OBJECT(drop), "text/uri-list", largestOfferedFileListByteCount, clock)) {
      contents.snapshot.fileURLs = fileURLsOfURIList(*list);
    }
    if (!contents.snapshot.fileURLs.empty()) co_return contents;
  }
  if (auto type = preferredOfferedImageType(offered)) {
    if (auto bytes = co_await readGdkRepresentation(G_OBJECT(drop), *type, pasteLargestRawByteCount, clock);
        bytes && !bytes->empty()) {
      const auto byteCount = static_cast<std::int64_t>(bytes->size());
      ConversationPasteboardItem item;
      item.representations.emplace_back(*type, std::move(*bytes));
      contents.snapshot.items.push_back(std::move(item));
      contents.declaredFiles.push_back({sanitizedPastedFileName(droppedImageBaseName, *type), *type, byteCount});
      co_return contents;
    }
  }
  for (const char* type : droppedTextTypes) {
    if (!isOffered(type)) continue;
    auto text = co_await readGdkRepresentation(G_OBJECT(drop), type, droppedTextLargestByteCount, clock);
    if (text && !text->empty()) {
      contents.text = foundation::text::replacingInvalidUTF8(*text);
      break;
    }
  }
  co_return contents;
}

void installConversationViewDropTarget(GtkWidget* view, ConversationViewDropTargetInputs inputs) {
  if (!view || !inputs.clock || !inputs.startMainTask || !inputs.received) {
    foundation::contractViolation("the view's drop target needs its view, clock, task starter and receiver");
  }
  GtkDropTargetAsync* target = gtk_drop_target_async_new(takenDropFormats(), GDK_ACTION_COPY);
  // Ahead of the web view's own drop target, which would otherwise take the drop and its data.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  auto* state = new std::shared_ptr<DropTargetState>(std::make_shared<DropTargetState>(DropTargetState{std::move(inputs)}));
  g_object_set_data_full(G_OBJECT(target), "conversation-view-drop-state", state,
                         +[](gpointer data) { delete static_cast<std::shared_ptr<DropTargetState>*>(data); });
  const auto copyAction = +[](GtkDropTargetAsync*, GdkDrop*, double, double, gpointer) -> GdkDragAction {
    return GDK_ACTION_COPY;
  };
  g_signal_connect(target, "drag-enter", G_CALLBACK(copyAction), nullptr);
  g_signal_connect(target, "drag-motion", G_CALLBACK(copyAction), nullptr);
  g_signal_connect(target, "drop", G_CALLBACK(+[](GtkDropTargetAsync* self, GdkDrop* drop, double, double, gpointer) -> gboolean {
                     const auto& held = *static_cast<std::shared_ptr<DropTargetState>*>(
                         g_object_get_data(G_OBJECT(self), "conversation-view-drop-state"));
                     held->inputs.startMainTask(
                         receiveDrop(std::unique_ptr<GdkDrop, DropRelease>(GDK_DROP(g_object_ref(drop))), held));
                     return TRUE;
                   }),
                   nullptr);
  gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(target));
}

}  // namespace wayfern
