#pragma once
// Replacing a file so that a crash or a full disk never leaves it half written.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

using WriteFunction = ssize_t (*)(int, const void*, size_t);
// Writes bytes to a temporary file beside path, flushes it to disk and renames it
// over path, keeping path's permissions. Returns 0, or the DOS error number with
// path left as it was.
int ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                          WriteFunction writeFn = nullptr);

}  // namespace platform
