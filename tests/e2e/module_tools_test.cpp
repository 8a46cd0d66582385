// The sysop's tools: the demo game directory and the inspector of players and mail.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <set>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

const std::string kDemo = std::string(TOOLS_DIR) + "/make_demo_game";
const std::string kInspect = std::string(TOOLS_DIR) + "/igm_inspect";

// Runs a tool without a terminal and returns what it printed (on standard
// output alone when errors are not wanted; they then go nowhere).
std::string Output(const std::vector<std::string>& args, int* code, const std::string& cwd = "",
                   bool withErrors = true) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  Program tool({.path = args[0],
                .args = {args.begin() + 1, args.end()},
                .cwd = cwd,
                .operator_terminal = false,
                .stdout_fd = fds[1],
                .stderr_fd = withErrors ? fds[1] : -1});
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  *code = tool.WaitExit(10000);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

std::vector<std::string> DropLines(const std::string& drop) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = drop.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(drop.substr(at, end - at));
  return lines;
}

// Columns a line of UTF-8 takes (every glyph the tools write is one column).
size_t Columns(const std::string& line) {
  size_t columns = 0;
  for (char c : line)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  return columns;
}

TEST(ModuleTools, DemoGameIsReadyForEveryService) {
  TempDir dir;
  int code = -1;
  Output({kDemo, dir.Path()}, &code);
  ASSERT_EQ(code, 0);
  std::string players = ReadFile(dir.File("Player.Dat"));
  ASSERT_EQ(players.size() % kRecordSize, 0u);
  EXPECT_GE(players.size() / kRecordSize, 8u);
  EXPECT_GE(Gold(players, 0), 1500000);
  std::vector<std::string> lines = DropLines(ReadFile(dir.File("Info.1")));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "0");
  EXPECT_EQ(lines[4], "30");
  EXPECT_EQ(lines[9], "0");  // a local call

  std::string listing = Output({kInspect, "players", dir.File("Player.Dat")}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(listing.find(" Dragon "), std::string::npos) << listing;
  EXPECT_NE(listing.find("9000000"), std::string::npos) << listing;
  // Two lines a record after two header lines; the name is on the first.
  std::vector<std::string> rows = Lines(listing);
  ASSERT_EQ(rows.size(), 2 + 2 * players.size() / kRecordSize) << listing;
  int withAr = 0;
  for (size_t i = 2; i < rows.size(); i += 2) {
    std::string name = rows[i].substr(5, 38);
    for (char& c : name) c = static_cast<char>(tolower(c));
    if (name.find("ar") != std::string::npos) ++withAr;
  }
  EXPECT_GE(withAr, 3) << listing;
}

TEST(ModuleTools, DemoGameMakesACallOnAnyPortAndNode) {
  struct Case {
    std::vector<std::string> options;
    std::string port;
    std::string speed;
    std::string node = "1";
  };
  const Case cases[] = {
      {{}, "1", "0"},
      {{"--remote", "2400"}, "1", "2400"},
      {{"--remote", "38400", "--port", "2"}, "2", "38400"},
      {{"--port", "255", "--remote", "115200"}, "255", "115200"},
      {{"--node", "10"}, "1", "0", "10"},
      {{"--node", "999", "--remote", "9600", "--port", "3"}, "3", "9600", "999"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {kDemo};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.File("game"));  // made when missing
    int code = -1;
    std::string out = Output(args, &code);
    ASSERT_EQ(code, 0) << out;
    std::vector<std::string> lines = DropLines(ReadFile(dir.File("game/Info." + c.node)));
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(FileExists(dir.File("game/Info.1")), c.node == "1");
    EXPECT_NE(out.find("node " + c.node + " in "), std::string::npos) << out;
    EXPECT_EQ(lines[8], c.port);
    EXPECT_EQ(lines[9], c.speed);
    EXPECT_EQ(ReadFile(dir.File("game/Player.Dat")).size() % kRecordSize, 0u);
  }
}

