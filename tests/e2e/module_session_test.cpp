// Whole vandrel sessions in a scratch game directory: purchases, searches, the
// forest's hidden sequences, the way out, the node lock and the drop file.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/module_game.h"

namespace e2e {
namespace {

// The game directory most sessions start from.
struct Game {
  // The drop file always names record 0 and Dragon, so a custom player list needs the caller as
  // its first entry.
  explicit Game(const std::vector<GamePlayer>& players = SampleGame(), int minutes = 30) {
    WriteFile(dir.File("Info.1"), DropFile(0, minutes, "Dragon"));
    player_bytes = EncodePlayers(players);
    WriteFile(dir.File("Player.Dat"), player_bytes);
  }
  std::string Players() const { return ReadFile(dir.File("Player.Dat")); }
  // The drop file as written back: lines other than 5 as they were.
  void ExpectDropFileRewritten() const {
    std::string drop = ReadFile(dir.File("Info.1"));
    std::string original = DropFile(0, 30, "Dragon");
    size_t line5 = original.find("30\r\n");
    EXPECT_EQ(drop.substr(0, line5), original.substr(0, line5));
    size_t rest = drop.find("\r\nDragon\r\n");
    ASSERT_NE(rest, std::string::npos) << drop;
    // Adding 2 skips the digits "30", so both sides start at the line break before the handle.
    EXPECT_EQ(drop.substr(rest), original.substr(line5 + 2));
    int minutes = std::stoi(drop.substr(line5, rest - line5));
    EXPECT_TRUE(minutes == 29 || minutes == 30) << drop;
  }

