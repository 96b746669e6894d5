#include "engine/image/run_deflate.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace engine {

namespace {

constexpr int kMinRun = 3, kMaxRun = 258;
constexpr std::size_t kLiteralCodes = 286, kDistanceCodes = 30, kLengthCodes = 19;
constexpr std::size_t kEndOfBlock = 256;

// The length codes 257..285: the shortest length of each and its count of extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The order in which a dynamic block header lists the code lengths of the length alphabet.
constexpr std::array<std::uint8_t, kLengthCodes> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

// The length code (0 for 257) of each run length 3..258; 258 has a code of its own.
constexpr std::array<std::uint8_t, kMaxRun + 1> lengthCodes() {
  std::array<std::uint8_t, kMaxRun + 1> codes{};
  for (std::size_t c = 0; c + 1 < kLengthBase.size(); ++c)
    for (int n = kLengthBase[c]; n < kLengthBase[c] + (1 << kLengthExtra[c]) && n < kMaxRun; ++n)
      codes[std::size_t(n)] = std::uint8_t(c);
  codes[kMaxRun] = std::uint8_t(kLengthBase.size() - 1);
  return codes;
}
constexpr std::array<std::uint8_t, kMaxRun + 1> kLengthCode = lengthCodes();

// Code lengths of a Huffman code for `freq` (0 = unused symbol), none longer than `limit`: the
// frequencies are halved (staying above 0) until the optimal code fits. One used symbol gets a
// one-bit code.
void huffmanLengths(const std::uint32_t* freq, std::size_t n, int limit, std::uint8_t* lengths) {
  std::vector<std::uint32_t> weights(freq, freq + n);
  std::vector<std::size_t> used;
  for (std::size_t i = 0; i < n; ++i) {
    lengths[i] = 0;
    if (freq[i] > 0) used.push_back(i);
  }
  if (used.size() == 1) lengths[used[0]] = 1;
  if (used.size() < 2) return;
  std::vector<std::uint64_t> weight(2 * used.size() - 1);
  std::vector<std::size_t> parent(weight.size());
  std::vector<int> depth(weight.size());
  while (true) {
    // Leaves sorted by weight (ties by symbol, so the code is the same on every run), then each
    // merged node, which come out in order of weight too: the two lightest of the two queues'
    // fronts merge next.
    std::sort(used.begin(), used.end(), [&](std::size_t a, std::size_t b) {
      return weights[a] != weights[b] ? weights[a] < weights[b] : a < b;
    });
    for (std::size_t k = 0; k < used.size(); ++k) weight[k] = weights[used[k]];
    std::size_t leaf = 0, merged = used.size();
    const auto lightest = [&](std::size_t next) {
      const bool takeLeaf =
          leaf < used.size() && (merged >= next || weight[leaf] <= weight[merged]);
      return takeLeaf ? leaf++ : merged++;
    };
    for (std::size_t node = used.size(); node < weight.size(); ++node) {
      const std::size_t a = lightest(node), b = lightest(node);
      weight[node] = weight[a] + weight[b];
      parent[a] = parent[b] = node;
    }
    // Depths from the root (the last node) down: a node's parent comes after it.
    int deepest = 0;
    depth.back() = 0;
    for (std::size_t i = weight.size() - 1; i-- > 0;) {
      depth[i] = depth[parent[i]] + 1;
      deepest = std::max(deepest, depth[i]);
    }
    if (deepest <= limit) {
      for (std::size_t k = 0; k < used.size(); ++k) lengths[used[k]] = std::uint8_t(depth[k]);
      return;
    }
    for (std::size_t s : used) weights[s] = std::max<std::uint32_t>(1, weights[s] / 2);
  }
}

// Canonical codes for `lengths`, bit-reversed: deflate sends a code's first bit first, the
// writer sends the low bit first.
void canonicalCodes(const std::uint8_t* lengths, std::size_t n, std::uint16_t* codes) {
  std::array<std::uint16_t, 16> count{}, next{};
  for (std::size_t i = 0; i < n; ++i) ++count[lengths[i]];
  count[0] = 0;
  std::uint16_t code = 0;
  for (std::size_t bits = 1; bits < next.size(); ++bits) {
    code = std::uint16_t((code + count[bits - 1]) << 1);
    next[bits] = code;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int len = lengths[i];
    codes[i] = 0;
    if (len == 0) continue;
    const std::uint16_t c = next[std::size_t(len)]++;
    std::uint16_t reversed = 0;
    for (int b = 0; b < len; ++b)
      reversed = std::uint16_t(reversed | ((c >> b) & 1) << (len - 1 - b));
    codes[i] = reversed;
  }
}

// Bits low first into bytes, as deflate packs them, appended to `out`, which must be grown by
// the caller beforehand to hold them (plus 8 bytes): the writer does not check.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* at) : at_(at) {}
  // Sends the low `count` bits of `bits` (count <= 32; nothing above them may be set).
  void put(std::uint32_t bits, int count) {
    buffer_ |= std::uint64_t(bits) << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      for (int i = 0; i < 4; ++i) at_[i] = std::uint8_t(buffer_ >> (8 * i));
      at_ += 4;
      buffer_ >>= 32;
      filled_ -= 32;
    }
  }
  void alignToByte() {
    for (; filled_ > 0; filled_ -= 8) {
      *at_++ = std::uint8_t(buffer_);
      buffer_ >>= 8;
    }
    filled_ = 0;
    buffer_ = 0;
  }
  std::uint8_t* end() const { return at_; }

 private:
  std::uint8_t* at_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;
};

