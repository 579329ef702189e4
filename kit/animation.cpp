/*
 * Turns a stream of images into one animated PNG or WebP file. Add copies an image into a recycled
 * frame and queues it; the queue runs Encode on several frames at once and Write on them in order,
 * and Finish drains the queue, closes the file and corrects its header. The first failure stays in
 * failure_, which makes later calls of Add and Write return false and Finish return its code.
 * Finish comes after the last Add.
 */
#include "kit/animation.h"

#include <algorithm>
#include <limits>
#include <new>

#include "files/cores.h"
#include "kit/exit_codes.h"
#include "pictures/pictures.h"

namespace {

// Each encoder keeps a frame's filtered rows and its deflated bytes, 6 bytes a pixel, or libwebp's
// buffers, some 13: as many as 1 GB holds, at least one.
unsigned Encoders(AnimationFormat format, const Framing& framing) {
  // Computed in double, as 13 bytes for each of 16384 x 16384 pixels would overflow an int. A 1920
  // x 1080 PNG takes 12,441,600 bytes an encoder, so 86 fit and the 16 or the core count decides.
  const double perEncoder =
      (format == AnimationFormat::Png ? 6.0 : 13.0) * framing.width * framing.height;
  const unsigned fitting = static_cast<unsigned>(std::max(1.0, 1073741824.0 / perEncoder));
  return std::min({files::UsableCores(), 16u, fitting});
}

}  // namespace

AnimationFeed::AnimationFeed(AnimationFormat format, Output& out, const Framing& framing, int width,
                             int height, long frames, long fps, long every)
    : format_(format),
      out_(out),
      framing_(framing),
      width_(width),
      height_(height),
      frames_(frames),
      delayNumerator_(static_cast<uint16_t>(every)),
      delayDenominator_(static_cast<uint16_t>(fps)),
      queue_(Encoders(format, framing), std::numeric_limits<size_t>::max(),
             {[this](Frame& frame) { return Encode(frame); },
              [this](Frame& frame) { return Write(frame); }}) {}

// The pixel count comes from the constructor's size, so the image must hold at least that many.
// The caller may reuse its pixels once this returns.
bool AnimationFeed::Add(const harness::Canvas& image) {
  if (failure_) return false;
  Frame frame = queue_.Recycled();
  try {
    frame.pixels.assign(image.pixels, image.pixels + static_cast<size_t>(width_) * height_);
  } catch (const std::bad_alloc&) {
    Fail(ExitOutOfResources, "out of memory");
    return false;
  }
  // A worker may have failed while this frame was being queued, so failure_ is read again.
  return queue_.Add(std::move(frame)) && !failure_;
}

bool AnimationFeed::Encode(Frame& frame) {
  try {
    const harness::Canvas image{frame.pixels.data(), width_, height_};
    if (format_ == AnimationFormat::Png) {
      DeflateAnimatedPngFrame(
          framing_.width, framing_.height,
          [&](int row, uint8_t* rgb) { FramedRgbRows(image, framing_, row, row + 1, rgb); },
          frame.encoded);
    } else {
#ifdef ZELVANE_WEBP
      EncodeAnimatedWebpFrame(
          framing_.width, framing_.height,
          [&](int row, uint32_t* pixels) {
            FramedPixelRows(image, framing_, row, row + 1, pixels);
          },
          frame.encoded);
#endif
    }
  } catch (const std::bad_alloc&) {
    Fail(ExitOutOfResources, "out of memory");
    return false;
  }
  return true;
}

bool AnimationFeed::Write(const Frame& frame) {
  if (failure_) return false;
  std::string error;
  // The start waits for the first frame, so a show without frames writes nothing. For APNG it
  // promises frames_, which Finish corrects.
  if (!started_) {
    std::vector<uint8_t> start;
    if (format_ == AnimationFormat::Png)
      start = AnimatedPngStart(framing_.width, framing_.height, static_cast<uint32_t>(frames_), 0);
#ifdef ZELVANE_WEBP
    else
      start = AnimatedWebpStart(framing_.width, framing_.height, 0);
#endif
    if (!out_.Write(start.data(), start.size(), error)) {
      Fail(ExitCannotWrite, error);
      return false;
    }
    size_ += start.size();
    started_ = true;
  }
  // APNG takes the delay as a fraction, WebP as whole milliseconds: 1/60 s becomes 1000 / 60 = 16.
  if (format_ == AnimationFormat::Png)
    AnimatedPngFrame(static_cast<uint32_t>(written_), sequence_, framing_.width, framing_.height,
                     delayNumerator_, delayDenominator_, frame.encoded, chunks_);
#ifdef ZELVANE_WEBP
  else
    AnimatedWebpFrame(framing_.width, framing_.height,
                      static_cast<uint32_t>(1000 * delayNumerator_ / delayDenominator_),
                      frame.encoded, chunks_);
#endif
  if (!out_.Write(chunks_.data(), chunks_.size(), error)) {
    Fail(ExitCannotWrite, error);
    return false;
  }
  size_ += chunks_.size();
  ++written_;
  return true;
}

// The exchange succeeds from 0 alone, so code must not be 0, and at most one thread writes error_.
void AnimationFeed::Fail(int code, const std::string& line) {
  int none = 0;
  if (failure_.compare_exchange_strong(none, code)) error_ = line;
}

int AnimationFeed::Finish(std::string& error) {
  // Must come first: until the queue is done, written_, size_ and error_ may still change.
  queue_.Finish();
  if (!failure_ && written_ == 0) return 0;
  if (!failure_ && format_ == AnimationFormat::Png) {
    const std::vector<uint8_t> end = AnimatedPngEnd();
    std::string line;
    if (!out_.Write(end.data(), end.size(), line)) Fail(ExitCannotWrite, line);
  }
#ifdef ZELVANE_WEBP
  // WebP's container says its size first.
  if (!failure_ && format_ == AnimationFormat::Webp) {
    // WebP gets no closing chunk here, so size_ already counts the whole file.
    const std::vector<uint8_t> size = AnimatedWebpSize(size_);
    std::string line;
    if (!out_.Rewrite(AnimatedWebpSizeAt, size.data(), size.size(), line))
      Fail(ExitCannotWrite, line);
  }
#endif
  // A show that failed gives fewer frames than the APNG said.
  if (!failure_ && format_ == AnimationFormat::Png && written_ != frames_) {
    const std::vector<uint8_t> count = AnimatedPngFrameCount(static_cast<uint32_t>(written_), 0);
    std::string line;
    if (!out_.Rewrite(AnimatedPngCountAt, count.data(), count.size(), line))
      Fail(ExitCannotWrite, line);
  }
  error = error_;
  return failure_;
}
