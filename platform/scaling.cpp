#include "platform/scaling.h"

#include <algorithm>
#include <cstring>

#include "platform/paletted.h"
#include "platform/simd.h"

namespace viewer {
namespace {

// Of one or more pixels, their weights (summing to 256) applied to each channel.
uint32_t Blend(const uint32_t* pixels, size_t step, const uint16_t* weights, int count) {
  // Red and blue share one sum because weights totalling 256 leave a gap wide enough: blue reaches
  // at most 255 * 256 = 0xFF00, and 0xFF80 with rounding, so nothing carries into red at bit 16.
  // Weights with a larger total would break this.
  uint32_t redBlue = 0, green = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t p = pixels[i * step];
    redBlue += (p & 0xFF00FFu) * weights[i];
    green += (p & 0x00FF00u) * weights[i];
  }
  // 0x80 in each channel is half of 256, so the shift rounds to nearest.
  return ((redBlue + 0x800080u) >> 8 & 0xFF00FFu) | ((green + 0x8000u) >> 8 & 0x00FF00u);
}

// Two pixels, the common case of enlarging: a form the compiler turns into vector code.
inline uint32_t Blend2(uint32_t a, uint32_t b, uint32_t weightA, uint32_t weightB) {
  const uint32_t redBlue = (a & 0xFF00FFu) * weightA + (b & 0xFF00FFu) * weightB;
  const uint32_t green = (a & 0x00FF00u) * weightA + (b & 0x00FF00u) * weightB;
  return ((redBlue + 0x800080u) >> 8 & 0xFF00FFu) | ((green + 0x8000u) >> 8 & 0x00FF00u);
}

#if ZELVANE_SSE2
// Four pixels of a and b blended per channel, (a wa + b wb + 128) >> 8 with wa + wb = 256, as
// Blend2 does: every product and sum fits in 16 bits. weightsA/B hold each pixel's weight four
// times, two pixels to a register.
inline __m128i Blend4(__m128i a, __m128i b, __m128i weightsA0, __m128i weightsA1, __m128i weightsB0,
                      __m128i weightsB1) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const __m128i low = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), weightsA0),
                                  _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weightsB0)),
                    half),
      8);
  const __m128i high = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), weightsA1),
                                  _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), weightsB1)),
                    half),
      8);
  return _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0xFFFFFF));
}
#endif

// Two rows blended with the same two weights (summing to 256).
void Blend2Rows(const uint32_t* a, const uint32_t* b, uint32_t* out, int count, uint32_t weightA,
                uint32_t weightB) {
  int c = 0;
#if ZELVANE_SSE2
  const __m128i wa = _mm_set1_epi16(static_cast<short>(weightA));
  const __m128i wb = _mm_set1_epi16(static_cast<short>(weightB));
  for (; c + 4 <= count; c += 4)
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + c),
        Blend4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + c)),
               _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + c)), wa, wa, wb, wb));
#endif
  for (; c < count; ++c) out[c] = Blend2(a[c], b[c], weightA, weightB);
}

// A row's pixels each `factor` times across.
template <int Factor>
void Repeat(const uint32_t* in, int count, uint32_t* out, int factor) {
  const int k = Factor > 0 ? Factor : factor;
  for (int c = 0; c < count; ++c)
    for (int j = 0; j < k; ++j) out[c * k + j] = in[c];
}

}  // namespace

Placement Place(int width, int height, int windowWidth, int windowHeight, Scaling scaling) {
  Placement placed;
  if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) return placed;
  // Zero when the picture exceeds the window either way, which sends Scaling::Whole to the fitting
  // branches below. 640 x 480 in 1920 x 1000 gives min(3, 2) = 2, so 1280 x 960.
  const int whole = std::min(windowWidth / width, windowHeight / height);
  if (scaling == Scaling::Whole && whole >= 1) {
    placed.width = width * whole;
    placed.height = height * whole;
  } else if (static_cast<long long>(windowWidth) * height <=
             static_cast<long long>(windowHeight) * width) {
    // As wide as the window, as high as the aspect gives.
    placed.width = windowWidth;
    // Adding half the divisor rounds to nearest: 3 x 2 in 100 x 100 gives (400 + 3) / 6 = 67 rows.
    // A very flat picture still gets one row.
    placed.height = static_cast<int>(
        std::max(1LL, (static_cast<long long>(height) * windowWidth * 2 + width) / (2LL * width)));
  } else {
    placed.height = windowHeight;
    placed.width = static_cast<int>(std::max(
        1LL, (static_cast<long long>(width) * windowHeight * 2 + height) / (2LL * height)));
  }
  placed.width = std::min(placed.width, windowWidth);
  placed.height = std::min(placed.height, windowHeight);
  // An odd leftover pixel falls to the right or bottom.
  placed.x = (windowWidth - placed.width) / 2;
  placed.y = (windowHeight - placed.height) / 2;
  return placed;
}

