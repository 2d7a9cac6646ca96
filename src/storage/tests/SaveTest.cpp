// SPDX-License-Identifier: GPL-3.0-or-later
// A save must never cost what was stored before: whatever step fails, the previous file stays
// loadable and intact, the container stays changed, and the failure is in the error log.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/LogFile.h"
#include "storage/SaveTarget.h"
#include "storage/tests/StorageTestSupport.h"

namespace Halvo::Storage {
namespace {

using namespace Testing;

constexpr char RS = '\x1E';

// Passes a save on to a real file until the chosen step, which fails as a full disk would.
class InterruptedTarget : public ISaveTarget {
 public:
  // step 1, 2, 3: that write fails; any later step: the commit fails.
  InterruptedTarget(ISaveTarget& real, int failingStep) : real_(real), failingStep_(failingStep) {}

  bool Write(const void* data, std::size_t size) override {
    return ++step_ != failingStep_ && real_.Write(data, size);
  }
  bool Commit() override { return ++step_ != failingStep_ && real_.Commit(); }

 private:
  ISaveTarget& real_;
  int failingStep_;
  int step_ = 0;
};

class SaveTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    path_ = PathOf("log.dat");
  }

  // A stored log: a status and a track of 1000 bytes.
  void StoreOriginal() {
    for (std::size_t i = 0; i < track_.size(); ++i) {
      track_[i] = static_cast<unsigned char>(i * 7);
    }
    LogFile file(path_);
    file.Set("LOGSTATUS", 1);
    file.Set("SAMPLES", track_);
    ASSERT_TRUE(file.Save());
    original_ = ReadBytes(path_);
  }

  void ExpectOriginalIntact() {
    EXPECT_EQ(ReadBytes(path_), original_);
    LogFile reloaded(path_);
    int status = 0;
    Bytes track;
    EXPECT_TRUE(reloaded.Get("LOGSTATUS", status));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(reloaded.Get("SAMPLES", track));
    EXPECT_EQ(track, track_);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"log.dat"}) << "no temporary file left";
  }

  std::string path_;
  Bytes track_ = Bytes(1000);
  Bytes original_;
};

TEST_F(SaveTest, SaveInterruptedAtAnyStepKeepsThePreviousFile) {
  StoreOriginal();
  // The writer's steps: header, text, blob, commit (flush, sync, close, rename).
  for (int failingStep = 1; failingStep <= 4; ++failingStep) {
    SCOPED_TRACE("failing step " + std::to_string(failingStep));
    std::filesystem::remove(errorLog_);
    Diagnostics::SetErrorLogPath(errorLog_);
    {
      LogFile file(path_);
      file.Set("LOGSTATUS", 2);
      file.Set("SAMPLES", Bytes(5000, 0xAA));
      {
        ReplacingFile real(path_);
        InterruptedTarget target(real, failingStep);
        EXPECT_FALSE(file.SaveTo(target));
      }
      EXPECT_TRUE(file.Dirty());
      EXPECT_EQ(ErrorLogLinesWith("VERIFY(writer.WriteTo(target)) failed: file: LogFile.cpp"), 1);
      ExpectOriginalIntact();
      file.Set("LOGSTATUS", 1);  // back to what is stored, so that closing changes nothing
      file.Set("SAMPLES", track_);
    }
    EXPECT_EQ(ReadBytes(path_), original_);
  }
}

TEST_F(SaveTest, FullDiskDuringTheRealWriteKeepsThePreviousFile) {
  StoreOriginal();
  // The process may write files of at most 2000 bytes: the new file cannot be completed.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 2000;
  std::filesystem::remove(errorLog_);
  Diagnostics::SetErrorLogPath(errorLog_);
  {
    LogFile file(path_);
    file.Set("SAMPLES", Bytes(100000, 0x55));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved_ok = file.Save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(saved_ok);
    EXPECT_TRUE(file.Dirty());
    ExpectOriginalIntact();
    file.Set("SAMPLES", Bytes(10, 0x55));  // the next save, with room, succeeds
    EXPECT_TRUE(file.Save());
  }
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_GE(ErrorLogLinesWith("Save failed: "), 1) << ErrorLog();
  EXPECT_EQ(ErrorLogLinesWith("VERIFY(writer.WriteTo(target)) failed"), 1);
  LogFile reloaded(path_);
  Bytes track;
  EXPECT_TRUE(reloaded.Get("SAMPLES", track));
  EXPECT_EQ(track, Bytes(10, 0x55));
}

TEST_F(SaveTest, FolderThatDoesNotExistKeepsTheLogUnsaved) {
  LogFile file(PathOf("gone/log.dat"));
  file.Set("LOGSTATUS", 1);
  EXPECT_FALSE(file.Save());
  EXPECT_TRUE(file.Dirty());
  EXPECT_EQ(ErrorLogLinesWith("Save failed: create beside"), 1) << ErrorLog();
  EXPECT_EQ(ErrorLogLinesWith("VERIFY(writer.WriteTo(target)) failed"), 1);
}