TEST(ModuleTools, DemoGameRefusesWhatItDoesNotKnowAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;  // the game directory is added where "DIR" stands
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus", "DIR"}, "unknown option --bogus"},
      {{"DIR", "-r"}, "unknown option -r"},
      {{"DIR", "--remote"}, "--remote needs a value"},
      {{"--remote", "fast", "DIR"}, "--remote wants a speed of 1 or more bits per second"},
      {{"--remote", "0", "DIR"}, "--remote wants a speed"},
      {{"--remote", "-2400", "DIR"}, "--remote wants a speed"},
      {{"--remote", "99999999999", "DIR"}, "--remote wants a speed"},
      {{"--port", "0", "DIR"}, "--port wants a port number from 1 to 255"},
      {{"--port", "256", "DIR"}, "--port wants a port number from 1 to 255"},
      {{"--node", "0", "DIR"}, "--node wants a node number from 1 to 999"},
      {{"--node", "01", "DIR"}, "--node wants a node number from 1 to 999"},
      {{"--node", "1000", "DIR"}, "--node wants a node number from 1 to 999"},
      {{"--node", "x", "DIR"}, "--node wants a node number from 1 to 999"},
      {{"DIR", "--node"}, "--node needs a value"},
      {{"DIR", "other"}, "one directory only"},
      {{}, "no directory given"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {kDemo};
    for (const std::string& arg : c.args) args.push_back(arg == "DIR" ? dir.File("game") : arg);
    int code = -1;
    std::string out = Output(args, &code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("make_demo_game: " + c.message), std::string::npos) << out;
    EXPECT_NE(out.find("usage: make_demo_game"), std::string::npos) << out;
    EXPECT_FALSE(FileExists(dir.File("game"))) << out;
  }
}

TEST(ModuleTools, EveryToolPrintsItsUsageOnRequest) {
  for (const char* tool : {"make_demo_game", "igm_inspect", "ad_encoder", "vandrel-watch"}) {
    for (const char* ask : {"--help", "-h"}) {
      TempDir dir;
      int code = -1;
      std::string out =
          Output({std::string(TOOLS_DIR) + "/" + tool, ask}, &code, dir.Path(), false);
      EXPECT_EQ(code, 0) << tool << " " << ask;
      EXPECT_EQ(out.rfind(std::string("usage: ") + tool, 0), 0u) << tool << ": " << out;
      EXPECT_FALSE(FileExists(dir.File(ask))) << tool;  // no file or directory named so
    }
    int code = -1;
    std::string out = Output({std::string(TOOLS_DIR) + "/" + tool, "--what"}, &code);
    EXPECT_EQ(code, 2) << tool;
    EXPECT_NE(out.find(std::string("usage: ") + tool), std::string::npos) << out;
  }
}

// The two programs answer --help before anything else: no node is run, no show
// is played, whatever the directory holds.
TEST(ModuleTools, TheProgramsPrintTheirUsageOnRequest) {
  struct Case {
    const char* program;
    const char* path;
    std::vector<const char*> mentions;
  };
  for (const Case& c :
       {Case{"vandrel", VANDREL_BIN, {"VANDREL_COM<n>", "VANDREL_LOG", "NO_COLOR", "man vandrel"}},
        Case{"bbsad", BBSAD_BIN, {"NO_COLOR", "TERM", "man bbsad"}}}) {
    for (const char* ask : {"--help", "-h"}) {
      TempDir dir;
      WriteFile(dir.File("Info.1"), DropFile(0, 30, "Dragon"));
      WriteFile(dir.File("Player.Dat"), EncodePlayers(SampleGame()));
      int code = -1;
      std::string out = Output({c.path, ask}, &code, dir.Path(), false);
      EXPECT_EQ(code, 0) << c.program << " " << ask;
      EXPECT_EQ(out.rfind(std::string("usage: ") + c.program, 0), 0u) << out;
      for (const char* word : c.mentions)
        EXPECT_NE(out.find(word), std::string::npos) << c.program << " lacks " << word;
      EXPECT_FALSE(FileExists(dir.File("Inuse.Flg")));
      EXPECT_EQ(ReadFile(dir.File("Info.1")), DropFile(0, 30, "Dragon"));
    }
  }
}

