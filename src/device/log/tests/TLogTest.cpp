// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/log/TLog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "device/log/LogLine.h"
#include "device/log/testing/RotatingLogFile.h"
#include "device/log/testing/TextListSink.h"

namespace {

namespace fs = std::filesystem;

class TLogTest : public ::testing::Test {
 protected:
  TLogTest() {
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array. If
    // it fails, m_folder stays empty and the file checks of each test fail.
    char folder[] = "/tmp/tlog-test-XXXXXX";
    if (::mkdtemp(folder) != nullptr) {
      m_folder = folder;
    }
  }
  ~TLogTest() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_folder, ec);
  }

  // Sorted, so the expected name vectors can be compared without depending on the directory order.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string contents(const fs::path& file) {
    // Binary mode returns the "\r\n" line ends byte for byte, so the tests can compare exact
    // contents.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path m_folder;
};

TEST_F(TLogTest, WithoutSinksLinesAreDroppedAndNoFileAppears) {
  const fs::path before = fs::current_path();
  // Working in the temporary folder means any file the log might create under a relative name
  // would land here. The folder must stay empty.
  fs::current_path(m_folder);
  {
    TLog log;
    log.AddToLog("-------BEGIN READ-------");
    log.FetchCache();
    EXPECT_FALSE(log.GetWinVisible());
  }
  fs::current_path(before);
  EXPECT_TRUE(files().empty());
}

// The first line goes through with a stamp in front. The second is added after SetRawLines(true)
// and must arrive unchanged.
TEST_F(TLogTest, LinesAreStampedUnlessRaw) {
  TextListSink list;
  TLog log;
  log.SetExternLogList(&list);
  log.AddToLog("Buffers flushed");
  log.SetRawLines(true);
  log.AddToLog("Buffers flushed");
  ASSERT_EQ(2u, list.LineCount());
  // "%8s %s": the local short date and time, a blank, the text.
  EXPECT_TRUE(std::regex_match(list.Lines()[0], std::regex(R"(.{8,} Buffers flushed)")))
      << list.Lines()[0];
  EXPECT_NE("Buffers flushed", list.Lines()[0]);
  EXPECT_EQ("Buffers flushed", list.Lines()[1]);
}

TEST_F(TLogTest, FullFileMovesAsideWithNumbersBeforeTheExtension) {
  const fs::path file = m_folder / "comm.log";
  TLog log;
  log.SetRawLines(true);
  // With a limit of 1, the file rotates once it grows past 1024 bytes, as the comment below
  // states.
  log.SetLogFile(std::make_unique<RotatingLogFile>(file, 1));
  const std::string line(98, 'x');  // 100 bytes with "\r\n"
  for (int i = 0; i < 11; ++i) {
    log.AddToLog(line);
  }
  // The eleventh line took the file past 1024 bytes, so it moved aside whole.
  EXPECT_EQ(std::vector<std::string>({"comm_0001.log"}), files());
  EXPECT_EQ(1100u, fs::file_size(m_folder / "comm_0001.log"));
  // After the move, the log file starts again from empty.
  log.AddToLog("next");
  EXPECT_EQ("next\r\n", contents(file));
  // "next\r\n" is 6 bytes. Ten more lines bring the file to 1006 bytes and the eleventh to 1106,
  // so it rotates to comm_0002.log.
  for (int i = 0; i < 11; ++i) {
    log.AddToLog(line);
  }
  EXPECT_EQ(std::vector<std::string>({"comm_0001.log", "comm_0002.log"}), files());
  // RotationName picks the next unused number: 0001 and 0002 exist, so it gives 0003. A name
  // without an extension gets the number appended at the end.
  EXPECT_EQ(RotatingLogFile::RotationName(file), m_folder / "comm_0003.log");
  EXPECT_EQ(RotatingLogFile::RotationName(m_folder / "trace"), m_folder / "trace_0001");
}

TEST_F(TLogTest, ListsKeepTheNewestRowsAndShowTheLast) {
  TextListSink list;
  TextListSink listBox(true);
  TLog log;
  log.SetRawLines(true);
  log.SetExternLogList(&list);
  log.SetExternLogListBox(&listBox);
  log.SetMaxRowsInWindow(1000);
  // 1005 rows against a limit of 1000: rows "0" to "4" are dropped from the front, leaving "5" to
  // "1004".
  for (int i = 0; i < 1005; ++i) {
    log.AddToLog(std::to_string(i));
  }
  for (const TextListSink* sink : {&list, &listBox}) {
    ASSERT_EQ(1000u, sink->LineCount());
    EXPECT_EQ("5", sink->Lines().front());
    EXPECT_EQ("1004", sink->Lines().back());
  }
  // Only the sink built with selectLast selects its last row, index 999 of 1000. The plain list
  // keeps -1.
  EXPECT_EQ(999, listBox.Selected());
  EXPECT_EQ(-1, list.Selected());
}

