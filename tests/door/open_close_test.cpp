#include "door/open_close.h"

#include <gtest/gtest.h>

#include "door/door_clock.h"
#include "door/door_output.h"
#include "door/status_bar.h"
#include "door/text_utils.h"
#include "door_fixture.h"
#include "support/console_window.h"

using namespace door;

namespace {

using doortest::AttrAt;
using doortest::RowText;
using doortest::RunToEnd;

class OpenCloseTest : public doortest::DoorTest {
 protected:
  // What the bar row showed at the driver's initialise and during the pause.
  void WatchBarRow() {
    line_.on_initialise = [this] { at_initialise_ = RowText(25); };
    clock_.on_sleep = [this](int) { at_pause_ = RowText(25); };
  }
  std::string at_initialise_, at_pause_;
};

TEST_F(OpenCloseTest, LocalCallTouchesNoDriver) {
  OpenDoor(1, 0, "John Smith", "Gandalf", 600, TerminalEmulation::kAnsi, 25);
  const DoorState& door = TheDoor();
  EXPECT_TRUE(door.DoorOpen);
  EXPECT_TRUE(door.Online);
  EXPECT_TRUE(door.LocalBell);
  EXPECT_EQ(line_.DriverCalls(), 0u);
  EXPECT_TRUE(clock_.sleeps.empty());  // no pause
  EXPECT_EQ(door.FossilIdent, "");
  EXPECT_EQ(RowText(25),
            " Gandalf  John Smith                            Local Ansi  KP:      TL:        ");
  EXPECT_EQ(door.StatusRowDrawn, 25);
  EXPECT_EQ(support::WindowReached().bottom, platform::ScreenRow(23));
}

TEST_F(OpenCloseTest, RemoteCallShowsTheDriverOnTheBarRow) {
  WatchBarRow();
  OpenDoor(2, 2400, "John Smith", "Gandalf", 600, TerminalEmulation::kAnsi, 25);
  EXPECT_EQ(line_.Trace(), "Initialise(1) Identification(1)");
  EXPECT_EQ(at_initialise_, PadRight(" Initializing Fossil Communications Driver... ", 80));
  EXPECT_EQ(at_pause_, PadRight(" Driver: Fake line driver", 80));
  EXPECT_EQ(clock_.sleeps, std::vector<int>{1000});
  EXPECT_EQ(TheDoor().FossilIdent, "Fake line driver");
  EXPECT_FALSE(TheDoor().LocalBell);
  EXPECT_EQ(AttrAt(1, 25), 0x1B);
  EXPECT_EQ(RowText(25, 50, 58), "2400 Ansi");  // the bar took the row back
}

TEST_F(OpenCloseTest, NoDriverAnswering) {
  WatchBarRow();
  line_.initialise_answer = 0x0000;
  OpenRemote();
  EXPECT_EQ(TheDoor().FossilIdent, "");
  EXPECT_EQ(at_pause_, at_initialise_);
  EXPECT_EQ(clock_.sleeps, std::vector<int>{1000});
  EXPECT_EQ(TheDoor().BaudRate, 2400);
  DoorWrite("x");  // still a remote door
  EXPECT_EQ(line_.Sent(), "x");
}

TEST_F(OpenCloseTest, WhyTheLineCannotBeUsedIsShownAtTheStart) {
  line_.initialise_answer = 0x0000;
  line_.open_failure = "VANDREL_COM1: cannot open /dev/ttyS9: No such file or directory";
  OpenRemote();
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += RowText(row) + "\n";
  EXPECT_NE(screen.find(line_.open_failure), std::string::npos) << screen;
}

TEST_F(OpenCloseTest, LongIdentificationIsCut) {
  WatchBarRow();
  line_.identification = std::string(71, 'a') + std::string(30, 'b');
  OpenRemote();
  EXPECT_EQ(TheDoor().FossilIdent, std::string(71, 'a') + std::string(9, 'b'));
  EXPECT_EQ(at_pause_, " Driver: " + std::string(71, 'a'));
  EXPECT_EQ(RowText(24), std::string(80, ' '));  // nothing ran on past the screen
}

TEST_F(OpenCloseTest, StatusRowZeroStillStartsTheDriver) {
  OpenRemote(600, 0);
  EXPECT_EQ(clock_.sleeps, std::vector<int>{1000});
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(support::WindowReached().bottom, platform::ScreenRow(25));
}

TEST_F(OpenCloseTest, PortNamesAndSeconds) {
  struct Case {
    int32_t port, seconds;
    int32_t comm_port, fossil_port, seconds_left;
  };
  const Case cases[] = {{0, 60001, 1, 0, 59999},
                        {-5, 60000, 1, 0, 60000},
                        {3, 0, 3, 2, 0},
                        {1, -5, 1, 0, -5},
                        {1, INT32_MAX, 1, 0, 59999}};
  for (const Case& c : cases) {
    line_.calls.clear();
    OpenDoor(c.port, 9600, std::string(40, 'n'), std::string(36, 'h'), c.seconds,
             TerminalEmulation::kAnsi, 25);
    EXPECT_EQ(TheDoor().CommPort, c.comm_port);
    EXPECT_EQ(line_.calls.front().port, c.fossil_port);
    EXPECT_EQ(TheDoor().SecondsLeft, c.seconds_left);
    EXPECT_EQ(TheDoor().UserRealName, std::string(35, 'n'));
    EXPECT_EQ(TheDoor().UserHandle, std::string(35, 'h'));
    EXPECT_EQ(TheDoor().IdleSeconds, 0);
    EXPECT_EQ(TheDoor().LastClock, ClockSeconds());
  }
}

TEST(ClockSecondsFormula, EveryYear365Days) {
  struct Case {
    int y, mo, d, h, mi, s;
    int32_t seconds;
  };
  const Case cases[] = {
      {1980, 1, 1, 0, 0, 0, 86400},
      {1980, 1, 1, 23, 59, 59, 86400 + 86399},
      {1981, 3, 1, 12, 30, 15, 31536000 + 60 * 86400 + 45015},
      {2024, 2, 29, 0, 0, 0, 44 * 31536000 + 60 * 86400},  // no leap days: same as 1 March
      {2024, 3, 1, 0, 0, 0, 44 * 31536000 + 60 * 86400},
      {2026, 12, 31, 23, 59, 59, 46 * 31536000 + 365 * 86400 + 86399},
      {2048, 12, 31, 0, 0, 0, static_cast<int32_t>(68u * 31536000u + 365u * 86400u)},  // wraps
  };
  for (const Case& c : cases)
    EXPECT_EQ(SecondsFromDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.seconds) << c.y << '-' << c.mo;
}

TEST_F(OpenCloseTest, ClockFollowsTheMonotonicCountNotTheWallClock) {
  clock_.SetWallClock({2026, 3, 29, 1, 59, 58});
  int32_t start = ClockSeconds();
  EXPECT_EQ(start, SecondsFromDateTime(2026, 3, 29, 1, 59, 58));
  clock_.Advance(1999);
  EXPECT_EQ(ClockSeconds(), start + 1);
  EXPECT_EQ(MsUntilNextClockSecond(), 1);
  clock_.JumpWallClock(3600);  // summer time begins
  clock_.Advance(1);
  EXPECT_EQ(ClockSeconds(), start + 2);
  EXPECT_EQ(MsUntilNextClockSecond(), 1000);
  clock_.JumpWallClock(-86400 * 30);
  clock_.Advance(60'000);
  EXPECT_EQ(ClockSeconds(), start + 62);
}

// The report of an ended child: the driver calls, the bar row, the colour, the screen.
std::string EndReport(fakes::FakeSerial& line) {
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += RowText(row) + "|";
  return "calls=" + line.Trace() + ";sent=" + line.Sent() +
         ";color=" + std::to_string(TheDoor().CurrentColor) + ";bar=" + RowText(25) +
         ";barattr=" + std::to_string(AttrAt(70, 25)) + ";screen=" + screen;
}

TEST_F(OpenCloseTest, CloseDoorReleasesTheDriverAndEnds) {
  OpenRemote();
  auto end = RunToEnd(
      [&] {
        clock_.on_sleep = [&](int ms) { line_.Transmit(-1, static_cast<uint8_t>(ms / 100)); };
        TheDoor().CurrentColor = 0x9C;  // blinking light red on blue
        CloseDoor();
      },
      [&] { return EndReport(line_); });
  EXPECT_EQ(end.code, 0);
  // Flush, the 500 ms pause (marked by the test as byte 5), deinitialise.
  EXPECT_NE(end.report.find("calls=Flush(0) Deinitialise(0);sent=\x05;"), std::string::npos)
      << end.report;
  EXPECT_NE(end.report.find("color=23;"), std::string::npos);  // 0x17
  EXPECT_NE(end.report.find(";bar=" + std::string(80, ' ') + ";barattr=7;"), std::string::npos);
}

TEST_F(OpenCloseTest, CloseDoorOnALocalCallMakesNoDriverCall) {
  OpenLocal();
  auto end = RunToEnd([] { CloseDoor(); },
                      [&] { return "driver=" + std::to_string(line_.DriverCalls()); });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report, "driver=0");
}

TEST_F(OpenCloseTest, StatusRowZeroCloseLeavesTheScreen) {
  OpenLocal(600, 0);
  PutScreenText(platform::ScreenColumn(1), platform::ScreenRow(25), "keep",
                platform::TextAttribute(0x1F));
  auto end = RunToEnd([] { CloseDoor(); }, [] { return RowText(25, 1, 4); });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.report, "keep");
}

