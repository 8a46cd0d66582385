// The telnet layer: what the caller typed survives, the protocol does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line/telnet_filter.h"

namespace platform {
namespace {

std::string Bytes(const char* text, size_t size) {
  return std::string(text, size);
}
#define B(literal) Bytes(literal, sizeof(literal) - 1)

std::string ReceiveInReads(TelnetFilter& filter, const std::vector<std::string>& reads) {
  std::string out;
  for (const std::string& read : reads)
    filter.Receive(reinterpret_cast<const uint8_t*>(read.data()), read.size(), out);
  return out;
}

TEST(TelnetFilter, KeepsTheCallersDataAcrossReads) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string data;
  };
  const Case cases[] = {
      {"plain text", {"hello"}, "hello"},
      {"CR LF is one CR", {B("a\r\nb")}, "a\rb"},
      {"CR NUL is one CR", {B("a\r\0b")}, "a\rb"},
      {"CR LF split", {B("ab\r"), B("\ncd")}, "ab\rcd"},
      {"CR NUL split", {B("x\r"), B("\0y")}, "x\ry"},
      {"two Enters", {B("\r\n\r\n")}, "\r\r"},
      {"CR CR LF", {B("\r\r\n")}, "\r\r"},
      {"bare LF stays", {B("a\nb")}, "a\nb"},
      {"NUL not after CR stays", {B("a\0b")}, B("a\0b")},
      {"only one byte folds", {B("\r\n\n")}, "\r\n"},
      {"negotiation dropped", {B("a\xff\xfb\x01"), B("b")}, "ab"},
      {"command split across reads",
       {B("a\xff"), B("\xfd\x03"
                      "b")},
       "ab"},
      {"NOP and AYT dropped",
       {B("1\xff\xf1"
          "2\xff\xf6"
          "3")},
       "123"},
      {"subnegotiation dropped",
       {B("a\xff\xfa\x18\x00xterm\xff\xf0"
          "b")},
       "ab"},
      {"subnegotiation split", {B("\xff\xfa\x1f\x00"), B("\x50\x00\x18\xff"), B("\xf0z")}, "z"},
      {"escaped 0xFF is data", {B("\xff\xff")}, "\xff"},
      {"escaped 0xFF split", {B("\xff"), B("\xff")}, "\xff"},
      {"command between CR and LF", {B("\r\xff\xf1\n")}, "\r"},
      {"subnegotiation longer than the library holds",
       {B("a\xff\xfa\x18"), std::string(20000, 'x') + B("\xff\xff\xff\xf0"
                                                        "b")},
       "ab"},
  };
  for (const Case& c : cases) {
    TelnetFilter filter;
    EXPECT_EQ(ReceiveInReads(filter, c.reads), c.data) << c.name;
  }
}

// IAC and the commands, as they appear on the wire.
std::string Iac(char command, char option) {
  return std::string{'\xff', command, option};
}
constexpr char kWill = '\xfb', kWont = '\xfc', kDo = '\xfd', kDont = '\xfe';
constexpr char kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kLinemode = 34;

TEST(TelnetFilter, OffersCharacterModeOnce) {
  TelnetFilter filter;
  filter.Start();
  EXPECT_EQ(filter.TakeReplies(), Iac(kWill, kEcho) + Iac(kWill, kSga));
  EXPECT_EQ(filter.TakeReplies(), "");
}

// After the offers: what the client sends, the caller's data in it, and the answer.
TEST(TelnetFilter, AnswersTheClientByTheQMethod) {
  struct Case {
    const char* name;
    std::string received;
    std::string data;
    std::string replies;
  };
  const Case cases[] = {
      {"agreement needs no answer", Iac(kDo, kEcho) + Iac(kDo, kSga), "", ""},
      {"agreement repeated needs none either",
       Iac(kDo, kEcho) + Iac(kDo, kEcho) + Iac(kDo, kSga) + Iac(kDo, kSga), "", ""},
      {"data around a negotiation", "a" + Iac(kDo, kEcho) + "b", "ab", ""},
      {"the client's go-ahead suppression is welcome", Iac(kWill, kSga), "", Iac(kDo, kSga)},
      {"the client must not echo", Iac(kWill, kEcho), "", Iac(kDont, kEcho)},
      {"options the door does not do are refused",
       Iac(kWill, kTtype) + Iac(kWill, kNaws) + Iac(kDo, kLinemode), "",
       Iac(kDont, kTtype) + Iac(kDont, kNaws) + Iac(kWont, kLinemode)},
      {"an option byte that is a menu key is no key", Iac(kWill, 'L') + "e", "e", Iac(kDont, 'L')},
      {"a refused offer needs no answer and is not made again",
       Iac(kDont, kEcho) + Iac(kDont, kEcho) + Iac(kDont, kSga), "", ""},
      {"asked for after a refusal, it is given", Iac(kDont, kEcho) + Iac(kDo, kEcho), "",
       Iac(kWill, kEcho)},
  };
  for (const Case& c : cases) {
    TelnetFilter filter;
    filter.Start();
    filter.TakeReplies();
    std::string data;
    filter.Receive(reinterpret_cast<const uint8_t*>(c.received.data()), c.received.size(), data);
    EXPECT_EQ(data, c.data) << c.name;
    EXPECT_EQ(filter.TakeReplies(), c.replies) << c.name;
  }
}

TEST(TelnetFilter, DoublesIacOnOutputAndNothingElse) {
  TelnetFilter filter;
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string out;
  filter.Send(reinterpret_cast<const uint8_t*>(all.data()), all.size(), out);
  std::string expected = all + "\xff";  // 0xFF is the last byte
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace platform
