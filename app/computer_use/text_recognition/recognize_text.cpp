#include "app/computer_use/text_recognition/recognize_text.hpp"

#include "app/computer_use/text_recognition/recognized_text_lines.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<std::vector<ComputerCaptureOCRText>, std::string>> recognizeText(
    platform::TextRecognizer& recognizer, foundation::BlockingExecutor& blocking, const CapturedImage& image,
    float minimumTextHeight) {
  if (!image.isWellFormed()) co_return std::unexpected("the image to recognise text in is not well formed");
  const platform::TextRecognitionImage view{image.width, image.height, image.bytesPerRow,
                                            image.layout == CapturedImagePixelLayout::rgba ? platform::TextRecognitionPixelLayout::rgba
                                                                                           : platform::TextRecognitionPixelLayout::bgrx,
                                            image.bytes};
  const platform::TextRecognitionSettings settings{.minimumTextHeight = minimumTextHeight};
  auto recognizing = blocking.run([&recognizer, view, settings] { return recognizer.recognize(view, settings); });
  auto observations = co_await std::move(recognizing);
  if (!observations) co_return std::unexpected(std::move(observations.error()));
  co_return orderRecognizedTextLines(recognizedTextRecords(*observations, image.width, image.height));
}

}  // namespace wayfern