// Target pixel i covers the picture from i * from / to to (i + 1) * from / to; in units of 1/to
// of a picture pixel that is [i * from, (i + 1) * from), and picture pixel j is [j * to, (j + 1)
// * to). Each picture pixel weighs what it covers of that, rounded so that the weights of one
// target pixel add up to 256 exactly.
void Scaler::Spans(int from, int to, std::vector<Span>& spans, std::vector<uint16_t>& weights) {
  spans.assign(static_cast<size_t>(to), Span{});
  weights.clear();
  for (int i = 0; i < to; ++i) {
    const long long start = static_cast<long long>(i) * from, end = start + from;
    Span& span = spans[static_cast<size_t>(i)];
    span.first = static_cast<int>(start / to);
    // The range excludes its end, hence end - 1; without it the last target pixel would count a
    // picture pixel beyond the edge.
    span.count = static_cast<int>((end - 1) / to) - span.first + 1;
    // An index, since the vector may move as it grows.
    span.weights = static_cast<int>(weights.size());
    long long covered = 0, given = 0;
    for (int j = span.first; j < span.first + span.count; ++j) {
      covered += std::min(static_cast<long long>(j + 1) * to, end) -
                 std::max(static_cast<long long>(j) * to, start);
      // Rounds the running total and stores the difference, so errors cannot add up. From 3 to 2
      // pixels, target 0 covers 2 then 3 of 3 units: totals 171 and 256, weights 171 and 85.
      const long long upTo = (covered * 256 * 2 + from) / (2LL * from);
      weights.push_back(static_cast<uint16_t>(upTo - given));
      given = upTo;
    }
  }
}

// A whole enlargement (1 included) repeats pixels exactly, as the spans would: each row is
// converted or copied once, straight into the target, and its first target row copied down.
void Scaler::DrawWhole(const Picture& picture, int factor, uint32_t* target, size_t targetStride) {
  uint32_t colour[256];
  if (picture.paletted) platform::PaletteColours(*picture.paletted, colour);
  const int width = picture.width;
  const size_t outBytes = static_cast<size_t>(width) * factor * 4;
  if (factor > 1) line_.resize(static_cast<size_t>(width));
  for (int r = 0; r < picture.height; ++r) {
    uint32_t* out = target + static_cast<size_t>(r) * factor * targetStride;
    const uint32_t* in = picture.rgb + static_cast<size_t>(r) * picture.stride;
    if (picture.paletted) {
      const uint8_t* indices =
          picture.paletted->pixels + static_cast<size_t>(r) * picture.paletted->rowBytes;
      uint32_t* line = factor == 1 ? out : line_.data();
      platform::ConvertPalettedRow(indices, line, width, colour);
      in = line;
    }
    switch (factor) {
      case 1:
        if (!picture.paletted) std::memcpy(out, in, outBytes);
        break;
      case 2:
        Repeat<2>(in, width, out, factor);
        break;
      case 3:
        Repeat<3>(in, width, out, factor);
        break;
      case 4:
        Repeat<4>(in, width, out, factor);
        break;
      default:
        Repeat<0>(in, width, out, factor);
    }
    for (int k = 1; k < factor; ++k) std::memcpy(out + k * targetStride, out, outBytes);
  }
}

// Where no target pixel covers more than two picture pixels (an enlargement), each column as
// two picture pixels and their weights, four 16-bit copies of each in groups of four columns:
// the first pixels' weights of two columns, of the next two, then the second pixels'.
void Scaler::Pairs() {
  pairs_.clear();
  pairWeights_.clear();
  for (const Span& s : columns_)
    if (s.count > 2) return;
  pairs_.resize(columns_.size());
  pairWeights_.assign((columns_.size() + 3) / 4 * 32, 0);
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Span& s = columns_[c];
    const uint16_t first = s.count == 1 ? 256 : columnWeights_[static_cast<size_t>(s.weights)];
    pairs_[c] = {s.first, s.count == 1 ? s.first : s.first + 1};
    uint16_t* w = &pairWeights_[c / 4 * 32 + c % 4 / 2 * 8 + c % 2 * 4];
    for (int k = 0; k < 4; ++k) {
      w[k] = first;
      w[k + 16] = static_cast<uint16_t>(256 - first);
    }
  }
}