struct Code {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;

  Code(const std::uint32_t* freq, std::size_t n, int limit) : lengths(n), codes(n) {
    huffmanLengths(freq, n, limit, lengths.data());
    canonicalCodes(lengths.data(), n, codes.data());
  }
  void put(BitWriter& w, std::size_t symbol) const { w.put(codes[symbol], lengths[symbol]); }
};

// A symbol of the code-length alphabet with its extra bits.
struct LengthSymbol {
  std::uint8_t symbol, extra;

  int extraBits() const { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }
};

// The code lengths of both alphabets as one sequence, with runs coded as deflate codes them (16:
// repeat the last 3-6 times, 17: 3-10 zeros, 18: 11-138 zeros).
std::vector<LengthSymbol> lengthSymbols(const std::vector<std::uint8_t>& lengths) {
  std::vector<LengthSymbol> out;
  for (std::size_t i = 0; i < lengths.size();) {
    const std::uint8_t v = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      for (; run >= 11; run -= std::min<std::size_t>(run, 138))
        out.push_back({18, std::uint8_t(std::min<std::size_t>(run, 138) - 11)});
      if (run >= 3) out.push_back({17, std::uint8_t(run - 3)}), run = 0;
    } else {
      out.push_back({v, 0}), --run;
      for (; run >= 3; run -= std::min<std::size_t>(run, 6))
        out.push_back({16, std::uint8_t(std::min<std::size_t>(run, 6) - 3)});
    }
    for (; run > 0; --run) out.push_back({v, 0});
  }
  return out;
}

}  // namespace