// The sink reports itself as visible and records its destruction through the flag, so the test can
// see whether the log destroyed it.
class ShownWindow : public TextListSink {
 public:
  explicit ShownWindow(bool* destroyed) : TextListSink(true), m_destroyed(destroyed) {}
  ~ShownWindow() override { *m_destroyed = true; }
  bool Visible() const override { return true; }

 private:
  bool* m_destroyed;
};

TEST_F(TLogTest, TheLogOwnsItsWindow) {
  bool destroyed = false;
  {
    TLog log;
    auto window = std::make_unique<ShownWindow>(&destroyed);
    // The raw pointer is used only while the log, which now owns the window, is still alive.
    const ShownWindow* shown = window.get();
    log.SetWindow(std::move(window));
    EXPECT_TRUE(log.GetWinVisible());
    log.AddToLog("iTalk Package received:");
    EXPECT_EQ(1u, shown->LineCount());
  }
  // The flag is set only by ShownWindow's destructor, so this proves the log deleted the window
  // when it went out of scope.
  EXPECT_TRUE(destroyed);
}

TEST_F(TLogTest, CacheHoldsLinesUntilFetched) {
  const fs::path file = m_folder / "cached.log";
  TextListSink list;
  {
    TLog log;
    log.SetRawLines(true);
    log.SetLogFile(std::make_unique<RotatingLogFile>(file));
    log.SetExternLogList(&list);
    log.SetOperationMode(TLog::Cached);
    log.AddToLog("one");
    log.AddToLog("two");
    // In cached mode, neither the list nor the file receives anything until the cache is written
    // out.
    EXPECT_EQ(2u, log.CachedLines());
    EXPECT_EQ(0u, list.LineCount());
    EXPECT_FALSE(fs::exists(file));
    log.SetOperationMode(TLog::Direct);  // writes the cache out before the next line
    log.AddToLog("three");
    log.SetOperationMode(TLog::Cached);
    log.AddToLog("four");
    // "four" is still in the cache at this point.
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n", contents(file));
  }  // the destructor fetches what is left
  EXPECT_EQ("one\r\ntwo\r\nthree\r\nfour\r\n", contents(file));
  EXPECT_EQ(4u, list.LineCount());
}

TEST_F(TLogTest, FetchedCacheThatOverflowsBecomesTheOldFile) {
  const fs::path file = m_folder / "cached.log";
  // A ".old" file already exists with other content.
  std::ofstream(fs::path(file) += ".old") << "previous";
  TLog log;
  log.SetRawLines(true);
  log.SetLogFile(std::make_unique<RotatingLogFile>(file, 1));
  log.SetOperationMode(TLog::Cached);
  // 11 lines of 100 bytes are held in the cache. Fetching writes 1100 bytes, which is past the
  // 1024-byte limit. The result must replace the old file: its size of 1100 shows "previous" is
  // gone, and no cached.log remains.
  for (int i = 0; i < 11; ++i) {
    log.AddToLog(std::string(98, 'y'));
  }
  log.FetchCache();
  EXPECT_EQ(std::vector<std::string>({"cached.log.old"}), files());
  EXPECT_EQ(1100u, fs::file_size(fs::path(file) += ".old"));
  EXPECT_EQ(0u, log.CachedLines());
}