TEST(ModuleTools, PlayerListFitsEightyColumnsWhateverTheRecords) {
  TempDir dir;
  std::vector<GamePlayer> players = {
      {.name = "Dragon", .gold = 9000000},
      {.name = std::string(79, 'N'),
       .gold = INT32_MIN,
       .charm = INT16_MIN,
       .sex = 255,
       .weapon = std::string(20, 'W'),
       .armour = std::string(20, 'A'),
       .bonus = INT32_MIN},
      {.name = std::string("Esc\x1b[2J\x07"),
       .gold = INT32_MAX,
       .charm = INT16_MAX,
       .sex = 5,
       .bonus = INT32_MAX},
  };
  WriteFile(dir.File("Player.Dat"), EncodePlayers(players));
  int code = -1;
  std::string listing = Output({kInspect, "players", dir.File("Player.Dat")}, &code);
  EXPECT_EQ(code, 0) << listing;
  std::vector<std::string> rows = Lines(listing);
  ASSERT_EQ(rows.size(), 8u) << listing;
  for (const std::string& row : rows) EXPECT_LE(Columns(row), 80u) << row;
  // Long texts are cut with a mark; numbers are shown whole.
  EXPECT_NE(rows[4].find(std::string(33, 'N') + "\xe2\x80\xa6"), std::string::npos) << rows[4];
  EXPECT_EQ(rows[4].find(std::string(34, 'N')), std::string::npos) << rows[4];
  EXPECT_NE(rows[4].find("-2147483648"), std::string::npos) << rows[4];
  EXPECT_NE(rows[4].find("-32768"), std::string::npos) << rows[4];
  EXPECT_NE(rows[4].find("code 255"), std::string::npos) << rows[4];
  // Weapon and armour fields hold 20 characters, and so do their columns.
  EXPECT_NE(rows[5].find(std::string(20, 'W') + "  " + std::string(20, 'A')), std::string::npos)
      << rows[5];
  EXPECT_NE(rows[6].find("2147483647"), std::string::npos) << rows[6];
  EXPECT_NE(rows[6].find("Female"), std::string::npos) << rows[6];
  // Control codes in a name are the PC's glyphs, never commands to the terminal.
  EXPECT_EQ(listing.find('\x1b'), std::string::npos);
  EXPECT_EQ(listing.find('\x07'), std::string::npos);
  EXPECT_NE(rows[6].find("Esc\xe2\x86\x90[2J\xe2\x80\xa2"), std::string::npos) << rows[6];
}

TEST(ModuleTools, PlayerListFindsTheGamesFileWhateverItsCase) {
  TempDir dir;
  WriteFile(dir.File("PLAYER.DAT"), EncodePlayers({{.name = "Dragon"}, {.name = "Marla"}}));
  int code = -1;
  std::string out = Output({kInspect, "players"}, &code, dir.Path());
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find(" Marla "), std::string::npos) << out;
}

TEST(ModuleTools, PlayerListOfTheDemoFitsEightyColumns) {
  TempDir dir;
  int code = -1;
  Output({kDemo, dir.Path()}, &code);
  ASSERT_EQ(code, 0);
  std::string listing = Output({kInspect, "players", dir.File("Player.Dat")}, &code);
  EXPECT_EQ(code, 0);
  for (const std::string& row : Lines(listing)) EXPECT_LE(Columns(row), 80u) << row;
}

TEST(ModuleTools, InspectorShowsMailAsItIsOffATerminal) {
  TempDir dir;
  const std::string mail = Mail("Dragon", "Your `%Axe`2 was swapped!");
  WriteFile(dir.File("Mail3.Dat"), mail);
  int code = -1;
  std::string plain = Output({kInspect, "mail", dir.File("Mail3.Dat")}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(plain, mail);
}

// The SGR parameters in force for the text just after marker in bytes.
std::string SgrBefore(const std::string& bytes, const std::string& marker) {
  size_t at = bytes.find(marker);
  if (at == std::string::npos) return "(no " + marker + ")";
  size_t start = bytes.rfind("\x1b[", at);
  if (start == std::string::npos) return "";
  size_t end = bytes.find('m', start);
  return bytes.substr(start + 2, end - start - 2);
}

// The colour of an xterm 256-colour index from 16 on.
void IndexRgb(int index, double rgb[3]) {
  static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    rgb[0] = rgb[1] = rgb[2] = 8 + 10 * (index - 232);
    return;
  }
  index -= 16;
  rgb[0] = kLevels[index / 36];
  rgb[1] = kLevels[index / 6 % 6];
  rgb[2] = kLevels[index % 6];
}