  TempDir dir;
  std::string player_bytes;  // Player.Dat as first written
};

// Follows one visit that buys nothing: the lock exists while the player is in the forest and is
// gone after the exit, the drop file gets the remaining minutes, and Player.Dat stays byte for
// byte the same.
TEST(ModuleSession, LeavingRewritesTheDropFileAndRemovesTheLock) {
  Game game({{.name = "Dragon"}}, 10);
  GameSession session(game.dir);
  ASSERT_TRUE(session.See("Please inform me if you spot any bugs!"));
  EXPECT_TRUE(session.Screen().Contains(" The Vandrel "));
  ASSERT_TRUE(session.See(kForest));
  EXPECT_TRUE(FileExists(game.dir.File("Inuse.Flg")));
  // Ten minutes opened the door with 600 seconds; the title took a second or two.
  std::string bar = session.Screen().RowText(25);
  // Matching "9:5" without its last digit accepts 9:50 to 9:59.
  EXPECT_TRUE(bar.find("TL: 10:00") != std::string::npos ||
              bar.find("TL: 9:5") != std::string::npos)
      << bar;
  session.Type("l");
  // The exit is awaited before the files are read, so the checks below see what the finished
  // program left behind.
  EXPECT_EQ(session.End(), 0);
  EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg")));
  std::string drop = ReadFile(game.dir.File("Info.1"));
  EXPECT_TRUE(drop.find("\r\nhost4\r\n9\r\nDragon\r\n") != std::string::npos ||
              drop.find("\r\nhost4\r\n10\r\nDragon\r\n") != std::string::npos)
      << drop;
  EXPECT_EQ(game.Players(), game.player_bytes);
}

TEST(ModuleSession, EachOfTheFourServicesOnce) {
  Game game;
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("e", kHut));
  ASSERT_TRUE(session.TypeAndSee("h", " You have 9000000 gold pieces"));
  // One purchase: the menu key, the question it brings up, the report after the victim is
  // confirmed, and the buyer's gold once the report is dismissed.
  struct Step {
    const char* key;
    const char* prompt;
    const char* report;
    const char* gold_after;
  };
  // The gold column fixes the prices: 100000 for charm, 150000 for the sex change, 1250000 for
  // armour and 1500000 for the weapon, which takes 9000000 down to 6000000. The keys mix upper and
  // lower case, so both must work.
  const Step steps[] = {
      {"d", " Who do you want to disfigure ? ",
       " I have disfigured and reduced Dark Archer's charm by 10% !", "8900000"},
      {"R", " Whose Sex do you want to change? ", " Dark Archer is now a Female !", "8750000"},
      {"a", " Whoose armour do you want me to sabotage ? ",
       " I have swapped Dark Archer's Plate Armour with a Paper Veil!", "7500000"},
      {"W", " Whoose weapon do you want me to sabotage ? ",
       " I have swapped Dark Archer's Sword of Justice with a Toothpick!", "6000000"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(session.TypeAndSee(step.key, step.prompt));
    // "archer" occurs in record 5 alone, so the first question already names the intended victim.
    ASSERT_TRUE(session.TypeAndSee("archer\r", " You mean Dark Archer ? (Y/N)"));
    ASSERT_TRUE(session.TypeAndSee("y", step.report));
    ASSERT_TRUE(
        session.TypeAndSee(" ", std::string(" You have ") + step.gold_after + " gold pieces"));
  }
  std::string players = game.Players();
  // Charm was 6, and 90% of that is 5.4, stored as 5.
  EXPECT_EQ(Charm(players, 5), 5);
  EXPECT_EQ(Sex(players, 5), 5);
  EXPECT_EQ(ArmourName(players, 5), "Paper Veil");
  // Record 5 was encoded with armour number 7 and weapon number 6, so both zeros are real changes.
  EXPECT_EQ(ArmourNumber(players, 5), 0);
  EXPECT_EQ(WeaponName(players, 5), "Toothpick");
  EXPECT_EQ(WeaponNumber(players, 5), 0);
  EXPECT_EQ(Gold(players, 0), 6000000);
  // Apart from those fields every byte is as the host game wrote it.
  std::string victim = players.substr(5 * kRecordSize, kRecordSize);
  std::string before = game.player_bytes.substr(5 * kRecordSize, kRecordSize);
  // Most of these bytes border a field that was written: 108 and 113 lie on either side of the
  // gold, 120 and 123 around the charm, 130 before the armour text, 154 after the armour number,
  // 157 before the bonus and 163 after the sex. Byte 100 lies behind the old 16-letter weapon
  // name, and 235 is the last of the record. Byte 81 is the high byte of the weapon number, zero
  // both before and after.
  for (int i : {0, 81, 100, 108, 113, 120, 123, 130, 154, 157, 163, 235})
    EXPECT_EQ(victim[i], before[i]) << "victim byte " << i;
  // Record 0 is left out because its gold has changed, and record 5 because it was checked above.
  for (int r : {1, 2, 3, 4})
    EXPECT_EQ(players.substr(r * kRecordSize, kRecordSize),
              game.player_bytes.substr(r * kRecordSize, kRecordSize));
  // The number in the file name is the victim's record. The messages must stand in order of
  // purchase, so each one is appended to those before it.
  EXPECT_EQ(
      ReadFile(game.dir.File("Mail5.Dat")),
      Mail("Dragon", "You've been disfigured! You Lost 10% of your Charm!") +
          Mail("Dragon", "You awoke this morning and found that you've became a `%Female`2!") +
          Mail("Dragon", "Your `%Plate Armour`2 was exchanged!") +
          Mail("Dragon", "Your `%Sword of Justice`2 was swapped!"));
  // The first n goes from the menu back to the hut, the second from the hut to the forest, where L
  // leaves. Other tests send the same way out as "nnl".
  ASSERT_TRUE(session.TypeAndSee("n", kHut));
  ASSERT_TRUE(session.TypeAndSee("n", kForest));
  session.Type("L");
  EXPECT_EQ(session.End(), 0);
  EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg")));
  game.ExpectDropFileRewritten();
}

TEST(ModuleSession, SearchesAskEachMatchAndRefuseTheOwnRecord) {
  Game game;
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("eh", kMenu));
  // "ar" is in Garrow, MARLA and dark archer: N, N, Y.
  ASSERT_TRUE(session.TypeAndSee("r", " Whose Sex do you want to change? "));
  // The search ignores case and goes in record order, and names are shown capitalised: MARLA is
  // offered as Marla. Dragon contains "ra" but not "ar", so it is not offered.
  ASSERT_TRUE(session.TypeAndSee("ar\r", " You mean Garrow ? (Y/N)"));
  ASSERT_TRUE(session.TypeAndSee("n", " You mean Marla ? (Y/N)"));
  ASSERT_TRUE(session.TypeAndSee("N", " You mean Dark Archer ? (Y/N)"));
  ASSERT_TRUE(session.TypeAndSee("Y", " Dark Archer is now a Female !"));
  // 9000000 less 150000 for the one confirmed change; the two declined matches cost nothing.
  ASSERT_TRUE(session.TypeAndSee(" ", " You have 8850000 gold pieces"));
  EXPECT_EQ(Sex(game.Players(), 5), 5);
  EXPECT_EQ(Sex(game.Players(), 3), 5);  // Marla untouched