TEST_F(TLogTest, DisabledLogTakesNothingAndBadFilesLoseLinesQuietly) {
  TextListSink list;
  TLog log;
  log.SetExternLogList(&list);
  // A disabled log drops the line before it reaches any sink.
  log.DisableLogging();
  log.AddToLog("dropped");
  EXPECT_EQ(0u, list.LineCount());
  log.EnableLogging();
  // The folder path does not exist. The line still reaches the list, and neither the file nor any
  // folder is created.
  log.SetLogFile(std::make_unique<RotatingLogFile>(m_folder / "no" / "such" / "folder.log"));
  log.AddToLog("kept in the list");
  EXPECT_EQ(1u, list.LineCount());
  EXPECT_TRUE(files().empty());

  // Names that are no regular file: a FIFO that nobody reads would hold a writer that opens
  // it for ever; a folder cannot take lines. Both are left as they are.
  ASSERT_EQ(0, ::mkfifo((m_folder / "fifo.log").c_str(), 0600));
  ASSERT_TRUE(fs::create_directory(m_folder / "folder.log"));
  // Each bad file name still lets the line reach the list. That gives a count of 3: "kept in the
  // list" plus one line for each name.
  for (const char* name : {"fifo.log", "folder.log"}) {
    log.SetLogFile(std::make_unique<RotatingLogFile>(m_folder / name));
    log.AddToLog("not in a file");
  }
  EXPECT_EQ(3u, list.LineCount());
  EXPECT_EQ(std::vector<std::string>({"fifo.log", "folder.log"}), files());
  EXPECT_TRUE(fs::is_fifo(m_folder / "fifo.log"));
  // Nothing was created inside the existing folder.
  EXPECT_TRUE(fs::is_empty(m_folder / "folder.log"));
}

// The transport builds a line only when the log listens: a log that says no while a line
// would still reach someone loses it.
TEST_F(TLogTest, ListensWhileALineCanReachSomeone) {
  TextListSink list;
  TextListSink listBox(true);
  const fs::path file = m_folder / "listening.log";
  // Each case names a setup and says whether Listening() must report that a line could reach
  // someone.
  struct Case {
    const char* name;
    std::function<void(TLog&)> setUp;
    bool listening;
  };
  const Case cases[] = {
      {"nothing set", [](TLog&) {}, false},
      {"outside list", [&](TLog& log) { log.SetExternLogList(&list); }, true},
      {"outside list box", [&](TLog& log) { log.SetExternLogListBox(&listBox); }, true},
      {"window", [](TLog& log) { log.SetWindow(std::make_unique<TextListSink>(true)); }, true},
      {"file", [&](TLog& log) { log.SetLogFile(std::make_unique<RotatingLogFile>(file)); }, true},
      {"cache alone, for sinks set before it is written out",
       [](TLog& log) { log.SetOperationMode(TLog::Cached); }, true},
      {"list, logging disabled",
       [&](TLog& log) {
         log.SetExternLogList(&list);
         log.DisableLogging();
       },
       false},
      {"cache, logging disabled",
       [](TLog& log) {
         log.SetOperationMode(TLog::Cached);
         log.DisableLogging();
       },
       false},
      {"list detached",
       [&](TLog& log) {
         log.SetExternLogList(&list);
         log.SetExternLogList(nullptr);
       },
       false},
      {"file turned off",
       [&](TLog& log) {
         log.SetLogFile(std::make_unique<RotatingLogFile>(file));
         log.SetLogFile(nullptr);
       },
       false},
      {"cache written out, back to direct",
       [](TLog& log) {
         log.SetOperationMode(TLog::Cached);
         log.SetOperationMode(TLog::Direct);
       },
       false},
  };
  // A fresh log for each case, so one setup cannot carry over into the next.
  for (const Case& c : cases) {
    TLog log;
    c.setUp(log);
    EXPECT_EQ(c.listening, log.Listening()) << c.name;
  }

  // What the cache took while nobody else listened reaches the list set before it is written.
  TLog log;
  // Only the cache listens here. The line it takes is delivered to the list attached afterwards,
  // when the cache is fetched.
  log.SetRawLines(true);
  log.SetOperationMode(TLog::Cached);
  log.AddToLog("cached");
  TextListSink late;
  log.SetExternLogList(&late);
  log.FetchCache();
  EXPECT_EQ(std::deque<std::string>({"cached"}), late.Lines());
}

// Numbers are written in decimal whatever their type: a byte from the unit is a number in the
// log, never a raw character.
TEST(LogLineTest, PartsJoinWithNumbersInDecimal) {
  // A uint8_t would print as a character if streamed as it is. Join must give 243 instead. An
  // int16_t keeps its sign, and Join() with no parts gives an empty string.
  const std::uint8_t command = 0xF3;
  const std::int16_t answerId = -7;
  const std::size_t count = 150;
  EXPECT_EQ("Command=243", LogLine::Join("Command=", command));
  EXPECT_EQ("PackageID=-7", LogLine::Join("PackageID=", answerId));
  EXPECT_EQ("Received 150 bytes OK.", LogLine::Join("Received ", count, " bytes OK."));
  EXPECT_EQ("----RETRY 1....----", LogLine::Join(std::string("----RETRY "), 1, "....----"));
  EXPECT_EQ("", LogLine::Join());
}

}  // namespace
