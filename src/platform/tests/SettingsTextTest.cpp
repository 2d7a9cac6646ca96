// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/SettingsText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Halvo::Platform::SettingsText;

// Each input byte becomes one little-endian 16-bit unit of the same value, so "\xE4" becomes E4
// 00, which is U+00E4.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A write changes the lines of its key and nothing else of what the user keeps in the file.
TEST(SettingsTextTest, ChangesOnlyTheLinesOfTheKey) {
  const struct {
    const char* name;
    std::string before;
    std::string section, key, value;
    std::string after;
  } cases[] = {
      {"value replaced in place, the rest kept",
       "; mine\n[Port Settings]\n  LastGoodPort = 3\nodd line\n", "Port Settings", "LastGoodPort",
       "200", "; mine\n[Port Settings]\n  LastGoodPort =200\nodd line\n"},
      {"key added after the section's last line, not at the file's end",
       "[Port Settings]\nA=1\n\n[GUI Settings]\nB=2\n", "port settings", "C", "3",
       "[Port Settings]\nA=1\nC=3\n\n[GUI Settings]\nB=2\n"},
      {"section added at the end of a file without a final line end", "[GUI Settings]\nB=2",
       "Port Settings", "C", "3", "[GUI Settings]\nB=2\n\n[Port Settings]\nC=3\n"},
      {"an empty file gets the section and the key", "", "Port Settings", "C", "3",
       "[Port Settings]\nC=3\n"},
      {"Windows line ends stay", "[Port Settings]\r\nA=1\r\n", "Port Settings", "B", "2",
       "[Port Settings]\r\nA=1\r\nB=2\r\n"},
      {"a key in every part of a split section is set", "[S]\nk=1\n[T]\nk=1\n[s]\nK=1\n", "S", "k",
       "2", "[S]\nk=2\n[T]\nk=1\n[s]\nK=2\n"},
      {"zero bytes a crash left stay where they are", std::string("[S]\nk=1\0\0\nx=2\n", 14), "S",
       "x", "3", std::string("[S]\nk=1\0\0\nx=3\n", 14)},
      {"a UTF-8 byte-order mark stays", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "2",
       "\xEF\xBB\xBF[S]\nk=2\n"},
      {"a UTF-16 file stays UTF-16", Utf16Le("[S]\r\nk=1\r\n"), "S", "j", "2",
       Utf16Le("[S]\r\nk=1\r\nj=2\r\n")},
  };
  // FromBytes must accept every input, and Set must report a change.
  for (const auto& c : cases) {
    std::optional<SettingsText> text = SettingsText::FromBytes(c.before);
    ASSERT_TRUE(text) << c.name;
    EXPECT_TRUE(text->Set(c.section, c.key, c.value)) << c.name;
    EXPECT_EQ(text->Bytes(), c.after) << c.name;
  }
}

TEST(SettingsTextTest, SettingTheSameValueChangesNothing) {
  const std::string before = "[S]\nk = 1 \n";
  std::optional<SettingsText> text = SettingsText::FromBytes(before);
  ASSERT_TRUE(text);
  // " 1 " read from the file equals "1" and "K" matches "k", so Set reports no change and the
  // bytes stay exactly as they were.
  EXPECT_FALSE(text->Set("S", "K", "1"));
  EXPECT_EQ(text->Bytes(), before);
}

TEST(SettingsTextTest, DeleteRemovesOnlyTheKeysLines) {
  std::optional<SettingsText> text = SettingsText::FromBytes("k=0\n[S]\nk=1\n; k=c\nj=2\nK=3\n");
  ASSERT_TRUE(text);
  // Only "k=1" and "K=3" in section S go; "k=0" before any section and the comment "; k=c" stay.
  EXPECT_TRUE(text->Delete("S", "k"));
  EXPECT_EQ(text->Bytes(), "k=0\n[S]\n; k=c\nj=2\n");
  // A second delete finds nothing and reports false.
  EXPECT_FALSE(text->Delete("S", "k"));
}

TEST(SettingsTextTest, TheParserSeesUtf8Lines) {
  // ParserText turns UTF-16 into UTF-8 (U+00E4 becomes C3 A4), drops a UTF-8 byte-order mark and
  // turns zero bytes into line ends.
  EXPECT_EQ(SettingsText::FromBytes(Utf16Le("[S]\nk=\xE4"))->ParserText(), "[S]\nk=\xC3\xA4");
  EXPECT_EQ(SettingsText::FromBytes("\xEF\xBB\xBF[S]\nk=1")->ParserText(), "[S]\nk=1");
  EXPECT_EQ(SettingsText::FromBytes(std::string("a=1\0b=2", 7))->ParserText(), "a=1\nb=2");
  // A surrogate pair survives the round trip; a lone one is no UTF-16.
  const std::string pair("\xFF\xFE=\0\x3D\xD8\x00\xDE", 8);
  // Decoding and encoding again must give back the same bytes.
  EXPECT_EQ(SettingsText::FromBytes(pair)->Bytes(), pair);
  // The text ends after a high surrogate with no low one, so FromBytes gives nothing.
  EXPECT_FALSE(SettingsText::FromBytes(std::string("\xFF\xFE\x3D\xD8", 4)));
  // One byte after the mark makes no whole 16-bit unit, so FromBytes gives nothing.
  EXPECT_FALSE(SettingsText::FromBytes(std::string("\xFF\xFEk", 3)));
}

}  // namespace
