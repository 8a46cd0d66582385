// Faults of the disk and of the game directory during a whole vandrel session
// (a disfigure bought on the victim "dark archer"): the exit code, the report on
// the screen, and afterwards every record old or new, the message whole or
// absent, the drop file old or rewritten whole, and no lock left.
//
// A full disk, no inodes and a read-only directory or file are made with a small
// tmpfs in a private mount namespace (unshare), so nothing outside the test sees it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

// How vandrel's directory is made to fail.
enum class Disk { kPlain, kFull, kNoInodes, kReadOnly, kReadOnlyPlayers };

struct FaultCase {
  const char* name;
  Disk disk;
  // Done to the game directory while the player is asked "(Y/N)".
  std::function<void(const std::string& dir)> mid_call;
  bool reaches_forest;
  int code;
  const char* report;
};

void PrintTo(const FaultCase& f, std::ostream* os) {
  *os << f.name;
}

const char* kVictim = " You mean Dark Archer ? (Y/N)";

// The shell around vandrel for a small disk: mounts it, copies the game in,
// runs vandrel there and copies what it left back out.
std::string SmallDiskScript(Disk disk) {
  std::string mount = "mount -t tmpfs -o size=16k,nr_inodes=";
  mount += disk == Disk::kNoInodes ? "3" : "64";  // the directory and the two files
  mount += " tmpfs \"$GAME\"";
  std::string after_copy;
  if (disk == Disk::kFull) after_copy = "cat /dev/zero >\"$GAME/.filler\" 2>/dev/null || true; ";
  // The files stay writable on mounts of their own; the directory is read-only.
  if (disk == Disk::kReadOnly)
    after_copy =
        "for f in Player.Dat Info.1; do mount --bind \"$GAME/$f\" \"$GAME/$f\"; done; "
        "mount -o remount,bind,ro \"$GAME\"; ";
  if (disk == Disk::kReadOnlyPlayers)
    after_copy =
        "mount --bind \"$GAME/Player.Dat\" \"$GAME/Player.Dat\" && "
        "mount -o remount,ro,bind \"$GAME/Player.Dat\"; ";
  return "set -e; " + mount + "; cp -a \"$SRC\"/. \"$GAME\"/; " + after_copy +
         "cd \"$GAME\"; set +e; \"$VANDREL\" 1; rc=$?; rm -f \"$GAME/.filler\"; "
         "cp -a \"$GAME\"/. \"$OUT\"/; exit $rc";
}

// unshare's options that give a mount namespace here, empty when none can be had.
std::vector<std::string> MountNamespace() {
  for (std::vector<std::string> options : {std::vector<std::string>{"-m"}, {"-r", "-m"}}) {
    std::string command = "unshare";
    for (const std::string& o : options) command += " " + o;
    command += " sh -c 'mount -t tmpfs tmpfs /mnt' >/dev/null 2>&1";
    if (system(command.c_str()) == 0) return options;
  }
  return {};
}

bool SameApartFrom(const std::string& a, const std::string& b, std::vector<int> offsets) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    bool field = false;
    for (int o : offsets) field |= static_cast<int>(i) >= o && static_cast<int>(i) < o + 4;
    if (!field && a[i] != b[i]) return false;
  }
  return true;
}

class FaultInjection : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultInjection, EndsWithItsErrorLeavingFilesWhole) {
  const FaultCase& c = GetParam();
  TempDir source, out;
  const std::string players = EncodePlayers(SampleGame());
  const std::string drop = DropFile(0, 30, "Dragon");
  WriteFile(source.File("Info.1"), drop);
  WriteFile(source.File("Player.Dat"), players);

