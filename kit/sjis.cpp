// sjis.cpp -- code page 932 to and from UTF-8 through iconv.
#include "kit/sjis.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Converts from one encoding to the other. skipBad is called with the input where iconv stops
// at a sequence it cannot convert: it appends a stand-in and steps past the sequence.
template <typename SkipBad>
std::string Convert(const char* to, const char* from, const std::string& text, SkipBad skipBad) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[512];
  while (inLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) skipBad(out, in, inLeft);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToCp932(const std::string& utf8) {
  return Convert("CP932", "UTF-8", utf8, [](std::string& out, char*& in, size_t& left) {
    out.push_back('?');
    do {  // the whole UTF-8 sequence: its lead byte and the continuation bytes after it
      ++in;
      --left;
    } while (left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
  });
}

std::string Cp932ToUtf8(const std::string& cp932) {
  return Convert("UTF-8", "CP932", cp932, [](std::string& out, char*& in, size_t& left) {
    out += "\xEF\xBF\xBD";
    ++in;
    --left;
  });
}
