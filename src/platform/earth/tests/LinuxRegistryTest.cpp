// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/earth/LinuxRegistry.h"
#include "platform/version/testing/FakeTree.h"

namespace {

using Halvo::Platform::LinuxRegistry;
using Halvo::Platform::RegistryRoot;
using Halvo::Testing::FakeTree;

// Key paths in registry form, with backslash separators and a leading backslash.
constexpr const char* kPlus = "\\Software\\Google\\Google Earth Plus";
constexpr const char* kPro = "\\Software\\Google\\Google Earth Pro";
constexpr const char* kMuiCache = "\\Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache";
// The MIME type whose entries the association lists are searched for.
constexpr const char* kMime = "application/vnd.google-earth.kml+xml";

class LinuxRegistryTest : public ::testing::Test {
 protected:
  FakeTree tree_{"registry"};
};

TEST_F(LinuxRegistryTest, EditionKeysAreTheGeneralSectionOfTheConfFiles) {
  LinuxRegistry registry(tree_.Roots());
  // A user's edition key opens only once that edition's conf file exists under the user's
  // .config/Google folder.
  EXPECT_FALSE(registry.OpenKey(RegistryRoot::CurrentUser, kPro));

  tree_.Write("/home/alice/.config/Google/GoogleEarthPro.conf",
              "[General]\ncurrentVersion=7.3.6.10201\nKMLPath=\"/home/alice/My Places\"\n"
              "[Cache]\nInstallDir=/elsewhere\n");
  // Key path matching ignores case, and so does the value name read below.
  const auto key =
      registry.OpenKey(RegistryRoot::CurrentUser, "\\software\\GOOGLE\\google earth pro");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString("currentversion"), "7.3.6.10201");
  // The double quotes around the value are removed.
  EXPECT_EQ(key->ReadString("KMLPath"), "/home/alice/My Places");
  // Only [General] values count: InstallDir under [Cache] is not seen, and names keep their order
  // in the file.
  EXPECT_FALSE(key->ValueExists("InstallDir"));
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"currentVersion", "KMLPath"}));
  // Each edition has its own file, so the Pro file does not open the Plus key.
  EXPECT_FALSE(registry.OpenKey(RegistryRoot::CurrentUser, kPlus));

  // A file without a [General] section is still a key, with no values.
  tree_.Write("/home/alice/.config/Google/GoogleEarthPlus.conf", "[Render]\nx=1\n");
  const auto plus = registry.OpenKey(RegistryRoot::CurrentUser, kPlus);
  ASSERT_TRUE(plus);
  EXPECT_TRUE(plus->ValueNames().empty());

  // Only the exact edition paths are keys: neither their parent nor a child of one opens.
  EXPECT_FALSE(registry.OpenKey(RegistryRoot::CurrentUser, "\\Software\\Google"));
  EXPECT_FALSE(
      registry.OpenKey(RegistryRoot::CurrentUser, "\\Software\\Google\\Google Earth Pro\\x"));
}

// Each OpenKey reflects the file as it is now, including its removal.
TEST_F(LinuxRegistryTest, ChangedConfFileIsReadAgain) {
  LinuxRegistry registry(tree_.Roots());
  const char* conf = "/home/alice/.config/Google/GoogleEarthPro.conf";
  tree_.Write(conf, "[General]\ncurrentVersion=4.0\n");
  EXPECT_EQ(registry.OpenKey(RegistryRoot::CurrentUser, kPro)->ReadString("currentVersion"), "4.0");
  tree_.Write(conf, "[General]\ncurrentVersion=5.10\n");
  EXPECT_EQ(registry.OpenKey(RegistryRoot::CurrentUser, kPro)->ReadString("currentVersion"),
            "5.10");
  std::filesystem::remove(tree_.OnDisk(conf));
  EXPECT_FALSE(registry.OpenKey(RegistryRoot::CurrentUser, kPro));
}

// The Users root lists the folders under /home plus /root, by name; a plain file in /home is not
// listed.
TEST_F(LinuxRegistryTest, UserProfilesAreHomeFoldersInNameOrder) {
  tree_.MakeFolder("/home/carol");
  tree_.MakeFolder("/home/alice");
  tree_.MakeFolder("/root");
  tree_.Write("/home/bob", "a file, not a home folder");
  tree_.Write("/root/.config/Google/GoogleEarthPlus.conf", "[General]\nInstallDir=/opt/ge\n");
  LinuxRegistry registry(tree_.Roots());

  const auto users = registry.OpenKey(RegistryRoot::Users, "");
  ASSERT_TRUE(users);
  EXPECT_EQ(users->SubkeyNames(), (std::vector<std::string>{"alice", "carol", "root"}));
  // A listed user without a conf file has no edition key, and a name that is not listed has none
  // either.
  EXPECT_FALSE(registry.OpenKey(RegistryRoot::Users, std::string("\\carol") + kPlus));
  const auto rootKey = registry.OpenKey(RegistryRoot::Users, std::string("\\root") + kPlus);
  ASSERT_TRUE(rootKey);
  EXPECT_EQ(rootKey->ReadString("InstallDir"), "/opt/ge");
  EXPECT_FALSE(registry.OpenKey(RegistryRoot::Users, std::string("\\nobody") + kPlus));
}

