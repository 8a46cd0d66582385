// What a VANDREL_COM value names.
#include <gtest/gtest.h>

#include "platform/line/serial_line.h"

namespace platform {
namespace {

TEST(LineName, ReadsEveryForm) {
  struct Case {
    const char* value;
    LineName::Kind kind;
    bool telnet;
    int fd;
    const char* host;
    const char* service;
    const char* path;
    const char* text;
  };
  const Case cases[] = {
      {nullptr, LineName::kStdio, false, -1, "", "", "", "stdio"},
      {"", LineName::kStdio, false, -1, "", "", "", "stdio"},
      {"stdio", LineName::kStdio, false, -1, "", "", "", "stdio"},
      {"telnet:stdio", LineName::kStdio, true, -1, "", "", "", "telnet:stdio"},
      {"fd:3", LineName::kDescriptor, false, 3, "", "", "", "fd:3"},
      {"telnet:fd:17", LineName::kDescriptor, true, 17, "", "", "", "telnet:fd:17"},
      {"connect:127.0.0.1:2323", LineName::kConnect, false, -1, "127.0.0.1", "2323", "",
       "connect:127.0.0.1:2323"},
      {"telnet:connect:bbs.local:telnet", LineName::kConnect, true, -1, "bbs.local", "telnet", "",
       "telnet:connect:bbs.local:telnet"},
      {"connect:[::1]:23", LineName::kConnect, false, -1, "::1", "23", "", "connect:[::1]:23"},
      {"/dev/ttyS0", LineName::kDevice, false, -1, "", "", "/dev/ttyS0", "/dev/ttyS0"},
      {"telnet:/dev/pts/7", LineName::kDevice, true, -1, "", "", "/dev/pts/7", "telnet:/dev/pts/7"},
      {"door32:/bbs/node3/DOOR32.SYS", LineName::kDoor32, false, -1, "", "",
       "/bbs/node3/DOOR32.SYS", "door32:/bbs/node3/DOOR32.SYS"},
      {"telnet:door32:door32.sys", LineName::kDoor32, true, -1, "", "", "door32.sys",
       "telnet:door32:door32.sys"},
  };
  for (const Case& c : cases) {
    LineName name;
    std::string error;
    ASSERT_TRUE(ParseLineName(c.value, name, error)) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(name.kind, c.kind) << name.text;
    EXPECT_EQ(name.telnet, c.telnet) << name.text;
    if (c.kind == LineName::kDescriptor) {
      EXPECT_EQ(name.fd, c.fd) << name.text;
    }
    EXPECT_EQ(name.host, c.host) << name.text;
    EXPECT_EQ(name.service, c.service) << name.text;
    EXPECT_EQ(name.path, c.path) << name.text;
    EXPECT_EQ(name.text, c.text);
  }
}

TEST(LineName, RefusesValuesThatNameNoLine) {
  struct Case {
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"fd:", "bad descriptor number in fd:"},
      {"fd:x1", "bad descriptor number in fd:x1"},
      {"fd:-1", "bad descriptor number in fd:-1"},
      {"fd:3 ", "bad descriptor number in fd:3 "},
      {"telnet:fd:99999999999", "bad descriptor number in telnet:fd:99999999999"},
      {"connect:bbs", "expected connect:HOST:PORT in connect:bbs"},
      {"connect::23", "expected connect:HOST:PORT in connect::23"},
      {"connect:bbs:", "expected connect:HOST:PORT in connect:bbs:"},
      {"telnet:", "no line named in telnet:"},
      {"door32:", "no file named in door32:"},
      {"telnet:door32:", "no file named in telnet:door32:"},
  };
  for (const Case& c : cases) {
    LineName name;
    std::string error;
    EXPECT_FALSE(ParseLineName(c.value, name, error)) << c.value;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace platform
