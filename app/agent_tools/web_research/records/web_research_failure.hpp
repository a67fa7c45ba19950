#pragma once
// Why fetching, reading, storing or searching a research document failed. Carries no wording: the
// web research tool words it for the model.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class WebResearchFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    transport,               // integer: the transfer's error code
    httpStatus,              // integer: the HTTP status
    unsupportedContentType,  // text: the content type received
    invalidURL,
    responseNotHTTP,
    responseTooLarge,
    invalidEncoding,
    invalidHTML,
    documentTooComplex,
    invalidPDF,
    pdfLocked,
    invalidPage,
    renderingFailed,
    invalidReadRange,
    invalidPattern,
    referenceUnavailable,
    linkUnavailable,
    evidenceCapacityExceeded,
    cancelled
  );

  static WebResearchFailure transport(std::int64_t code) { return {Case::transport, code, {}}; }
  static WebResearchFailure httpStatus(std::int64_t status) { return {Case::httpStatus, status, {}}; }
  static WebResearchFailure unsupportedContentType(std::string contentType) {
    return {Case::unsupportedContentType, 0, std::move(contentType)};
  }
  // One of the cases without payload; a case with payload is a programming error.
  static WebResearchFailure plain(Case kind);

  Case kind() const { return kind_; }
  std::int64_t code() const { return code_; }                   // transport, httpStatus
  const std::string& contentType() const { return contentType_; }  // unsupportedContentType
  std::string_view caseName() const { return foundation::caseName(kind_); }

  friend bool operator==(const WebResearchFailure&, const WebResearchFailure&) = default;

 private:
  WebResearchFailure(Case kind, std::int64_t code, std::string contentType)
      : kind_(kind), code_(code), contentType_(std::move(contentType)) {}
  Case kind_;
  std::int64_t code_;
  std::string contentType_;
};

}  // namespace wayfern
