// The picture encoder: regenerates the stored picture byte for byte, and refuses
// a bad source without touching the output.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace e2e {
namespace {

const std::string kEncoder = std::string(TOOLS_DIR) + "/ad_encoder";
const std::string kPicture = std::string(SOURCE_DIR) + "/bbsad/picture/";

// Returns the encoder's exit code, waiting up to ten seconds for it.
int RunEncoder(const std::vector<std::string>& args) {
  Program program({.path = kEncoder, .args = args});
  return program.WaitExit(10000);
}

// The encoder writes into a temporary directory, so the stored ad_image.cpp is only read. A change
// to the picture or colour source fails here until that file is regenerated.
TEST(AdEncoder, RegeneratesTheStoredPicture) {
  TempDir dir;
  ASSERT_EQ(RunEncoder({kPicture + "ad_picture.txt", kPicture + "ad_colours.txt",
                        dir.File("ad_image.cpp")}),
            0);
  EXPECT_EQ(ReadFile(dir.File("ad_image.cpp")),
            ReadFile(std::string(SOURCE_DIR) + "/bbsad/ad_image.cpp"));
}

TEST(AdEncoder, BadSourceLeavesTheOutputAlone) {
  TempDir dir;
  WriteFile(dir.File("art.txt"), "ab\n");
  WriteFile(dir.File("colours.txt"), "w 0F\n---\nwz\n");  // z has no colour
  WriteFile(dir.File("out.cpp"), "kept");
  // Run directly, not through RunEncoder, because the message on its terminal is checked too.
  Program program({.path = kEncoder,
                   .args = {dir.File("art.txt"), dir.File("colours.txt"), dir.File("out.cpp")}});
  EXPECT_EQ(program.WaitExit(10000), 1);
  EXPECT_TRUE(program.Operator().Contains("unknown key (row 1, column 2)"))
      << program.Operator().Text();
  EXPECT_EQ(ReadFile(dir.File("out.cpp")), "kept");
  // No temporary file may stay beside the output after a refusal.
  EXPECT_FALSE(FileExists(dir.File("out.cpp.tmp")));
  // An unreadable source gives 1 like a bad one; too few arguments give 2.
  EXPECT_EQ(RunEncoder({dir.File("missing.txt"), dir.File("colours.txt"), dir.File("out.cpp")}), 1);
  EXPECT_EQ(RunEncoder({dir.File("art.txt")}), 2);
  EXPECT_EQ(ReadFile(dir.File("out.cpp")), "kept");
}

}  // namespace
}  // namespace e2e
