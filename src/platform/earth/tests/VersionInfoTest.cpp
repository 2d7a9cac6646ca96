// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/version/VersionInfo.h"
#include "platform/version/testing/FakeTree.h"

namespace {

using Halvo::Platform::VersionInfo;
using Halvo::Platform::VersionReader;
using Halvo::Testing::FakeTree;

// Read gives the version text, or "none" when no version is read, so every expectation compares
// strings.
class VersionReaderTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& path) {
    const auto info = reader_.Read(path);
    return info ? Halvo::Platform::VersionText(*info, true, true, true, true) : "none";
  }
  FakeTree tree_{"versions"};
  VersionReader reader_{tree_.Roots()};
};

TEST_F(VersionReaderTest, SharedObjectVersionFromTheRealFileName) {
  tree_.Write("/usr/lib/libr7.so.1.4.2", "ELF");
  tree_.Link("/usr/lib/libr7.so.1", "libr7.so.1.4.2");
  tree_.Link("/usr/lib/libr7.so", "/usr/lib/libr7.so.1");
  // The links are followed to the real name libr7.so.1.4.2, giving 1.4.2, padded with 0 to four
  // parts.
  EXPECT_EQ(Read("/usr/lib/libr7.so"), "1.4.2.0");
  EXPECT_EQ(reader_.Read("/usr/lib/libr7.so")->OriginalFileName(), "libr7.so.1.4.2");
  tree_.Link("/usr/lib/libloop.so", "libloop.so");
  // A link that points at itself gives no version, nor does a missing file.
  EXPECT_EQ(Read("/usr/lib/libloop.so"), "none");
  EXPECT_EQ(Read("/usr/lib/libmissing.so.1.0.0"), "none");
}

// The owning package's version without its epoch and revision: "7.3.6.10201-r0" becomes
// 7.3.6.10201 and "1:2.2.7-1" becomes 2.2.7.0.
TEST_F(VersionReaderTest, PackageVersionWithoutEpochAndRevision) {
  tree_.WriteProgram("/opt/google/earth/pro/googleearth", "");
  tree_.WriteProgram("/opt/google/earth/free/googleearth", "");
  tree_.WriteProgram("/usr/bin/orphan", "");
  tree_.InstallPackage(
      "google-earth-pro-stable", "7.3.6.10201-r0",
      {"/opt/google", "/opt/google/earth/pro", "/opt/google/earth/pro/googleearth"});
  // A package name carrying an architecture suffix still matches its list file.
  tree_.InstallPackage("google-earth-stable:amd64", "1:2.2.7-1",
                       {"/opt/google/earth/free/googleearth"});
  EXPECT_EQ(Read("/opt/google/earth/pro/googleearth"), "7.3.6.10201");
  // The ".." is resolved before the owner is looked up.
  EXPECT_EQ(Read("/opt/google/earth/pro/../pro/googleearth"), "7.3.6.10201");
  EXPECT_EQ(Read("/opt/google/earth/free/googleearth"), "2.2.7.0");
  // A file no package lists has no version.
  EXPECT_EQ(Read("/usr/bin/orphan"), "none");
  EXPECT_EQ(Read("/opt/google/earth/pro/missing"), "none");
}

TEST_F(VersionReaderTest, LinksAreOwnedUnderEitherName) {
  tree_.WriteProgram("/opt/google/earth/pro/google-earth-pro", "");
  tree_.Link("/usr/bin/google-earth-pro", "/opt/google/earth/pro/google-earth-pro");
  tree_.Link("/usr/bin/gep", "/opt/google/earth/pro/google-earth-pro");
  tree_.InstallPackage("gep-link", "3.0", {"/usr/bin/gep"});
  tree_.InstallPackage("google-earth-pro-stable", "7.3.1-0",
                       {"/opt/google/earth/pro/google-earth-pro"});
  EXPECT_EQ(Read("/usr/bin/google-earth-pro"), "7.3.1.0");
  EXPECT_EQ(Read("/usr/bin/gep"), "3.0.0.0");
}

TEST_F(VersionReaderTest, OnlyInstalledPackagesCountAndChangesAreSeen) {
  tree_.WriteProgram("/opt/google/earth/pro/googleearth", "");
  tree_.Write("/var/lib/dpkg/info/google-earth-pro-stable.list",
              "/opt/google/earth/pro/googleearth\n");
  tree_.Write("/var/lib/dpkg/status",
              "Package: google-earth-pro-stable\nStatus: deinstall ok config-files\n"
              "Version: 7.1-0\n\n");
  // A package whose status is not "install ok installed" does not count.
  EXPECT_EQ(Read("/opt/google/earth/pro/googleearth"), "none");

  // An upgrade rewrites the status file; the next read sees the new version.
  tree_.Write("/var/lib/dpkg/status",
              "Package: google-earth-pro-stable\nStatus: install ok installed\n"
              "Version: 7.3.6.10201-r0\n");
  // The status file is read again on each call, so an upgrade is seen at once.
  EXPECT_EQ(Read("/opt/google/earth/pro/googleearth"), "7.3.6.10201");
  tree_.Write(
      "/var/lib/dpkg/status",
      "Package: google-earth-pro-stable\nStatus: install ok installed\nVersion: 7.3.7-r0\n");
  EXPECT_EQ(Read("/opt/google/earth/pro/googleearth"), "7.3.7.0");

  // Removing the package removes its list file.
  std::filesystem::remove(tree_.OnDisk("/var/lib/dpkg/info/google-earth-pro-stable.list"));
  EXPECT_EQ(Read("/opt/google/earth/pro/googleearth"), "none");
}

// A default VersionInfo describes the running test program itself.
TEST(VersionInfoTest, RunningProgramAndRealFiles) {
  const VersionInfo program;
  EXPECT_TRUE(program.HasVersion());
  EXPECT_EQ(program.OriginalFileName(), "earth_platform_tests");

  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("so-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "libx.so.3.2.1") << "ELF";
  std::filesystem::create_symlink("libx.so.3.2.1", folder / "libx.so");
  // Major, minor and release come from the name the relative link resolves to, 3.2.1.
  const VersionInfo library(folder / "libx.so");
  EXPECT_TRUE(library.HasVersion());
  EXPECT_EQ(library.Major(), 3);
  EXPECT_EQ(library.Minor(), 2);
  EXPECT_EQ(library.Release(), 1);
  EXPECT_FALSE(VersionInfo(folder / "nothing").HasVersion());
  std::filesystem::remove_all(folder);
}

}  // namespace