TEST_F(SaveTest, VectorThatCanNoLongerBeReadStopsTheSave) {
  StoreOriginal();
  LogFile file(path_);  // the track stays unread in the file
  // Someone else shortens the file: the track can no longer be read for the new file.
  Bytes shortened(original_.begin(), original_.end() - 10);
  WriteBytes(path_, shortened);
  file.Set("LOGSTATUS", 2);
  EXPECT_FALSE(file.Save());
  EXPECT_TRUE(file.Dirty());
  EXPECT_EQ(ReadBytes(path_), shortened);
  EXPECT_NE(file.SaveError().find("damaged"), std::string::npos) << file.SaveError();
  Bytes track;
  EXPECT_FALSE(file.Get("SAMPLES", track)) << "not the bytes of another version";
  WriteBytes(path_, original_);  // restored: closing the container now saves it
}

// Two processes keep one log (an export marks it while a download runs): each save keeps
// what the other stored under the keys it did not change itself.
TEST_F(SaveTest, AnotherProcesssSaveInBetweenIsKept) {
  StoreOriginal();
  LogFile download(path_);  // loads; its track stays unread in the file
  {
    LogFile exporter(path_);
    exporter.Set("LOGSTATUS", 2);
    exporter.Set("LOGFILENAME", std::string("a much longer text that moves the blob"));
    ASSERT_TRUE(exporter.Save());
  }
  download.Set("IGNORE", 0);
  ASSERT_TRUE(download.Save()) << download.SaveError();

  LogFile reloaded(path_);
  int status = 0;
  int ignore = 1;
  std::string name;
  Bytes track;
  EXPECT_TRUE(reloaded.Get("LOGSTATUS", status));
  EXPECT_EQ(status, 2) << "the export's mark is not undone";
  EXPECT_TRUE(reloaded.Get("IGNORE", ignore));
  EXPECT_EQ(ignore, 0);
  EXPECT_TRUE(reloaded.Get("LOGFILENAME", name));
  EXPECT_EQ(name, "a much longer text that moves the blob");
  EXPECT_TRUE(reloaded.Get("SAMPLES", track));
  EXPECT_EQ(track, track_);
  EXPECT_TRUE(reloaded.Damage().empty());

  // A key both changed: the later save's value stands.
  {
    LogFile other(path_);
    other.Set("LOGSTATUS", 1);
    ASSERT_TRUE(other.Save());
  }
  download.Set("LOGSTATUS", 2);
  ASSERT_TRUE(download.Save());
  LogFile last(path_);
  EXPECT_TRUE(last.Get("LOGSTATUS", status));
  EXPECT_EQ(status, 2);
}

TEST_F(SaveTest, SuccessfulSaveReplacesTheFileAndLeavesNothingElse) {
  StoreOriginal();
  {
    LogFile file(path_);
    file.Set("LOGSTATUS", 2);
    EXPECT_TRUE(file.Save());
  }
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"log.dat"});
  LogFile reloaded(path_);
  int status = 0;
  Bytes track;
  EXPECT_TRUE(reloaded.Get("LOGSTATUS", status));
  EXPECT_TRUE(reloaded.Get("SAMPLES", track));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(track.size(), 1000u);
  EXPECT_TRUE(ErrorLog().empty());
}

unsigned PermissionsOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(SaveTest, ARewrittenFileKeepsItsPermissions) {
  StoreOriginal();
  for (const unsigned mode : {0600u, 0640u, 0444u, 0755u}) {
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
    {
      LogFile file(path_);
      file.Set("LOGSTATUS", static_cast<int>(mode));
      ASSERT_TRUE(file.Save());
    }
    EXPECT_EQ(PermissionsOf(path_), mode) << std::oct << mode;
  }
}

// The rename has happened when the folder is synced: the save is done whatever follows.
class UnsyncableFolder : public ReplacingFile {
 public:
  using ReplacingFile::ReplacingFile;

 protected:
  bool SyncFolder() override {
    errno = EIO;
    return false;
  }
};

TEST_F(SaveTest, AFolderThatCannotBeSyncedDoesNotFailADoneSave) {
  StoreOriginal();
  LogFile file(path_);
  file.Set("LOGSTATUS", 2);
  {
    UnsyncableFolder target(path_);
    EXPECT_TRUE(file.SaveTo(target));
  }
  EXPECT_FALSE(file.Dirty());
  EXPECT_EQ(ErrorLogLinesWith("Saved, but the folder could not be synced: "), 1) << ErrorLog();
  EXPECT_EQ(ErrorLogLinesWith("Save failed"), 0) << ErrorLog();
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"log.dat"});
  int status = 0;
  EXPECT_TRUE(LogFile(path_).Get("LOGSTATUS", status));
  EXPECT_EQ(status, 2);
}

TEST_F(SaveTest, OnlyTheFilesOfKilledSavesAreRemovedNotOneBeingWritten) {
  StoreOriginal();
  WriteBytes(PathOf("old.dat.tmp0123abcd"), ToBytes("killed midway"));
  ReplacingFile running(path_);
  ASSERT_FALSE(running.TemporaryPath().empty());
  const Bytes fresh = Container("");
  ASSERT_TRUE(running.Write(fresh.data(), fresh.size()));

  EXPECT_EQ(ReplacingFile::RemoveLeftovers(folder_), 1);
  EXPECT_FALSE(std::filesystem::exists(PathOf("old.dat.tmp0123abcd")));
  EXPECT_TRUE(std::filesystem::exists(running.TemporaryPath()));
  EXPECT_TRUE(running.Commit());
  EXPECT_EQ(ReadBytes(path_), fresh);
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"log.dat"});
}

}  // namespace
}  // namespace Halvo::Storage
