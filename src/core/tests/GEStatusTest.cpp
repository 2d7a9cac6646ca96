// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "core/managers/GEStatus.h"
#include "platform/earth/LinuxEarthHost.h"
#include "platform/version/testing/FakeTree.h"

namespace {

using namespace Halvo::Outdoor;
using Halvo::Platform::LinuxEarthHost;
using Halvo::Testing::FakeTree;

// Default install paths of the two editions. Tests compare these against GEVersion::path and
// ChooseProgram's result.
constexpr const char* kEarth = "/opt/google/earth/free/googleearth";
constexpr const char* kPro = "/opt/google/earth/pro/googleearth";
// The KML MIME type, whose default handler AssociateKml sets in the user's mimeapps.list.
constexpr const char* kMime = "application/vnd.google-earth.kml+xml";

// TakeNumber reads digits after any leading spaces and then drops one following character of any
// kind, so "12ab" leaves "b". Text with no digit, a sign, or a value too large for int fails, and
// then both the text and the number stay unchanged.
TEST(TakeNumberTest, TakesOneNumberAndItsSeparator) {
  struct Case {
    std::string text;
    bool ok;
    int number;
    std::string rest;
  };
  const Case cases[] = {
      {"4.2.0198.2451", true, 4, "2.0198.2451"},
      {"  0198.2451 ", true, 198, "2451"},
      {"7", true, 7, ""},
      {"12ab", true, 12, "b"},
      {" .5", false, -1, " .5"},
      {"", false, -1, ""},
      {"   ", false, -1, "   "},
      {"99999999999.1", false, -1, "99999999999.1"},
      {"-3.1", false, -1, "-3.1"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    int number = -1;
    EXPECT_EQ(TakeNumber(text, number), c.ok) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  std::string text = "4.2.0198.2451";
  int major = 0, minor = 0, build = 0;
  // Three takes from "4.2.0198.2451" give 4, 2 and 198, and 4*10000 + 2*1000 + 198 = 42198.
  ASSERT_TRUE(TakeNumber(text, major) && TakeNumber(text, minor) && TakeNumber(text, build));
  EXPECT_EQ(major * 10000 + minor * 1000 + build, 42198);
}

// What the main window and the grid show for a status, and the program an export opens.
void ExpectShown(const GEStatus& status, bool exportAllowed, const std::string& text,
                 const std::string& downloadHint, int selectedLogHint, const GEVersion* chosen) {
  // Checks the summary, the log hint and the chosen program together, so a test cannot pass on one
  // view while another disagrees.
  const GEStatusSummary summary = SummarizeGEStatus(status);
  EXPECT_EQ(summary.exportAllowed, exportAllowed);
  EXPECT_EQ(summary.statusText, text);
  EXPECT_EQ(summary.downloadHint, downloadHint);
  EXPECT_EQ(SelectedLogHintId(status), selectedLogHint);
  EXPECT_EQ(ChooseProgram(status), chosen);
}

// Google Earth installs in a fake tree, seen by the Linux host.
class GEStatusTest : public ::testing::Test {
 protected:
  // Writes an empty program file and registers it under a package with the given version. The
  // program's version is then read from the package records.
  void InstallEarth(const char* package, const char* path, const std::string& version) {
    tree_.WriteProgram(path, "");
    tree_.InstallPackage(package, version, {path});
  }
  // Writes a per-user conf file whose General section ComputeGEStatus reads like a registry key:
  // an install folder, a version and a KMLPath.
  void Conf(const std::string& home, const std::string& edition, const std::string& general) {
    tree_.Write(home + "/.config/Google/" + edition + ".conf", "[General]\n" + general);
  }
  // Makes ge.desktop the default handler for KML. Its Exec command decides which edition counts as
  // associated.
  void AssociateKml(const std::string& exec) {
    tree_.Write("/usr/share/applications/ge.desktop", "[Desktop Entry]\nExec=" + exec + "\n");
    tree_.Write("/home/alice/.config/mimeapps.list",
                std::string("[Default Applications]\n") + kMime + "=ge.desktop\n");
  }
  // Creates alice's home before every computation. Each call recomputes from the tree as it is
  // now, so a test can change the tree and call again.
  GEStatus Status() {
    tree_.MakeFolder("/home/alice");
    return ComputeGEStatus(host_);
  }

  // tree_ is declared before host_, so it is built first and its roots exist when host_ takes
  // them.
  FakeTree tree_{"gestatus"};
  LinuxEarthHost host_{tree_.Roots()};
};

TEST_F(GEStatusTest, NothingInstalled) {
  const GEStatus status = Status();
  EXPECT_EQ(status.pro, GEVersion{});
  EXPECT_EQ(status.earth, GEVersion{});
  ExpectShown(status, false, "Google Earth is not installed.",
              "Google Earth is not installed. Click to open the download page.", kStrNotInstalled,
              nullptr);
}

// Major version 2 is found but not supported. It allows no export and is never chosen as the
// program.
TEST_F(GEStatusTest, VersionTwoIsInstalledButUnsupported) {
  InstallEarth("google-earth-stable", kEarth, "2.2.7-1");
  const GEStatus status = Status();
  EXPECT_TRUE(status.earth.exists);
  EXPECT_FALSE(status.earth.supported);
  EXPECT_EQ(status.earth.path, kEarth);
  EXPECT_EQ(status.earth.major, 2);
  ExpectShown(status, false, "Unsupported version of Google Earth.",
              "Unsupported version of Google Earth. Click to open the download page.",
              kStrUnsupportedVersion, nullptr);
}

// With no conf file, the version comes from the package alone: "7.3.6.10201-r0" yields 7, 3 and 6,
// and kmlPath stays false.
TEST_F(GEStatusTest, ProAtItsDefaultPathWithoutRegistryKey) {
  InstallEarth("google-earth-pro-stable", kPro, "7.3.6.10201-r0");
  const GEStatus status = Status();
  EXPECT_TRUE(status.pro.supported);
  EXPECT_FALSE(status.pro.kmlPath);
  EXPECT_EQ(status.pro.path, kPro);
  EXPECT_EQ((std::array{status.pro.major, status.pro.minor, status.pro.build}),
            (std::array{7, 3, 6}));
  EXPECT_FALSE(status.earth.exists);
  ExpectShown(status, true, "Google Earth Pro 7.3 installed.", "", kStrDoubleClickToExport,
              &status.pro);
}

// The package version 5.1.3533 replaces the conf's currentVersion of 4.0, while the conf's KMLPath
// still sets kmlPath.
TEST_F(GEStatusTest, ProgramVersionReplacesTheRegistryVersion) {
  Conf("/home/alice", "GoogleEarthPro", "currentVersion=4.0\nKMLPath=/home/alice/kml\n");
  InstallEarth("google-earth-pro-stable", kPro, "5.1.3533.1731-0");
  const GEStatus status = Status();
  EXPECT_EQ((std::array{status.pro.major, status.pro.minor, status.pro.build}),
            (std::array{5, 1, 3533}));
  EXPECT_TRUE(status.pro.kmlPath);
  EXPECT_EQ(SummarizeGEStatus(status).statusText, "Google Earth Pro 5.1 installed.");

  // Without a version for the program file, the registry's numbers stay.
  std::filesystem::remove(tree_.OnDisk("/var/lib/dpkg/status"));
  // Removing the package records leaves the program without a version, so the conf's 4.0 is used
  // and still counts as supported.
  const GEStatus unversioned = Status();
  EXPECT_EQ((std::array{unversioned.pro.major, unversioned.pro.minor}), (std::array{4, 0}));
  EXPECT_TRUE(unversioned.pro.supported);
}

// alice has no Earth conf, so another profile's is used. bob's InstallDir holds the program and
// carol's does not, and the result follows bob's conf, including its version 4.3.7284.
TEST_F(GEStatusTest, KeyOfAnotherUserProfileIsUsed) {
  tree_.MakeFolder("/home/alice/.config");
  Conf("/home/bob", "GoogleEarthPlus", "InstallDir=/usr/local/ge\ncurrentVersion=4.3.7284.3916\n");
  Conf("/home/carol", "GoogleEarthPlus", "InstallDir=/srv/other\ncurrentVersion=6.0\n");
  tree_.WriteProgram("/usr/local/ge/googleearth", "");
  const GEStatus status = Status();
  EXPECT_EQ(status.earth.path, "/usr/local/ge/googleearth");
  EXPECT_TRUE(status.earth.exists);
  EXPECT_TRUE(status.earth.supported);
  EXPECT_EQ((std::array{status.earth.major, status.earth.minor, status.earth.build}),
            (std::array{4, 3, 7284}));
  EXPECT_EQ(SummarizeGEStatus(status).statusText, "Google Earth 4.3 installed.");
}

// A KMLPath alone allows export even with no program, so no program is chosen and the log hint
// stays kStrNotInstalled. The quotes around the path are accepted.
TEST_F(GEStatusTest, KmlPathWithoutProgramAllowsExport) {
  Conf("/home/alice", "GoogleEarthPlus",
       "currentVersion=4.2.0198.2451\nKMLPath=\"/home/alice/x\"\n");
  const GEStatus status = Status();
  EXPECT_FALSE(status.earth.exists);
  EXPECT_TRUE(status.earth.kmlPath);
  ExpectShown(status, true, "Google Earth 4.2 installed.", "", kStrNotInstalled, nullptr);

  // A Pro conf that uses the Version key and an empty KMLPath still yields a supported Pro, and
  // Pro is the edition shown.
  Conf("/home/alice", "GoogleEarthPro", "Version=6.1\nKMLPath=\n");
  EXPECT_EQ(SummarizeGEStatus(Status()).statusText, "Google Earth Pro 6.1 installed.");
}

// A program in the user's home folder is found through its package record, and its 4.3 counts as
// supported.
TEST_F(GEStatusTest, OldInstallFoundAmongStartedPrograms) {
  tree_.WriteProgram("/home/alice/google-earth/googleearth", "");
  tree_.InstallPackage("old-earth", "4.3-1", {"/home/alice/google-earth/googleearth"});
  const GEStatus status = Status();
  EXPECT_EQ(status.earth.path, "/home/alice/google-earth/googleearth");
  EXPECT_TRUE(status.earth.supported);
  EXPECT_EQ(status.earth.major, 4);
}

// Both editions are installed. The Exec command's program path decides which one is associated and
// chosen; when neither matches, Pro is chosen.
TEST_F(GEStatusTest, AssociationChoosesTheProgram) {
  InstallEarth("google-earth-pro-stable", kPro, "7.3.6-r0");
  InstallEarth("google-earth-stable", kEarth, "7.1.8-r0");
  struct Case {
    std::string exec;
    bool proAssociated, earthAssociated;
    const char* chosen;
    std::string text;
  };
  const Case cases[] = {
      {"/opt/google/earth/pro/google-earth-pro %f", true, false, kPro,
       "Google Earth Pro 7.3 installed."},
      {"/opt/google/earth/free/google-earth %U", false, true, kEarth,
       "Google Earth 7.1 installed."},
      // A quoted command keeps its quote in the candidate, which is then never found.
      {"\"/opt/google/earth/free/google-earth\" %f", false, false, kPro,
       "Google Earth Pro 7.3 installed."},
      {"marble %f", false, false, kPro, "Google Earth Pro 7.3 installed."},
  };
  for (const Case& c : cases) {
    AssociateKml(c.exec);
    const GEStatus status = Status();
    EXPECT_EQ(status.pro.associated, c.proAssociated) << c.exec;
    EXPECT_EQ(status.earth.associated, c.earthAssociated) << c.exec;
    ASSERT_NE(ChooseProgram(status), nullptr);
    EXPECT_EQ(ChooseProgram(status)->path, c.chosen) << c.exec;
    EXPECT_EQ(SummarizeGEStatus(status).statusText, c.text) << c.exec;
  }
}

// The free edition's 2.2 is unsupported, so a matching association is ignored and Pro is chosen.
TEST_F(GEStatusTest, UnsupportedEditionIsNeverAssociated) {
  InstallEarth("google-earth-pro-stable", kPro, "7.3.6-r0");
  InstallEarth("google-earth-stable", kEarth, "2.2-r0");
  AssociateKml("/opt/google/earth/free/google-earth %f");
  const GEStatus status = Status();
  EXPECT_FALSE(status.earth.associated);
  EXPECT_EQ(ChooseProgram(status), &status.pro);
}

// Rows are tried in order and the first match decides. An associated edition wins, then a
// supported Pro, then a supported Earth. An existing but unsupported Pro blocks export even when
// Earth has a KMLPath, while a KMLPath alone allows it when nothing else exists.
TEST(GEStatusSummaryTest, FirstMatchingRow) {
  GEVersion supported{true, true, false, false, 7, 3, 0, "/p"};
  GEVersion associated = supported;
  associated.associated = true;
  associated.major = 6;
  GEVersion unsupported{false, true, false, false, 2, 2, 0, "/p"};
  GEVersion kmlOnly{false, false, false, true, 4, 2, 0, ""};
  struct Case {
    GEStatus status;
    bool allowed;
    int textId, major, hintId;
  };
  const Case cases[] = {
      {{associated, supported}, true, kStrGoogleEarthProInstalled, 6, 0},
      {{supported, associated}, true, kStrGoogleEarthInstalled, 6, 0},
      {{supported, supported}, true, kStrGoogleEarthProInstalled, 7, 0},
      {{unsupported, supported}, true, kStrGoogleEarthInstalled, 7, 0},
      {{unsupported, kmlOnly}, false, kStrUnsupportedVersion, 0, kStrUnsupportedClickToDownload},
      {{{}, kmlOnly}, true, kStrGoogleEarthInstalled, 4, 0},
      {{kmlOnly, {}}, true, kStrGoogleEarthProInstalled, 4, 0},
      {{}, false, kStrNotInstalled, 0, kStrNotInstalledClickToDownload},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const GEStatusSummary summary = SummarizeGEStatus(cases[i].status);
    EXPECT_EQ(summary.exportAllowed, cases[i].allowed) << i;
    EXPECT_EQ(summary.statusTextId, cases[i].textId) << i;
    EXPECT_EQ(summary.major, cases[i].major) << i;
    EXPECT_EQ(summary.downloadHintId, cases[i].hintId) << i;
  }
}

}  // namespace
