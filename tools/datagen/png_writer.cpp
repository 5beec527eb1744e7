// png_writer.cpp -- PNG encoding: row filters, LZ77 + fixed Huffman deflate, chunk CRCs.
#include "tools/datagen/png_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace datagen {
namespace {

// Deflate writes bits least significant first; Huffman codes go most significant first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Takes the low `count` bits of value, lowest first, and packs them upward from bit 0 of acc_; a
  // full byte goes out at once. After Bits(1, 1) and Bits(1, 2), acc_ is binary 011 and used_ is
  // 3.
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      acc_ |= ((value >> i) & 1u) << used_;
      if (++used_ == 8) Flush();
    }
  }
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
  }
  // Pads the last partial byte with zero bits. It has to run before anything else is appended to
  // the output, because up to seven bits may still be waiting in acc_.
  void Finish() {
    if (used_ > 0) Flush();
  }

 private:
  void Flush() {
    out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    used_ = 0;
  }
  // The caller's own vector, which must outlive the writer.
  std::vector<uint8_t>& out_;
  uint32_t acc_ = 0;
  int used_ = 0;
};

// Fixed Huffman code for a literal byte (0..255), the end of block (256) or a length symbol (257
// up). The ranges differ in code length: 65 becomes 0x71 in 8 bits, 256 becomes 0 in 7 bits, and
// 285 becomes 0xC5 in 8 bits.
void Literal(BitWriter& w, int symbol) {
  if (symbol < 144) w.Code(0x30 + symbol, 8);
  else if (symbol < 256) w.Code(0x190 + (symbol - 144), 9);
  else if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + (symbol - 280), 8);
}

// The smallest length each symbol stands for; the extra bits below add the offset from it. 258 has
// an entry of its own with no extra bits.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                              15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                              67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistBase = {1,    2,    3,    4,    5,    7,     9,     13,
                                            17,   25,   33,   49,   65,   97,    129,   193,
                                            257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                            4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3..258 and a distance of 1..32768; a smaller value would run the searches off
// the front of the tables. Length 20 with distance 10 gives symbol 269 plus 2 extra bits holding 1
// (20 - 19), then distance code 6 plus 2 extra bits holding 1 (10 - 9).
void Match(BitWriter& w, int length, int distance) {
  int li = 28;
  while (kLengthBase[li] > length) --li;
  Literal(w, 257 + li);
  w.Bits(length - kLengthBase[li], kLengthExtra[li]);
  int di = 29;
  while (kDistBase[di] > distance) --di;
  w.Code(di, 5);
  w.Bits(distance - kDistBase[di], kDistExtra[di]);
}

// Checksum of the uncompressed bytes. Both sums stay below 65521, so each fits its 16-bit half;
// empty data gives 1.
uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The length field counts the body alone, while the CRC covers the type and the body, so start is
// taken after the length is written.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
  PutBigEndian(png, static_cast<uint32_t>(body.size()));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  PutBigEndian(png, Crc32(png.data() + start, png.size() - start));
}

// Picks the neighbour (a left, b above, c above left) nearest to a + b - c, with ties going to a,
// then b. The decoder relies on the same tie order. For 10, 20, 12 the estimate is 18, so b wins.
int Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

// The inversions on entry and exit cancel between calls, so a result can be passed back as crc to
// carry on over the next piece of data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data) {
  // Deflate with a 32 KiB window; the two bytes read as one number, 0x7801, are a multiple of 31,
  // as the zlib header requires.
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter w(out);
  w.Bits(1, 1);  // the last block
  w.Bits(1, 2);  // fixed Huffman codes

  // Greedy LZ77 over a 32 KiB window, three-byte hash chains, a bounded search.
  const int kWindow = 32768, kHashSize = 1 << 15, kMaxChain = 48;
  // head holds the newest position for each hash and prev links a position to the one before it
  // with the same hash; -1 ends a chain.
  std::vector<int> head(kHashSize, -1), prev(data.size(), -1);
  // Reads three bytes, so i + 2 must be inside the data. Different triples can share a hash, which
  // is why candidates are still compared byte by byte.
  auto hashAt = [&](size_t i) {
    return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (kHashSize - 1);
  };
  auto insert = [&](size_t i) {
    if (i + 2 >= data.size()) return;
    int h = hashAt(i);
    prev[i] = head[h];
    head[h] = static_cast<int>(i);
  };
  size_t i = 0;
  while (i < data.size()) {
    int bestLength = 0, bestDistance = 0;
    if (i + 2 < data.size()) {
      int candidate = head[hashAt(i)];
      size_t maxLength = std::min<size_t>(258, data.size() - i);
      for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        int distance = static_cast<int>(i) - candidate;
        // Chains run from newest to oldest, so each later candidate would be farther still.
        if (distance > kWindow) break;
        // The compared run may pass i itself, as deflate allows a match to overlap its own output:
        // ten equal bytes become one literal and a match of length 9 at distance 1.
        size_t length = 0;
        while (length < maxLength && data[candidate + length] == data[i + length]) ++length;
        // Only a strictly longer match replaces the best, so equal lengths keep the nearest one,
        // whose distance never needs more extra bits.
        if (static_cast<int>(length) > bestLength) {
          bestLength = static_cast<int>(length);
          bestDistance = distance;
          if (length == maxLength) break;
        }
        candidate = prev[candidate];
      }
    }
    if (bestLength >= 3) {
      Match(w, bestLength, bestDistance);
      // Positions inside the match are entered too, so that later matches can start there.
      for (int k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      Literal(w, data[i]);
      insert(i);
      ++i;
    }
  }
  // The end-of-block symbol, needed even when the data is empty.
  Literal(w, 256);
  w.Finish();
  PutBigEndian(out, Adler32(data));
  return out;
}

// rgba must hold width * height * 4 bytes. Each row goes into raw as one filter number followed by
// its filtered bytes, and raw is then compressed as a whole.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  // Each row gets the filter whose bytes sum smallest (as signed values), a common heuristic.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * height);
  std::vector<uint8_t> zeros(stride, 0), candidate(stride);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgba.data() + y * stride;
    // Prediction uses the unfiltered row above, which a decoder has already rebuilt by then; above
    // the first row, PNG takes zeros.
    const uint8_t* up = y > 0 ? row - stride : zeros.data();
    int bestFilter = 0;
    long bestCost = -1;
    std::vector<uint8_t> best;
    for (int filter = 0; filter < 5; ++filter) {
      long cost = 0;
      for (size_t x = 0; x < stride; ++x) {
        int a = x >= 4 ? row[x - 4] : 0, b = up[x], c = x >= 4 ? up[x - 4] : 0;
        int predicted = filter == 0 ? 0
                        : filter == 1 ? a
                        : filter == 2 ? b
                        : filter == 3 ? (a + b) / 2
                                      : Paeth(a, b, c);
        // The difference wraps modulo 256 and the decoder's addition wraps back: 5 - 250 is stored
        // as 11, and 250 + 11 gives 5 again.
        candidate[x] = static_cast<uint8_t>(row[x] - predicted);
        cost += std::abs(static_cast<int8_t>(candidate[x]));
      }
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestFilter = filter;
        best = candidate;
      }
    }
    raw.push_back(static_cast<uint8_t>(bestFilter));
    raw.insert(raw.end(), best.begin(), best.end());
  }

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", ZlibCompress(raw));
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace datagen