TEST_F(OpenCloseTest, CarrierLostTellsOnlyTheOperator) {
  OpenRemote();
  DoorWrite("hello");
  auto end = RunToEnd([] { CarrierLost(); },
                      [&] {
                        return EndReport(line_) + ";online=" + std::to_string(TheDoor().Online) +
                               ";attr=" + std::to_string(AttrAt(3, 2));
                      });
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(end.report.find("calls=;sent=hello;"), std::string::npos) << end.report;
  EXPECT_NE(end.report.find("hello" + std::string(75, ' ') + "|* Lost Carrier!"), std::string::npos)
      << end.report;
  EXPECT_NE(end.report.find("color=7;"), std::string::npos);
  EXPECT_NE(end.report.find("online=0;attr=12"), std::string::npos);
  EXPECT_NE(end.report.find(";bar=" + std::string(80, ' ') + ";"), std::string::npos);
}

TEST_F(OpenCloseTest, InactivityAndTimeMessagesReachBothScreens) {
  OpenRemote(0);
  auto end = RunToEnd([] { InactivityTimeout(); }, [&] { return EndReport(line_); });
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(end.report.find("sent=\x1b[1;31;40m\r\n* Keyboard inactivity timeout!\r\n;"),
            std::string::npos)
      << end.report;
  EXPECT_NE(end.report.find("* Keyboard inactivity timeout!"), end.report.rfind("* Keyboard"));

  end = RunToEnd([] { TimeExpired(); }, [&] { return EndReport(line_); });
  EXPECT_EQ(end.code, 0);
  EXPECT_NE(end.report.find(
                "sent=\x1b[1;31;40m00:00:00\r\n\r\n* Daily time limit has been exceeded!\r\n;"),
            std::string::npos)
      << end.report;
  EXPECT_NE(end.report.find("00:00:00" + std::string(72, ' ') + "|" + std::string(80, ' ') +
                            "|* Daily time limit has been exceeded!"),
            std::string::npos)
      << end.report;
}

}  // namespace