  // Choosing oneself: refused, nothing written; then a miss says so.
  std::string before = game.Players();
  ASSERT_TRUE(session.TypeAndSee("d", " Who do you want to disfigure ? "));
  // "RAG" occurs only in Dragon, the caller's own record.
  ASSERT_TRUE(session.TypeAndSee("RAG\r", " You mean Dragon ? (Y/N)"));
  ASSERT_TRUE(session.TypeAndSee("y", " No , you can't do this yourself."));
  // A refusal must not be reported as a failed search as well.
  EXPECT_FALSE(session.Screen().Contains("There isn't such a person"));
  ASSERT_TRUE(session.TypeAndSee(" ", " You have 8850000 gold pieces"));
  EXPECT_EQ(game.Players(), before);
  EXPECT_FALSE(FileExists(game.dir.File("Mail0.Dat")));
  ASSERT_TRUE(session.TypeAndSee("d", " Who do you want to disfigure ? "));
  ASSERT_TRUE(session.TypeAndSee("Nobody\r", " There isn't such a person in town."));
  ASSERT_TRUE(session.TypeAndSee(" ", " You have 8850000 gold pieces"));
  EXPECT_EQ(game.Players(), before);
  session.Type("nnl");
  EXPECT_EQ(session.End(), 0);
}

TEST(ModuleSession, HiddenSequencesPricesAndAnEmptyName) {
  std::vector<GamePlayer> players = SampleGame();
  // One short of the 150000 that a sex change costs, so the name prompt further down depends on
  // the gold gained in the forest.
  players[0].gold = 149999;
  players[0].bonus = 5;
  Game game(players);
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  // Zork and zork count; ZORK (later keys exact), Zol and GE (the wrong key is used
  // up: it neither leaves nor enters the hut) do not; then gem.
  session.Type(
      "Zork"
      "zork"
      "ZORK"
      "Zol"
      "GE");
  session.Type("gem");
  // Getting into the hut also proves that the session is still in the forest: an l taken as a
  // command would have ended it.
  ASSERT_TRUE(session.TypeAndSee("e", kHut));
  ASSERT_TRUE(session.TypeAndSee("h", " You have 199999 gold pieces"));
  // Together the counted sequences add 2000 to the bonus of 5 and 50000 to the gold of 149999.
  // Both are already in Player.Dat while the session is still running.
  EXPECT_EQ(Bonus(game.Players(), 0), 2005);
  EXPECT_EQ(Gold(game.Players(), 0), 199999);

  std::string before = game.Players();
  // Armour costs 1250000, so 199999 is turned down before any name is asked for.
  ASSERT_TRUE(session.TypeAndSee("a", " You idiot ! You do not have the money ! "));
  ASSERT_TRUE(session.TypeAndSee("x", kMenu));
  EXPECT_FALSE(session.Screen().Contains("You idiot"));
  // This service is affordable at 150000, so the prompt appears, and the empty name is what ends
  // the purchase: back to the menu with no charge and no mail.
  ASSERT_TRUE(session.TypeAndSee("r", " Whose Sex do you want to change? "));
  session.Type("\r");
  ASSERT_TRUE(session.See(kMenu));
  EXPECT_FALSE(session.Screen().Contains("Whose Sex"));
  EXPECT_EQ(game.Players(), before);
  EXPECT_FALSE(FileExists(game.dir.File("Mail0.Dat")));
  session.Type("nnl");
  EXPECT_EQ(session.End(), 0);
  EXPECT_EQ(game.Players(), before);
}

TEST(ModuleSession, LockOfAnotherNodeShowsTheHutOccupied) {
  Game game;
  // The lock is spelled in capitals here, unlike the Inuse.Flg the program creates, so it has to
  // be found whatever its case. The two checks after the exit rely on a file system that tells the
  // spellings apart.
  WriteFile(game.dir.File("INUSE.FLG"), "");
  GameSession session(game.dir);
  ASSERT_TRUE(session.See("Please inform me if you spot any bugs!"));
  ASSERT_TRUE(session.See("(Someone in another node is using this IGM !)"));
  EXPECT_TRUE(session.Screen().Contains("You found that there is someone inside the hut,"));
  EXPECT_TRUE(session.Screen().Contains("and guess that you better not disturb them."));
  session.Type("q");
  EXPECT_EQ(session.End(), 0);
  // A lock that belongs to another node must outlive this session.
  EXPECT_TRUE(FileExists(game.dir.File("INUSE.FLG")));
  EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg")));
  game.ExpectDropFileRewritten();
}

TEST(ModuleSession, SecondNodeFindsTheHutOccupiedUntilTheFirstLeaves) {
  Game game;
  WriteFile(game.dir.File("Info.2"), DropFile(1, 20, "Garrow"));
  GameSession first(game.dir);
  ASSERT_TRUE(first.See(kForest));
  // The argument replaces the default "1" and selects node 2, whose drop file is Info.2. Both
  // sessions share one directory, and the first must have reached the forest, with its lock in
  // place, before the second starts.
  GameSession second(game.dir, {.args = {"2"}});
  ASSERT_TRUE(second.See("(Someone in another node is using this IGM !)"));
  second.Type(" ");
  EXPECT_EQ(second.End(), 0);
  // The second node has left, but the first is still inside, so its lock must remain.
  EXPECT_TRUE(FileExists(game.dir.File("Inuse.Flg")));
  std::string drop2 = ReadFile(game.dir.File("Info.2"));
  EXPECT_NE(drop2.find("\r\nhost4\r\n19\r\nGarrow\r\n"), std::string::npos) << drop2;
  first.Type("l");
  EXPECT_EQ(first.End(), 0);
  EXPECT_FALSE(FileExists(game.dir.File("Inuse.Flg")));
  game.ExpectDropFileRewritten();
}

// Uses record numbers above 255 for both caller and victim, which would go wrong if an index were
// cut to one byte anywhere. The directory is filled by hand because Game always names record 0 in
// the drop file.
TEST(ModuleSession, ThreeHundredPlayers) {
  std::vector<GamePlayer> players;
  for (int i = 0; i < 300; ++i) players.push_back({.name = "Knight " + std::to_string(i)});
  players[280] = {.name = "Victim Ogre", .charm = 100};
  // Exactly the price of the charm service: having just enough is accepted and leaves 0.
  players[299] = {.name = "Dragon", .gold = 100000};
  TempDir dir;
  WriteFile(dir.File("Info.1"), DropFile(299, 30, "Dragon"));
  WriteFile(dir.File("Player.Dat"), EncodePlayers(players));
  GameSession session(dir);
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("ehd", " Who do you want to disfigure ? "));
  ASSERT_TRUE(session.TypeAndSee("ogre\r", " You mean Victim Ogre ? (Y/N)"));
  ASSERT_TRUE(
      session.TypeAndSee("y", " I have disfigured and reduced Victim Ogre's charm by 10% !"));
  ASSERT_TRUE(session.TypeAndSee(" ", " You have 0 gold pieces"));
  std::string file = ReadFile(dir.File("Player.Dat"));
  EXPECT_EQ(Charm(file, 280), 90);
  EXPECT_EQ(Gold(file, 299), 0);
  // 280 - 256 = 24, the record that a truncated index would have hit. Knight 24 was given only a
  // name, so 10 is the charm he started with.
  EXPECT_EQ(Charm(file, 24), 10);  // 280 in 8 bits
  EXPECT_EQ(ReadFile(dir.File("Mail280.Dat")),
            Mail("Dragon", "You've been disfigured! You Lost 10% of your Charm!"));
  session.Type("nnl");
  EXPECT_EQ(session.End(), 0);
}