// MuiCache values are program files found at fixed older install places; a folder carrying the
// program's name does not count.
TEST_F(LinuxRegistryTest, MuiCacheListsTheOldInstallsThatExist) {
  LinuxRegistry registry(tree_.Roots());
  EXPECT_TRUE(registry.OpenKey(RegistryRoot::CurrentUser, kMuiCache)->ValueNames().empty());
  tree_.WriteProgram("/home/alice/google-earth/googleearth", "");
  tree_.WriteProgram("/usr/local/google-earth/googleearth", "");
  tree_.MakeFolder("/opt/google-earth/googleearth");  // a folder is no program
  EXPECT_EQ(registry.OpenKey(RegistryRoot::CurrentUser, kMuiCache)->ValueNames(),
            (std::vector<std::string>{"/home/alice/google-earth/googleearth",
                                      "/usr/local/google-earth/googleearth"}));
}

// The desktop entries of both editions, in the system applications folder.
class KmlAssociationTest : public LinuxRegistryTest {
 protected:
  // Both entries carry a field code after the program, which the command key must strip.
  void SetUp() override {
    Entry("/usr/share/applications/google-earth-pro.desktop",
          "/opt/google/earth/pro/google-earth-pro %f");
    Entry("/usr/share/applications/google-earth.desktop", "/opt/google/earth/free/google-earth %U");
  }
  // A minimal desktop entry; extra appends keys such as Hidden.
  void Entry(const std::string& path, const std::string& exec, const std::string& extra = "") {
    tree_.Write(path, "[Desktop Entry]\nType=Application\nName=GE\nExec=" + exec + "\n" + extra);
  }
  // The association is the default (empty-named) value of the .kml key, a desktop id; nullopt when
  // the key does not open.
  std::optional<std::string> Association() {
    const auto key = registry_.OpenKey(RegistryRoot::ClassesRoot, "\\.kml");
    return key ? key->ReadString("") : std::nullopt;
  }
  // tree_ lives in the base fixture and is built first, so Roots() is ready here.
  LinuxRegistry registry_{tree_.Roots()};
};

TEST_F(KmlAssociationTest, DefaultApplicationByTheXdgRules) {
  EXPECT_EQ(Association(), std::nullopt);

  tree_.Write("/usr/share/applications/mimeinfo.cache",
              std::string("[MIME Cache]\n") + kMime + "=missing.desktop;google-earth.desktop;\n");
  // The cache lists an id with no desktop file first; it is skipped and the next installed one is
  // taken.
  EXPECT_EQ(Association(), "google-earth.desktop");

  tree_.Write("/usr/share/applications/mimeapps.list",
              std::string("[Added Associations]\n") + kMime + "=google-earth-pro.desktop;\n");
  // The system mimeapps.list's added association goes before the cache.
  EXPECT_EQ(Association(), "google-earth-pro.desktop");

  // The user's removal hides the system's association; the cache's next one is taken.
  tree_.Write("/home/alice/.config/mimeapps.list",
              std::string("[Removed Associations]\n") + kMime + "=google-earth-pro.desktop;\n");
  EXPECT_EQ(Association(), "google-earth.desktop");

  // A default wins over everything, when it is installed.
  tree_.Write(
      "/home/alice/.local/share/applications/mimeapps.list",
      std::string("[Default Applications]\n") + kMime + "=gone.desktop;google-earth-pro.desktop\n");
  // The default's uninstalled first id is skipped; the installed one wins even though the user's
  // list removed it as an association.
  EXPECT_EQ(Association(), "google-earth-pro.desktop");

  const auto command = registry_.OpenKey(RegistryRoot::ClassesRoot,
                                         "\\google-earth-pro.desktop\\shell\\open\\command");
  ASSERT_TRUE(command);
  // The command is the entry's Exec line without its field code: "%f" is dropped.
  EXPECT_EQ(command->ReadString(""), "/opt/google/earth/pro/google-earth-pro");
  // An id without a desktop file has no command key, and an unlisted extension has no key.
  EXPECT_FALSE(
      registry_.OpenKey(RegistryRoot::ClassesRoot, "\\gone.desktop\\shell\\open\\command"));
  EXPECT_FALSE(registry_.OpenKey(RegistryRoot::ClassesRoot, "\\.kmz"));
}

TEST_F(KmlAssociationTest, DesktopSpecificListsComeFirstAndHiddenEntriesDoNotCount) {
  Halvo::Platform::HostRoots roots = tree_.Roots();
  // With the desktop set to "kde", kde-mimeapps.list is read before the plain mimeapps.list in the
  // same folder.
  roots.desktops = {"kde"};
  LinuxRegistry registry(roots);
  tree_.Write("/home/alice/.config/mimeapps.list",
              std::string("[Default Applications]\n") + kMime + "=google-earth.desktop\n");
  tree_.Write("/home/alice/.config/kde-mimeapps.list",
              std::string("[Default Applications]\n") + kMime + "=kde-earth.desktop\n");
  // A file in a subfolder gets the id "kde-earth.desktop": the subfolder joins the name with a
  // dash.
  Entry("/usr/share/applications/kde/earth.desktop", "/opt/kde/earth %f");
  auto association = [&] {
    return registry.OpenKey(RegistryRoot::ClassesRoot, "\\.kml")->ReadString("");
  };
  EXPECT_EQ(association(), "kde-earth.desktop");
  EXPECT_EQ(
      registry.OpenKey(RegistryRoot::ClassesRoot, "\\kde-earth.desktop\\shell\\open\\command")
          ->ReadString(""),
      "/opt/kde/earth");

  // A user's entry of the same id that is hidden uninstalls the application for that user.
  Entry("/home/alice/.local/share/applications/kde-earth.desktop", "x", "Hidden=true\n");
  // The user's hidden entry shadows the system one of the same id, so the plain list's default is
  // taken.
  EXPECT_EQ(association(), "google-earth.desktop");
}

}  // namespace