void deflateRuns(const std::uint8_t* data, std::size_t size, bool last,
                 std::vector<std::uint8_t>& out) {
  // A run token is kRunFlag | length; anything else is a literal byte.
  constexpr std::uint32_t kRunFlag = 1u << 16;
  std::vector<std::uint32_t> tokens;
  tokens.reserve(size);
  std::array<std::uint32_t, kLiteralCodes> literalFreq{};
  std::array<std::uint32_t, kDistanceCodes> distanceFreq{};
  for (std::size_t i = 0; i < size;) {
    if (i > 0) {
      const std::uint8_t previous = data[i - 1];
      const std::size_t longest = std::min<std::size_t>(kMaxRun, size - i);
      std::size_t run = 0;
      while (run < longest && data[i + run] == previous) ++run;
      if (run >= kMinRun) {
        tokens.push_back(kRunFlag | std::uint32_t(run));
        ++literalFreq[257 + kLengthCode[run]];
        ++distanceFreq[0];  // every run repeats the byte before it: distance 1
        i += run;
        continue;
      }
    }
    tokens.push_back(data[i]);
    ++literalFreq[data[i]];
    ++i;
  }
  literalFreq[kEndOfBlock] = 1;

  const Code literals(literalFreq.data(), kLiteralCodes, 15);
  const Code distances(distanceFreq.data(), kDistanceCodes, 15);
  std::size_t literalCount = kLiteralCodes, distanceCount = kDistanceCodes;
  while (literalCount > 257 && literals.lengths[literalCount - 1] == 0) --literalCount;
  while (distanceCount > 1 && distances.lengths[distanceCount - 1] == 0) --distanceCount;

  std::vector<std::uint8_t> allLengths(literals.lengths.begin(),
                                       literals.lengths.begin() + std::ptrdiff_t(literalCount));
  allLengths.insert(allLengths.end(), distances.lengths.begin(),
                    distances.lengths.begin() + std::ptrdiff_t(distanceCount));
  const std::vector<LengthSymbol> header = lengthSymbols(allLengths);
  std::array<std::uint32_t, kLengthCodes> lengthFreq{};
  for (const LengthSymbol& s : header) ++lengthFreq[s.symbol];
  // A code of one symbol is incomplete, which inflaters refuse for this alphabet: a second,
  // unused one completes it.
  if (std::count_if(lengthFreq.begin(), lengthFreq.end(), [](std::uint32_t f) { return f > 0; }) <
      2)
    ++lengthFreq[lengthFreq[0] > 0 ? 1 : 0];
  const Code lengthCode(lengthFreq.data(), kLengthCodes, 7);
  std::size_t orderCount = kLengthCodes;
  while (orderCount > 4 && lengthCode.lengths[kLengthOrder[orderCount - 1]] == 0) --orderCount;

  // The block's exact size in bits, so that the output is grown once.
  std::size_t bits = 3 + 5 + 5 + 4 + 3 * orderCount;
  for (const LengthSymbol& s : header)
    bits += std::size_t(lengthCode.lengths[s.symbol] + s.extraBits());
  for (std::size_t c = 0; c < kLiteralCodes; ++c) {
    const std::size_t extra = c > 256 ? kLengthExtra[c - 257] : 0;
    bits += literalFreq[c] * (literals.lengths[c] + extra);
  }
  bits += distanceFreq[0] * distances.lengths[0];
  const std::size_t start = out.size();
  out.resize(start + bits / 8 + 5 + 8);  // the block, the empty stored block, slack
  BitWriter w(out.data() + start);
  w.put(last ? 1 : 0, 1);
  w.put(2, 2);  // Huffman codes of this block's own
  w.put(std::uint32_t(literalCount - 257), 5);
  w.put(std::uint32_t(distanceCount - 1), 5);
  w.put(std::uint32_t(orderCount - 4), 4);
  for (std::size_t i = 0; i < orderCount; ++i) w.put(lengthCode.lengths[kLengthOrder[i]], 3);
  for (const LengthSymbol& s : header) {
    lengthCode.put(w, s.symbol);
    w.put(s.extra, s.extraBits());
  }
  for (const std::uint32_t t : tokens) {
    if (t < kRunFlag) {
      literals.put(w, t);
      continue;
    }
    const std::uint32_t run = t & 0xFFFF;
    const std::size_t c = kLengthCode[run];
    literals.put(w, 257 + c);
    if (kLengthExtra[c] > 0) w.put(run - kLengthBase[c], kLengthExtra[c]);
    distances.put(w, 0);
  }
  literals.put(w, kEndOfBlock);
  if (!last) w.put(0, 3);  // an empty stored block: its header, then LEN 0 and NLEN ~0 aligned
  w.alignToByte();
  std::uint8_t* end = w.end();
  if (!last) end = std::copy_n(std::array<std::uint8_t, 4>{0x00, 0x00, 0xFF, 0xFF}.begin(), 4, end);
  out.resize(std::size_t(end - out.data()));
}

}  // namespace engine
