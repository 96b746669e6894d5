#include "engine/image/png_filter.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

using Costs = std::array<std::uint32_t, 5>;

// The Paeth predictor: whichever of a, b, c is nearest to a + b - c (ties to a, then b).
std::uint8_t paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filter k of byte x, whose left neighbour is a, upper one b and upper-left one c.
std::uint8_t filterByte(std::size_t k, std::uint8_t x, std::uint8_t a, std::uint8_t b,
                        std::uint8_t c) {
  switch (k) {
    case 0: return x;
    case 1: return std::uint8_t(x - a);
    case 2: return std::uint8_t(x - b);
    case 3: return std::uint8_t(x - ((a + b) >> 1));
    default: return std::uint8_t(x - paeth(a, b, c));
  }
}

std::uint32_t cost(std::uint8_t f) { return std::uint32_t(std::abs(int(std::int8_t(f)))); }

// Bytes [from, to) of a row one at a time: their costs under every filter, or (writeFilter) their
// bytes under filter `k`.
struct ByteRange {
  const std::uint8_t* row;
  const std::uint8_t* above;
  std::size_t bpp, from, to;

  template <class Each>
  void forEach(Each each) const {
    for (std::size_t i = from; i < to; ++i) {
      const std::uint8_t a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? above[i - bpp] : 0;
      each(i, row[i], a, above[i], c);
    }
  }
  void addCosts(Costs& costs) const {
    forEach([&](std::size_t, std::uint8_t x, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
      for (std::size_t k = 0; k < costs.size(); ++k) costs[k] += cost(filterByte(k, x, a, b, c));
    });
  }
  void writeFilter(std::size_t k, std::uint8_t* out) const {
    forEach([&](std::size_t i, std::uint8_t x, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
      out[i] = filterByte(k, x, a, b, c);
    });
  }
};

#if defined(__SSE2__)
// The same filters sixteen bytes at a time, for bytes that all have a left neighbour.
constexpr std::size_t kLanes = 16;

struct Lanes {
  __m128i x, a, b, c;

  Lanes(const std::uint8_t* row, const std::uint8_t* above, std::size_t i, std::size_t bpp)
      : x(load(row + i)), a(load(row + i - bpp)), b(load(above + i)), c(load(above + i - bpp)) {}

  static __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  // (a + b) >> 1 without overflow: the rounded-up average less the bit it rounded up.
  __m128i average() const {
    const __m128i one = _mm_set1_epi8(1);
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
  }
  __m128i paethPredictor() const {
    const __m128i zero = _mm_setzero_si128();
    const auto half = [&](auto unpack) {
      const __m128i a16 = unpack(a, zero), b16 = unpack(b, zero), c16 = unpack(c, zero);
      const auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
      const __m128i pa = abs16(_mm_sub_epi16(b16, c16));
      const __m128i pb = abs16(_mm_sub_epi16(a16, c16));
      const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a16, b16), _mm_add_epi16(c16, c16)));
      const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
      const __m128i notB = _mm_cmpgt_epi16(pb, pc);
      const __m128i bOrC = _mm_or_si128(_mm_and_si128(notB, c16), _mm_andnot_si128(notB, b16));
      return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a16));
    };
    const __m128i low = half([](__m128i v, __m128i z) { return _mm_unpacklo_epi8(v, z); });
    const __m128i high = half([](__m128i v, __m128i z) { return _mm_unpackhi_epi8(v, z); });
    return _mm_packus_epi16(low, high);
  }
  __m128i filter(std::size_t k) const {
    switch (k) {
      case 0: return x;
      case 1: return _mm_sub_epi8(x, a);
      case 2: return _mm_sub_epi8(x, b);
      case 3: return _mm_sub_epi8(x, average());
      default: return _mm_sub_epi8(x, paethPredictor());
    }
  }
};

// |f| of each byte read as signed, as an unsigned byte (|-128| is 128).
__m128i magnitude(__m128i f) { return _mm_min_epu8(f, _mm_sub_epi8(_mm_setzero_si128(), f)); }

// Costs and writing over [from, from + kLanes * n).
struct LaneRange {
  const std::uint8_t* row;
  const std::uint8_t* above;
  std::size_t bpp, from, to;

  void addCosts(Costs& costs) const {
    __m128i sums[5];
    for (__m128i& s : sums) s = _mm_setzero_si128();
    for (std::size_t i = from; i < to; i += kLanes) {
      const Lanes l(row, above, i, bpp);
      for (std::size_t k = 0; k < 5; ++k)
        sums[k] = _mm_add_epi64(sums[k], _mm_sad_epu8(magnitude(l.filter(k)), _mm_setzero_si128()));
    }
    for (std::size_t k = 0; k < 5; ++k) {
      alignas(16) std::uint64_t halves[2];
      _mm_store_si128(reinterpret_cast<__m128i*>(halves), sums[k]);
      // A row of at most 2^31 bytes costs at most 128 each: the sum fits 32 bits.
      costs[k] += std::uint32_t(halves[0] + halves[1]);
    }
  }
  void writeFilter(std::size_t k, std::uint8_t* out) const {
    for (std::size_t i = from; i < to; i += kLanes)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Lanes(row, above, i, bpp).filter(k));
  }
};
#endif

}  // namespace

void filterPngRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t rowBytes,
                  std::size_t pixelBytes, std::uint8_t* out) {
  const std::size_t n = rowBytes, bpp = std::min(pixelBytes, rowBytes);
  // The first pixel (no left neighbour) and whatever is left after whole lanes go byte by byte.
  const std::size_t wideFrom = bpp;
  std::size_t wideTo = bpp;
#if defined(__SSE2__)
  wideTo += (n - bpp) / kLanes * kLanes;
  const LaneRange wide{row, above, bpp, wideFrom, wideTo};
#endif
  const ByteRange head{row, above, bpp, 0, wideFrom}, tail{row, above, bpp, wideTo, n};

  Costs costs{};
  head.addCosts(costs);
#if defined(__SSE2__)
  wide.addCosts(costs);
#endif
  tail.addCosts(costs);
  const auto best = std::size_t(std::min_element(costs.begin(), costs.end()) - costs.begin());
  out[0] = std::uint8_t(best);
  head.writeFilter(best, out + 1);
#if defined(__SSE2__)
  wide.writeFilter(best, out + 1);
#endif
  tail.writeFilter(best, out + 1);
}

}  // namespace engine
