// Feeds every file in the corpus folders named on the command line, one by one
// and in name order, to the fuzz target this is linked with: a plain build tries
// again each input that once found a fault. A crash or an abort ends the run
// with the file's name last on stderr; a folder that is missing or holds no
// file is an error of its own, so a moved corpus cannot pass unseen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool CorpusFiles(const fs::path& folder, std::vector<fs::path>& files) {
  std::error_code error;
  size_t before = files.size();
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) files.push_back(it->path());
  if (error) {
    std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
    return false;
  }
  if (files.size() == before) {
    std::fprintf(stderr, "%s: no input in the corpus\n", folder.c_str());
    return false;
  }
  std::sort(files.begin() + static_cast<std::ptrdiff_t>(before), files.end());
  return true;
}

bool Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  std::fprintf(stderr, "%s (%zu bytes)\n", file.c_str(), bytes.size());
  // Exactly the file's length on the heap, so a read past its end is caught
  // where a sanitizer watches; never a null pointer, as the fuzzer never passes one.
  static uint8_t none = 0;
  LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> files;
  bool good = true;
  for (int i = 1; i < argc; ++i) good = CorpusFiles(argv[i], files) && good;
  for (const fs::path& file : files) good = Replay(file) && good;
  std::fprintf(stderr, "%zu inputs replayed\n", files.size());
  return good ? 0 : 1;
}
