// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/earth/DesktopApps.h"
#include "platform/version/DpkgDatabase.h"
#include "platform/earth/KeyFile.h"
#include "platform/version/VersionInfo.h"

namespace {

using namespace Halvo::Platform;

TEST(KeyFileTest, SectionsKeysAndJunk) {
  const KeyFile file = KeyFile::Parse(
      "top=1\r\n"
      "[General]\r\n"
      "# comment\n"
      "  currentVersion = 7.3.6.10201 \n"
      "no equals sign here\n"
      "=no key\n"
      "KMLPath=\n"
      "[General]\n"
      "currentVersion=shadowed\n"
      "[Other]\n"
      "currentVersion=other");
  // Lines before the first header land in the empty-named section, and the \r of a CRLF ending is
  // not part of the value.
  EXPECT_EQ(file.Value("", "top"), "1");
  // Spaces around the key and the value are trimmed, and the first [General] wins over the later
  // one.
  EXPECT_EQ(file.Value("General", "currentVersion"), "7.3.6.10201");
  // An empty value still exists.
  EXPECT_EQ(file.Value("General", "KMLPath"), "");
  // Keys compare exactly, unlike registry names.
  EXPECT_EQ(file.Value("General", "currentversion"), std::nullopt);
  EXPECT_EQ(file.Value("Other", "currentVersion"), "other");
  EXPECT_EQ(file.Value("Missing", "x"), std::nullopt);
  ASSERT_NE(file.Find("General"), nullptr);
  // There are two entries, currentVersion and KMLPath. The comment, the junk line and "=no key"
  // are skipped, and "shadowed" sits in the second section.
  EXPECT_EQ(file.Find("General")->size(), 2u);
}

TEST(KeyFileTest, ValueDialects) {
  struct Case {
    std::string raw, qt, desktop;
  };
  // Only the Qt decoder strips quotes and decodes \x escapes. Only the desktop decoder turns \s
  // into a space, while Qt just drops its backslash. A lone trailing backslash survives both.
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"\"/home/a b/kml\"", "/home/a b/kml", "\"/home/a b/kml\""},
      {R"(C:\\Program Files\\x)", R"(C:\Program Files\x)", R"(C:\Program Files\x)"},
      {R"(a\sb\tc)", "asb\tc", "a b\tc"},
      {R"("say \"hi\"")", R"(say "hi")", R"("say \"hi\"")"},
      {R"(\x41\x4a)", "AJ", R"(\x41\x4a)"},
      {"trailing\\", "trailing\\", "trailing\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QtSettingsString(c.raw), c.qt) << c.raw;
    EXPECT_EQ(DesktopEntryString(c.raw), c.desktop) << c.raw;
  }
  // Parts are trimmed and empty ones are dropped.
  EXPECT_EQ(SemicolonList(" a.desktop;;b.desktop ; "),
            (std::vector<std::string>{"a.desktop", "b.desktop"}));
}

TEST(KeyFileTest, CommandLineWithoutFieldCodes) {
  // Field codes are removed together with the space before them, and also from inside a word, as
  // in --name=%c. %% becomes %, a lone trailing % stays, and quoting is left as written.
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/google/earth/pro/google-earth-pro %f", "/opt/google/earth/pro/google-earth-pro"},
      {"googleearth %U --x", "googleearth --x"},
      {"prog --name=%c %i %k file%%name", "prog --name= file%name"},
      {"\"/opt/My Earth/ge\" %F", "\"/opt/My Earth/ge\""},
      {"  prog\t%u  ", "prog"},
      {"prog %", "prog %"},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(WithoutFieldCodes(command), expected) << command;
  }
}

TEST(VersionTextTest, VersionsFromNamesAndPackages) {
  EXPECT_EQ(SharedObjectVersion("libr7.so.1.2.3"), "1.2.3");
  EXPECT_EQ(SharedObjectVersion("libfoo.so.5"), "5");
  EXPECT_EQ(SharedObjectVersion("libfoo.so"), std::nullopt);
  EXPECT_EQ(SharedObjectVersion("libfoo.so.1.x"), std::nullopt);
  EXPECT_EQ(SharedObjectVersion("libfoo.so.1..2"), std::nullopt);
  EXPECT_EQ(SharedObjectVersion(".so.1"), std::nullopt);
  EXPECT_EQ(SharedObjectVersion("googleearth"), std::nullopt);

  // The epoch before ':' and the revision after the last '-' are removed.
  EXPECT_EQ(UpstreamVersion("7.3.6.10201-r0"), "7.3.6.10201");
  EXPECT_EQ(UpstreamVersion("1:2.3-4-5"), "2.3-4");
  EXPECT_EQ(UpstreamVersion("5.1"), "5.1");
}

TEST(VersionTextTest, ScansUpToFourNumbers) {
  struct Case {
    std::string text;
    bool found;
    int major, minor, release, build;
  };
  // An overflow in the first number rejects the text, while one in a later number stops the scan
  // with what came before. Numbers after the fourth are ignored.
  const Case cases[] = {
      {"5.1.3533.1731", true, 5, 1, 3533, 1731},
      {"5.1.3533.1731.9", true, 5, 1, 3533, 1731},
      {"7.3", true, 7, 3, 0, 0},
      {"2.2.x", true, 2, 2, 0, 0},
      {"3.", true, 3, 0, 0, 0},
      {"99999999999.1", false, 0, 0, 0, 0},
      {"1.99999999999", true, 1, 0, 0, 0},
      {"-1.2", false, 0, 0, 0, 0},
      {"r123", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto info = VersionInfo::FromText(c.text, "f");
    ASSERT_EQ(info.has_value(), c.found) << c.text;
    if (info) {
      EXPECT_EQ(info->Major(), c.major) << c.text;
      EXPECT_EQ(info->Minor(), c.minor) << c.text;
      EXPECT_EQ(info->Release(), c.release) << c.text;
      EXPECT_EQ(info->Build(), c.build) << c.text;
    }
  }
  const VersionInfo info = *VersionInfo::FromText("5.1.3533.1731", "googleearth");
  EXPECT_EQ(VersionText(info, false, true, true, true), "5.1.3533");
  EXPECT_EQ(VersionText(info, true, true, true, true), "5.1.3533.1731");
  // The first flag adds the build number. With the two middle flags off, only the major and build
  // numbers remain, joined by a dot.
  EXPECT_EQ(VersionText(info, true, false, false, true), "5.1731");
  EXPECT_EQ(VersionText(info, false, false, false, false), "");
  EXPECT_EQ(info.OriginalFileName(), "googleearth");
}

}  // namespace
