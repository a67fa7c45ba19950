#pragma once
// PDF files made for tests: pages drawn through cairo's PDF surface (text, an image without text, URI
// link tags, a title), and small files written object by object for what cairo cannot make (a page
// turned by /Rotate, a password-protected file, thousands of pages sharing one content stream).
#include <cstdint>
#include <string>
#include <vector>

namespace wayfern::testing {

struct DrawnPDFPage {
  double width = 612;
  double height = 792;
  std::vector<std::string> textLines;  // drawn top-down in a sans-serif font
  bool grayPicture = false;            // a raster picture, which carries no text layer
  std::vector<std::string> linkURIs;   // one link area each, in this order
};

std::string drawnPDF(const std::vector<DrawnPDFPage>& pages, const std::string& title = {});

struct WrittenPDF {
  std::int64_t pageCount = 1;
  double width = 612;
  double height = 792;
  int rotate = 0;
  std::string pageText;  // its lines shown on every page in Helvetica by one shared content stream
  bool needsPassword = false;  // an /Encrypt dictionary the empty user password does not open
};

std::string writtenPDF(const WrittenPDF& file);

}  // namespace wayfern::testing
