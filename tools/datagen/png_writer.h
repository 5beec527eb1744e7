// png_writer.h -- RGBA pixels to PNG bytes, with a deflate of our own so the bytes never vary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// zlib stream (RFC 1950) holding one fixed-Huffman deflate block with LZ77 matches.
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data);

// An 8-bit RGBA PNG (rows top first, 4 bytes a pixel) with no time or text chunks.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace datagen
