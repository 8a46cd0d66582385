#pragma once
// A scratch directory under /tmp for one test, and the file helpers tests use on
// what lands in it.
#include <string>

namespace platform_test {

// A new directory /tmp/<prefix>-XXXXXX (mode 0700); throws when none can be made.
std::string MakeTempDirectory(const std::string& prefix);
// Removes path and all below it, read-only folders too; what cannot go is left.
void RemoveTree(const std::string& path);

// A directory of its own for as long as the object lives.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vandrel-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes bytes as the whole file; throws when they cannot all be written.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace platform_test