void Scaler::Draw(const Picture& picture, const Placement& placed, uint32_t* target,
                  size_t targetStride) {
  if (placed.width <= 0 || placed.height <= 0 || picture.width <= 0 || picture.height <= 0) return;
  const int factor = placed.width / picture.width;
  if (factor >= 1 && placed.width == factor * picture.width &&
      placed.height == factor * picture.height)
    return DrawWhole(picture, factor, target, targetStride);
  if (picture.width != fromWidth_ || picture.height != fromHeight_ || placed.width != toWidth_ ||
      placed.height != toHeight_) {
    fromWidth_ = picture.width;
    fromHeight_ = picture.height;
    toWidth_ = placed.width;
    toHeight_ = placed.height;
    Spans(fromWidth_, toWidth_, columns_, columnWeights_);
    Spans(fromHeight_, toHeight_, rows_, rowWeights_);
    wide_.assign(static_cast<size_t>(toWidth_) * fromHeight_, 0);
    Pairs();
  }
  wideRow_.assign(static_cast<size_t>(fromHeight_), 0);
  std::vector<uint32_t> line;
  if (picture.paletted) {
    const uint8_t* entries = picture.paletted->palette;
    palette_.resize(256);
    for (int i = 0; i < 256; ++i)
      palette_[static_cast<size_t>(i)] = static_cast<uint32_t>(entries[i * 4 + 2]) << 16 |
                                         static_cast<uint32_t>(entries[i * 4 + 1]) << 8 |
                                         entries[i * 4];
    line.resize(static_cast<size_t>(fromWidth_));
  }
  // A picture row scaled across, once per Draw however many target rows use it.
  auto wide = [&](int row) -> const uint32_t* {
    uint32_t* out = wide_.data() + static_cast<size_t>(row) * toWidth_;
    if (wideRow_[static_cast<size_t>(row)]) return out;
    wideRow_[static_cast<size_t>(row)] = 1;
    const uint32_t* in;
    if (picture.paletted) {
      const uint8_t* indexes =
          picture.paletted->pixels + static_cast<size_t>(row) * picture.paletted->rowBytes;
      for (int c = 0; c < fromWidth_; ++c) line[static_cast<size_t>(c)] = palette_[indexes[c]];
      in = line.data();
    } else {
      in = picture.rgb + static_cast<size_t>(row) * picture.stride;
    }
    int c = 0;
#if ZELVANE_SSE2
    // Enlarging: each target pixel blends at most two picture pixels, four target pixels a step.
    if (!pairs_.empty()) {
      for (; c + 4 <= toWidth_; c += 4) {
        const Pair* p = &pairs_[static_cast<size_t>(c)];
        const __m128i a =
            _mm_setr_epi32(static_cast<int>(in[p[0].first]), static_cast<int>(in[p[1].first]),
                           static_cast<int>(in[p[2].first]), static_cast<int>(in[p[3].first]));
        const __m128i b =
            _mm_setr_epi32(static_cast<int>(in[p[0].second]), static_cast<int>(in[p[1].second]),
                           static_cast<int>(in[p[2].second]), static_cast<int>(in[p[3].second]));
        const __m128i* w =
            reinterpret_cast<const __m128i*>(&pairWeights_[static_cast<size_t>(c) * 8]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c),
                         Blend4(a, b, _mm_loadu_si128(w), _mm_loadu_si128(w + 1),
                                _mm_loadu_si128(w + 2), _mm_loadu_si128(w + 3)));
      }
    }
#endif
    for (; c < toWidth_; ++c) {
      const Span& s = columns_[static_cast<size_t>(c)];
      const uint16_t* w = &columnWeights_[static_cast<size_t>(s.weights)];
      out[c] = s.count == 1   ? in[s.first]
               : s.count == 2 ? Blend2(in[s.first], in[s.first + 1], w[0], w[1])
                              : Blend(in + s.first, 1, w, s.count);
    }
    return out;
  };
  for (int r = 0; r < toHeight_; ++r) {
    const Span& s = rows_[static_cast<size_t>(r)];
    uint32_t* out = target + static_cast<size_t>(r) * targetStride;
    if (s.count == 1) {
      std::memcpy(out, wide(s.first), static_cast<size_t>(toWidth_) * 4);
      continue;
    }
    for (int k = 0; k < s.count; ++k) wide(s.first + k);
    const uint32_t* first = wide_.data() + static_cast<size_t>(s.first) * toWidth_;
    const uint16_t* weights = &rowWeights_[static_cast<size_t>(s.weights)];
    if (s.count == 2) {
      const uint32_t* second = first + toWidth_;
      Blend2Rows(first, second, out, toWidth_, weights[0], weights[1]);
      continue;
    }
    for (int c = 0; c < toWidth_; ++c)
      out[c] = Blend(first + c, static_cast<size_t>(toWidth_), weights, s.count);
  }
}

void HeldPicture::Keep(const Picture& picture) {
  width = picture.width;
  height = picture.height;
  staying = nullptr;
  if (picture.stays && !picture.paletted) {
    staying = picture.rgb;
    stayingStride = picture.stride;
    std::vector<uint32_t>().swap(pixels);
    return;
  }
  pixels.resize(static_cast<size_t>(width) * height);
  if (picture.paletted) {
    platform::DrawPaletted(*picture.paletted, 0, 0, pixels.data(), width, height);
    return;
  }
  for (int r = 0; r < height; ++r)
    std::copy_n(picture.rgb + static_cast<size_t>(r) * picture.stride, width,
                pixels.data() + static_cast<size_t>(r) * width);
}

}  // namespace viewer