// The number of lines in the drop file handed to the program, with a word that names the case in
// the test output.
struct DropCase {
  const char* what;
  int lines;
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// DropCase.
void PrintTo(const DropCase& d, std::ostream* os) {
  *os << d.what;
}

class DropFileLengthTest : public ::testing::TestWithParam<DropCase> {};

// Whatever the length of the input, the file written back has 14 lines: missing ones are added
// empty and surplus ones dropped.
TEST_P(DropFileLengthTest, RewrittenAsFourteenLines) {
  TempDir dir;
  std::string drop = "0\r\n2\r\n3\r\n4\r\n30\r\nDragon\r\nSam\r\nSysop\r\n";
  for (int i = 9; i <= GetParam().lines; ++i)
    drop += (i == 10 ? "0" : "x" + std::to_string(i)) + "\r\n";
  WriteFile(dir.File("Info.1"), drop);
  WriteFile(dir.File("Player.Dat"), EncodePlayers(SampleGame()));
  GameSession session(dir);
  ASSERT_TRUE(session.See(kForest));
  // The call counts as local both when the speed is 0 and when its line is absent.
  EXPECT_NE(session.Screen().RowText(25).find("Local"), std::string::npos);
  session.Type("l");
  EXPECT_EQ(session.End(), 0);
  std::string expected = "0\r\n2\r\n3\r\n4\r\n";
  std::string after = ReadFile(dir.File("Info.1"));
  ASSERT_EQ(after.substr(0, expected.size()), expected);
  std::string rest = after.substr(after.find("\r\n", expected.size()) + 2);
  std::string tail = "Dragon\r\nSam\r\nSysop\r\n";
  // For 8 lines this expects six empty ones; for 20 it expects x9, 0 and x11 to x14, with x15 to
  // x20 gone.
  for (int i = 9; i <= 14; ++i)
    tail += (i > GetParam().lines ? ""
             : i == 10            ? "0"
                                  : "x" + std::to_string(i)) +
            std::string("\r\n");
  EXPECT_EQ(rest, tail);
}

INSTANTIATE_TEST_SUITE_P(Lines, DropFileLengthTest,
                         ::testing::Values(DropCase{"eight", 8}, DropCase{"twenty", 20}),
                         [](const auto& info) { return std::string(info.param.what); });

// The host game wrote the handle with a trailing blank: the player's own record
// is still his, and refused.
TEST(ModuleSession, PaddedHandleIsRefusedAsSelf) {
  Game game;
  // Replaces the drop file that Game wrote, which has to happen before the session starts and
  // reads it.
  WriteFile(game.dir.File("Info.1"), DropFile(0, 30, "Dragon "));
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("ehd", " Who do you want to disfigure ? "));
  ASSERT_TRUE(session.TypeAndSee("dragon\r", " You mean Dragon ? (Y/N)"));
  ASSERT_TRUE(session.TypeAndSee("y", " No , you can't do this yourself."));
  ASSERT_TRUE(session.TypeAndSee(" ", " You have 9000000 gold pieces"));
  session.Type("nnl");
  EXPECT_EQ(session.End(), 0);
  EXPECT_EQ(game.Players(), game.player_bytes);
  EXPECT_FALSE(FileExists(game.dir.File("Mail0.Dat")));
}

