// The Debian package as a sysop gets it: built from this build by CPack,
// unpacked into a temporary root, and its programs run from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

constexpr int kWaitMs = 20000;

// Runs a shell command; its standard output, and its exit code in *code.
std::string Shell(const std::string& command, int* code = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  int status = pclose(pipe);
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + "\n") {
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool HaveProgram(const std::string& name) {
  int code = -1;
  Shell("command -v " + name + " >/dev/null 2>&1", &code);
  return code == 0;
}

class PackageTest : public ::testing::Test {
 public:
  void SetUp() override {
    for (const char* program : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "man"})
      if (!HaveProgram(program))
        GTEST_SKIP() << program << " is not installed (scripts/deps installs it)";
    int code = -1;
    std::string log = Shell("cpack -G DEB --config " + Quoted(std::string(TOOLS_DIR)) +
                                "/CPackConfig.cmake -B " + Quoted(work.File("out")) + " 2>&1",
                            &code);
    ASSERT_EQ(code, 0) << log;
    deb = Shell("ls " + Quoted(work.File("out")) + "/*.deb");
    while (!deb.empty() && deb.back() == '\n') deb.pop_back();
    ASSERT_FALSE(deb.empty()) << log;
    root = work.File("root");
    log = Shell("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root) + " 2>&1", &code);
    ASSERT_EQ(code, 0) << log;
  }

  std::string Field(const std::string& name) {
    return Shell("dpkg-deb -f " + Quoted(deb) + " " + name);
  }
  std::vector<std::string> Programs() { return Words(Shell("ls " + Quoted(root + "/usr/bin"))); }

  TempDir work;
  std::string deb;
  std::string root;
};

TEST_F(PackageTest, HoldsTheProgramsTheToolsAndTheirPagesAndRunsNoScripts) {
  std::vector<std::string> programs = Programs();
  std::set<std::string> names(programs.begin(), programs.end());
  for (const char* wanted : {"vandrel", "bbsad", "igm_inspect", "make_demo_game"})
    EXPECT_TRUE(names.count(wanted)) << wanted;
  EXPECT_FALSE(names.count("ad_encoder"));  // the developers' picture encoder stays out
  // Every file lies under /usr, where dpkg tracks it and removes it again.
  for (const std::string& line : Words(Shell("dpkg-deb -c " + Quoted(deb) + " | awk '{print $6}'")))
    EXPECT_EQ(line.rfind("./usr/", 0), 0u) << line;
  // Nothing runs at install or removal that could leave files behind.
  std::vector<std::string> control =
      Words(Shell("dpkg-deb --ctrl-tarfile " + Quoted(deb) + " | tar -t"));
  for (const std::string& entry : control)
    EXPECT_TRUE(entry == "./" || entry == "./control" || entry == "./md5sums") << entry;
  // Each program has its page, and the page is sound roff that names it.
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    std::string page = root + "/usr/share/man/man1/" + program + ".1.gz";
    ASSERT_TRUE(FileExists(page));
    int code = -1;
    std::string warnings =
        Shell("MANWIDTH=80 man --warnings -E UTF-8 -l " + Quoted(page) + " 2>&1 >/dev/null", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(warnings, "");
    std::string text = Shell("MANWIDTH=80 man -E UTF-8 -l " + Quoted(page) + " 2>/dev/null");
    EXPECT_NE(text.find(program + " - "), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("EXIT STATUS"), std::string::npos);
  }
}

// Debian's own checks: lintian with no error or warning, and every program built
// with the hardening (a "no" from hardening-check; "unknown" means nothing to protect).
TEST_F(PackageTest, PassesDebiansChecks) {
  if (!HaveProgram("lintian"))
    GTEST_SKIP() << "lintian is not installed (scripts/deps installs it)";
  int code = -1;
  std::string report = Shell("lintian " + Quoted(deb) + " 2>&1", &code);
  EXPECT_EQ(code, 0) << report;
  for (const std::string& line : Lines(report))
    EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << line;
  if (!HaveProgram("hardening-check"))
    GTEST_SKIP() << "hardening-check is not installed (scripts/deps installs devscripts)";
  if (!DEB_FLAGS)
    GTEST_SKIP() << "this preset is not built with Debian's flags (debug and release are)";
  for (const std::string& program : Programs()) {
    report = Shell("hardening-check " + Quoted(root + "/usr/bin/" + program) + " 2>&1", &code);
    EXPECT_EQ(code, 0) << report;
    EXPECT_EQ(report.find(": no"), std::string::npos) << report;
    EXPECT_NE(report.find("Immediate binding: yes"), std::string::npos) << report;
  }
}

TEST_F(PackageTest, DependsOnEveryLibraryItsProgramsLoad) {
  std::vector<std::string> depends;
  for (std::string word : Words(Field("Depends"))) {
    if (word.front() == '(' || word.back() == ')') continue;  // version bounds
    if (word.back() == ',') word.pop_back();
    depends.push_back(word);
  }
  std::set<std::string> listed(depends.begin(), depends.end());
  for (const char* library : {"libtelnet2", "libc6", "libstdc++6"})
    EXPECT_TRUE(listed.count(library)) << library << " missing from " << Field("Depends");
  for (const std::string& program : Programs()) {
    // The libraries the program names itself (theirs come with their packages),
    // each with the path the loader finds it at.
    std::string binary = Quoted(root + "/usr/bin/" + program);
    std::vector<std::string> needed = Words(
        Shell("readelf -d " + binary + " | sed -n 's/.*Shared library: \\[\\(.*\\)\\]/\\1/p'"));
    ASSERT_FALSE(needed.empty()) << program;
    for (const std::string& soname : needed) {
      std::string path =
          Shell("ldd " + binary + " | awk '$1 == \"" + soname + "\" {printf \"%s\", $3}'");
      ASSERT_FALSE(path.empty()) << program << " loads no " << soname;
      // Matched by its multiarch folder and name: /lib and /usr/lib are one folder.
      std::string folder = path.substr(0, path.rfind('/'));
      folder = folder.substr(folder.rfind('/') + 1);
      std::string owner =
          Shell("dpkg-query -S " + Quoted("*/" + folder + "/" + soname) + " 2>/dev/null");
      std::string package = owner.substr(0, owner.find_first_of(":,"));
      EXPECT_TRUE(listed.count(package))
          << program << " loads " << path << " of '" << package << "', not in " << Field("Depends");
    }
  }
}

TEST_F(PackageTest, VandrelAndItsToolsRunFromTheUnpackedRoot) {
  int code = -1;
  std::string game = work.File("game");
  std::string made = Shell(Quoted(root + "/usr/bin/make_demo_game") + " " + Quoted(game), &code);
  ASSERT_EQ(code, 0) << made;
  Program door({.path = root + "/usr/bin/vandrel", .args = {"1"}, .cwd = game});
  ASSERT_TRUE(door.WaitForText(door.Operator(), "Saboteur For Hire", kWaitMs))
      << door.Operator().Text();
  door.SendOperator("L");
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_FALSE(FileExists(game + "/Inuse.Flg"));
  EXPECT_NE(ReadFile(game + "/Info.1").find("\r\nDragon\r\n"), std::string::npos);
  std::string players = Shell(
      "cd " + Quoted(game) + " && " + Quoted(root + "/usr/bin/igm_inspect") + " players", &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(players.find(" Dragon "), std::string::npos) << players;
}

TEST_F(PackageTest, TheHostWrapperRunsThePackagesVandrel) {
  int code = -1;
  std::string game = work.File("game");
  std::string made =
      Shell(Quoted(root + "/usr/bin/make_demo_game") + " --node 7 " + Quoted(game), &code);
  ASSERT_EQ(code, 0) << made;
  // No PATH: it finds the vandrel installed beside it.
  Program door({.path = "/usr/bin/env",
                .args = {"-i", root + "/usr/lib/vandrel/vandrel-door", "7", game, "stdio"}});
  ASSERT_TRUE(door.WaitForText(door.Operator(), "Saboteur For Hire", kWaitMs))
      << door.Operator().Text();
  door.SendOperator("L");
  EXPECT_EQ(door.WaitExit(kWaitMs), 0);
  EXPECT_NE(ReadFile(game + "/Info.7").find("\r\nDragon\r\n"), std::string::npos);
}

TEST_F(PackageTest, BbsadRunsFromTheUnpackedRoot) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  ProgramOptions options{.path = root + "/usr/bin/bbsad", .operator_terminal = false};
  for (auto& variable : FasterClock(10)) options.env.push_back(variable);
  options.stdin_fd = in[0];
  Program ad(options);
  close(in[0]);
  ASSERT_EQ(write(in[1], "x", 1), 1);
  close(in[1]);
  EXPECT_EQ(ad.WaitExit(60000), 0);
}

// `make install` and `make uninstall` with a DESTDIR: the same install rules and the
// same list, run on this build.
class InstallTest : public ::testing::Test {
 public:
  // Paths of the files and links under dir, relative to it.
  std::set<std::string> FilesUnder(const std::string& dir) {
    std::vector<std::string> found = Lines(
        Shell("cd " + Quoted(dir) + " 2>/dev/null && find . ! -type d | sed 's|^\\./||' | sort"));
    return {found.begin(), found.end()};
  }
  int Install(const std::string& destdir) {
    int code = -1;
    log = Shell("DESTDIR=" + Quoted(destdir) + " cmake --install " + Quoted(TOOLS_DIR) +
                    " --prefix " + kPrefix + " 2>&1",
                &code);
    return code;
  }
  int Uninstall(const std::string& destdir, const std::string& build = TOOLS_DIR) {
    int code = -1;
    log = Shell("DESTDIR=" + Quoted(destdir) + " cmake -DBUILD_DIR=" + Quoted(build) +
                    " -DPREFIX=" + kPrefix + " -P " + Quoted(std::string(SOURCE_DIR)) +
                    "/cmake/uninstall.cmake 2>&1",
                &code);
    return code;
  }

  static constexpr const char* kPrefix = "/opt/vandrel";
  TempDir work;
  std::string log;
};

TEST_F(InstallTest, UninstallRemovesWhatInstallPutAndNothingElse) {
  std::set<std::string> listed;
  for (const std::string& entry : Lines(ReadFile(std::string(TOOLS_DIR) + "/installed_files.txt")))
    if (!entry.empty() && entry.back() != '/') listed.insert(entry);
  ASSERT_TRUE(listed.count("bin/vandrel") && listed.count("share/man/man1/vandrel-watch.1.gz"));

  std::string stage = work.File("stage"), other = work.File("other");
  std::string prefix = stage + kPrefix;
  ASSERT_EQ(Install(stage), 0) << log;
  ASSERT_EQ(Install(other), 0) << log;
  // The list is what the install rules put, no more and no less.
  EXPECT_EQ(FilesUnder(prefix), listed);
  // A sysop's own files beside ours, in the shared folders.
  for (const char* mine : {"/bin/backup-game", "/share/man/man1/backup-game.1.gz"})
    ASSERT_TRUE(Shell("echo kept > " + Quoted(prefix + mine) + " && echo ok") == "ok\n");

  ASSERT_EQ(Uninstall(stage), 0) << log;
  EXPECT_EQ(FilesUnder(prefix),
            (std::set<std::string>{"bin/backup-game", "share/man/man1/backup-game.1.gz"}));
  EXPECT_FALSE(FileExists(prefix + "/share/doc/vandrel"));  // emptied folders go
  EXPECT_TRUE(FileExists(prefix + "/bin"));                 // one still in use stays
  EXPECT_EQ(FilesUnder(other + kPrefix), listed);           // another DESTDIR is not touched
  // Again: nothing left to remove is no error.
  EXPECT_EQ(Uninstall(stage), 0) << log;
  EXPECT_EQ(Uninstall(other), 0) << log;
}

// Installed twice over into a folder that was there: uninstalling leaves that
// folder as it was, without the ones the install made inside it.
TEST_F(InstallTest, UninstallLeavesNothingWhereThereWasNothing) {
  std::string stage = work.File("stage");
  ASSERT_EQ(Shell("mkdir -p " + Quoted(stage + "/opt/games") + " && echo ok"), "ok\n");
  ASSERT_EQ(Install(stage), 0) << log;
  ASSERT_EQ(Install(stage), 0) << log;
  ASSERT_EQ(Uninstall(stage), 0) << log;
  EXPECT_EQ(Shell("cd " + Quoted(stage) + " && find . | sort"), ".\n./opt\n./opt/games\n") << log;
}

TEST_F(InstallTest, UninstallWithoutTheBuildsListRemovesNothing) {
  std::string stage = work.File("stage");
  ASSERT_EQ(Install(stage), 0) << log;
  std::set<std::string> before = FilesUnder(stage + kPrefix);
  EXPECT_NE(Uninstall(stage, work.File("no-build")), 0);
  EXPECT_NE(log.find("installed_files.txt is missing"), std::string::npos) << log;
  EXPECT_EQ(FilesUnder(stage + kPrefix), before);
  EXPECT_EQ(Uninstall(stage), 0) << log;  // and with it, all goes
  EXPECT_FALSE(FileExists(stage + kPrefix));
}

}  // namespace
}  // namespace e2e
