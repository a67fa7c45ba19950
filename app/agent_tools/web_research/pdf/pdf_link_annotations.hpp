#pragma once
// The URL actions of a PDF's link annotations, page by page in the page's order. The document is
// parsed a second time for them: the C++ interface of the PDF library reads text and draws pages but
// has no annotations, its GLib interface has them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

class PDFLinkAnnotations {
 public:
  // Nothing when the bytes do not open. `bytes` must outlive the value.
  static std::optional<PDFLinkAnnotations> open(std::string_view bytes);

  PDFLinkAnnotations(PDFLinkAnnotations&&) noexcept;
  PDFLinkAnnotations& operator=(PDFLinkAnnotations&&) noexcept;
  ~PDFLinkAnnotations();

  // The URLs of the URL actions on page `pageIndex` (0-based); none for a page that cannot be read.
  std::vector<std::string> urlsOfPage(std::int64_t pageIndex) const;

 private:
  struct Document;
  explicit PDFLinkAnnotations(std::unique_ptr<Document> document);
  std::unique_ptr<Document> document_;
};

}  // namespace wayfern