  ProgramOptions options{
      .path = VANDREL_BIN, .args = {"1"}, .cwd = source.Path(), .env = {{"NO_COLOR", ""}}};
  std::string result = source.Path();
  if (c.disk != Disk::kPlain) {
    std::vector<std::string> ns = MountNamespace();
    if (ns.empty()) GTEST_SKIP() << "no mount namespace here (needs root or user namespaces)";
    std::filesystem::create_directory(out.File("game"));
    options.path = "/usr/bin/unshare";
    options.args = ns;
    for (const char* a : {"/bin/sh", "-c"}) options.args.push_back(a);
    options.args.push_back(SmallDiskScript(c.disk));
    options.env.insert(options.env.end(), {{"GAME", out.File("game")},
                                           {"SRC", source.Path()},
                                           {"OUT", out.Path()},
                                           {"VANDREL", VANDREL_BIN}});
    result = out.Path();
  }
  Program vandrel(options);
  auto see = [&](const std::string& text) {
    bool seen = vandrel.WaitForText(vandrel.Operator(), text, 8000);
    EXPECT_TRUE(seen) << "never saw \"" << text << "\" on:\n" << vandrel.Operator().Text();
    return seen;
  };
  auto type = [&](const std::string& keys) {
    for (char k : keys) {
      vandrel.SendOperator(std::string(1, k));
      vandrel.Pump(15);
    }
  };
  if (c.reaches_forest) {
    ASSERT_TRUE(see(kForest));
    type("ehd");
    ASSERT_TRUE(see(" Who do you want to disfigure ? "));
    type("archer\r");
    ASSERT_TRUE(see(kVictim));
    if (c.mid_call) c.mid_call(source.Path());
    type("y");
    vandrel.Pump(300);
    type(" nnl");
  }
  EXPECT_EQ(vandrel.WaitExit(10000), c.code) << vandrel.Operator().Text();
  EXPECT_TRUE(vandrel.Operator().Contains(c.report)) << vandrel.Operator().Text();

  auto file = [&](const char* name) { return result + "/" + name; };
  EXPECT_FALSE(FileExists(file("Inuse.Flg"))) << "lock left behind";
  // Each record is the old one or the new one: only the paid gold and the
  // victim's charm may differ.
  if (FileExists(file("Player.Dat")) && !std::filesystem::is_directory(file("Player.Dat"))) {
    std::string now = ReadFile(file("Player.Dat"));
    size_t whole = std::min(now.size(), players.size()) / kRecordSize * kRecordSize;
    EXPECT_TRUE(SameApartFrom(now.substr(0, whole), players.substr(0, whole),
                              {109, 5 * kRecordSize + 121}));
  }
  // The message is whole or absent.
  if (FileExists(file("Mail5.Dat")) && !std::filesystem::is_directory(file("Mail5.Dat"))) {
    std::string mail = ReadFile(file("Mail5.Dat"));
    EXPECT_TRUE(mail.empty() || mail == Mail("Dragon",
                                             "You've been disfigured! You Lost 10% of "
                                             "your Charm!"))
        << mail;
  }
  // The drop file is the old one or the rewritten one, never cut.
  if (FileExists(file("Info.1")) && !std::filesystem::is_directory(file("Info.1"))) {
    std::string now = ReadFile(file("Info.1"));
    EXPECT_TRUE(now == drop ||
                (now.size() >= drop.size() - 2 && now.substr(0, 12) == drop.substr(0, 12) &&
                 now.substr(now.size() - 20) == drop.substr(drop.size() - 20)))
        << now;
  }
  for (const auto& entry : std::filesystem::directory_iterator(result))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "temp file left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultInjection,
    ::testing::Values(
        FaultCase{"FullDisk", Disk::kFull, nullptr, true, 101, "I/O error 101"},
        FaultCase{"NoInodes", Disk::kNoInodes, nullptr, false, 101, "I/O error 101"},
        FaultCase{"ReadOnlyDirectory", Disk::kReadOnly, nullptr, false, 5, "I/O error 5"},
        FaultCase{"ReadOnlyPlayerFile", Disk::kReadOnlyPlayers, nullptr, false, 5,
                  "I/O error 5 (File access denied) on Player.Dat"},
        FaultCase{
            "MailFileIsADirectory", Disk::kPlain,
            [](const std::string& dir) { std::filesystem::create_directory(dir + "/Mail5.Dat"); },
            true, 5, "I/O error 5"},
        FaultCase{"DropFileDeleted", Disk::kPlain,
                  [](const std::string& dir) { std::filesystem::remove(dir + "/Info.1"); }, true, 1,
                  "Info.1 not found !"},
        FaultCase{"DropFileMadeADirectory", Disk::kPlain,
                  [](const std::string& dir) {
                    std::filesystem::remove(dir + "/Info.1");
                    std::filesystem::create_directory(dir + "/Info.1");
                  },
                  true, 5, "I/O error 5"},
        FaultCase{"PlayerFileTruncated", Disk::kPlain,
                  [](const std::string& dir) {
                    std::filesystem::resize_file(dir + "/Player.Dat", 2 * kRecordSize);
                  },
                  true, 100, "I/O error 100"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
