#include "app/agent_tools/web_research/pdf/pdf_link_annotations.hpp"

#include <poppler.h>

namespace wayfern {

struct PDFLinkAnnotations::Document {
  GBytes* bytes = nullptr;
  PopplerDocument* document = nullptr;
  ~Document() {
    if (document != nullptr) g_object_unref(document);
    if (bytes != nullptr) g_bytes_unref(bytes);
  }
};

std::optional<PDFLinkAnnotations> PDFLinkAnnotations::open(std::string_view bytes) {
  auto opened = std::make_unique<Document>();
  opened->bytes = g_bytes_new_static(bytes.data(), bytes.size());
  GError* error = nullptr;
  opened->document = poppler_document_new_from_bytes(opened->bytes, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  if (opened->document == nullptr) return std::nullopt;
  return PDFLinkAnnotations(std::move(opened));
}

PDFLinkAnnotations::PDFLinkAnnotations(std::unique_ptr<Document> document) : document_(std::move(document)) {}
PDFLinkAnnotations::PDFLinkAnnotations(PDFLinkAnnotations&&) noexcept = default;
PDFLinkAnnotations& PDFLinkAnnotations::operator=(PDFLinkAnnotations&&) noexcept = default;
PDFLinkAnnotations::~PDFLinkAnnotations() = default;

std::vector<std::string> PDFLinkAnnotations::urlsOfPage(std::int64_t pageIndex) const {
  std::vector<std::string> urls;
  if (pageIndex < 0 || pageIndex >= poppler_document_get_n_pages(document_->document)) return urls;
  PopplerPage* page = poppler_document_get_page(document_->document, static_cast<int>(pageIndex));
  if (page == nullptr) return urls;
  GList* mappings = poppler_page_get_link_mapping(page);
  // The library lists a page's links last first.
  mappings = g_list_reverse(mappings);
  for (GList* item = mappings; item != nullptr; item = item->next) {
    const auto* mapping = static_cast<const PopplerLinkMapping*>(item->data);
    if (mapping->action != nullptr && mapping->action->type == POPPLER_ACTION_URI &&
        mapping->action->uri.uri != nullptr) {
      urls.emplace_back(mapping->action->uri.uri);
    }
  }
  poppler_page_free_link_mapping(mappings);
  g_object_unref(page);
  return urls;
}

}  // namespace wayfern