// Another node spent the player's gold while he chose his victim: the fresh gold
// decides, nothing is written, and the menu shows what is left.
TEST(ModuleSession, GoldSpentMeanwhileIsRefusedWritingNothing) {
  Game game;
  GameSession session(game.dir);
  ASSERT_TRUE(session.See(kForest));
  ASSERT_TRUE(session.TypeAndSee("eha", " Whoose armour do you want me to sabotage ? "));
  ASSERT_TRUE(session.TypeAndSee("archer\r", " You mean Dark Archer ? (Y/N)"));
  std::vector<GamePlayer> spent = SampleGame();
  // One below the armour price of 1250000, while the gold shown at the start of the session was
  // ample.
  spent[0].gold = 1249999;
  const std::string now = EncodePlayers(spent);
  // The file is swapped between the question and the answer, so only a fresh read after the y can
  // notice the lower gold.
  WriteFile(game.dir.File("Player.Dat"), now);
  ASSERT_TRUE(session.TypeAndSee("y", " You idiot ! You do not have the money ! "));
  ASSERT_TRUE(session.TypeAndSee(" ", " You have 1249999 gold pieces"));
  session.Type("nnl");
  EXPECT_EQ(session.End(), 0);
  // Compared with the swapped-in bytes, not with player_bytes: writing back the older copy would
  // undo the other node's spending.
  EXPECT_EQ(game.Players(), now);
  EXPECT_FALSE(FileExists(game.dir.File("Mail5.Dat")));
  game.ExpectDropFileRewritten();
}

}  // namespace
}  // namespace e2e
