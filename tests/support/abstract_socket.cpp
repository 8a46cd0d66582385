#include "support/abstract_socket.h"

#include <stdlib.h>

namespace platform_test {

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string result = real ? real : path;
  free(real);
  return result;
}

}  // namespace platform_test
