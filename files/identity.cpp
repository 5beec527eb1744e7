// identity.cpp -- the machine's name and the user's, from the system.
#include "files/identity.h"

#include <pwd.h>
#include <unistd.h>

namespace files {

std::string HostName() {
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return "host";
  return buffer;
}

std::string UserName() {
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  return std::to_string(::geteuid());
}

}  // namespace files