double Luminance(const double rgb[3]) {
  double linear[3];
  for (int i = 0; i < 3; ++i) {
    double c = rgb[i] / 255.0;
    linear[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
}

TEST(ModuleTools, InspectorShowsEveryMailColourReadableOnDarkAndLight) {
  const std::string codes = "1234567890!@#$%";
  std::string mail;
  for (char code : codes) mail += std::string("`") + code + "T" + code + "\r\n";
  TempDir dir;
  WriteFile(dir.File("Mail3.Dat"), mail);
  Program tool(
      {.path = kInspect, .args = {"mail", dir.File("Mail3.Dat")}, .env = {{"NO_COLOR", ""}}});
  ASSERT_EQ(tool.WaitExit(10000), 0);
  tool.Pump(50);
  const std::string& raw = tool.Operator().Raw();
  std::set<std::string> normal_hues;
  for (size_t i = 0; i < codes.size(); ++i) {
    int pc = static_cast<int>(i) + 1;
    std::string sgr = SgrBefore(raw, std::string("T") + codes[i]);
    SCOPED_TRACE("colour " + std::to_string(pc) + ": " + sgr);
    bool bright = pc >= 9 && pc != 8;
    EXPECT_EQ(sgr.find(";1;") != std::string::npos, bright);
    if (pc == 7 || pc == 15) {
      // Light grey and white vanish on a light terminal: its own foreground instead.
      EXPECT_TRUE(sgr.ends_with(";39")) << sgr;
      continue;
    }
    size_t at = sgr.find("38;5;");
    ASSERT_NE(at, std::string::npos) << sgr;
    int index = std::stoi(sgr.substr(at + 5));
    ASSERT_GE(index, 16);  // not one of the 16 the terminal's palette may change
    double rgb[3];
    IndexRgb(index, rgb);
    double l = Luminance(rgb);
    EXPECT_GE((l + 0.05) / 0.05, 3.0) << "too dark for a black background";
    EXPECT_GE(1.05 / (l + 0.05), 3.0) << "too light for a white background";
    if (pc <= 6) normal_hues.insert(sgr);
  }
  EXPECT_EQ(normal_hues.size(), 6u);  // the six hues stay apart
  // The text itself, codes gone, each line back to the terminal's colours.
  EXPECT_EQ(tool.Operator().RowText(1).substr(0, 2), "T1");
  EXPECT_NE(raw.find("T%\x1b[0m"), std::string::npos);
}

TEST(ModuleTools, InspectorShowsMailWithoutColourWhenAskedAndNeverObeysTheFile) {
  TempDir dir;
  WriteFile(dir.File("Mail3.Dat"),
            Mail("Dragon", "Your `%Axe\x1b[2J`2 was swapped!") + "\x1b]0;owned\x07\r\n");
  Program tool(
      {.path = kInspect, .args = {"mail", dir.File("Mail3.Dat")}, .env = {{"NO_COLOR", "1"}}});
  ASSERT_EQ(tool.WaitExit(10000), 0);
  tool.Pump(50);
  VtScreen& screen = tool.Operator();
  EXPECT_EQ(screen.Raw().find('\x1b'), std::string::npos) << screen.Raw();
  EXPECT_EQ(screen.RowText(1).substr(0, 36), "Dragon Sent The Vandrel against you!");
  EXPECT_NE(screen.RowText(3).find("Your Axe\xe2\x86\x90[2J was swapped!"), std::string::npos)
      << screen.Text();
  EXPECT_EQ(screen.Fg(1, 1), 7);
}

TEST(ModuleTools, InspectorRefusesACutPlayerFile) {
  TempDir dir;
  WriteFile(dir.File("Player.Dat"), EncodePlayers({{.name = "Dragon"}}) + "cut");
  int code = -1;
  std::string out = Output({kInspect, "players", dir.File("Player.Dat")}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("cut-off record of 3 bytes"), std::string::npos) << out;
}

// A file that cannot be read, whatever the reason, is a clear error, never a crash.
TEST(ModuleTools, InspectorNamesAFileItCannotRead) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{kInspect, "players", dir.File("")}, "Is a directory"},
      {{kInspect, "mail", dir.File("")}, "Is a directory"},
      {{kInspect, "players", dir.File("None.Dat")}, "No such file or directory"},
      {{kInspect, "mail", dir.File("Mail1.Dat")}, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    int code = -1;
    std::string out = Output(c.args, &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("igm_inspect: " + c.args[2] + ": " + c.error), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace e2e
