// sjis.cpp -- code page 932 to UTF-8 through iconv.
#include "platform/sjis.h"

#include <iconv.h>

#include <cerrno>

std::string Cp932ToUtf8(const std::string& cp932) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return cp932;
  char* in = const_cast<char*>(cp932.data());
  size_t inLeft = cp932.size();
  char buffer[512];
  while (inLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out += "\xEF\xBF\xBD";  // a byte that is no code page 932 character
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}
