// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Halvo::Cli::Command;
using Halvo::Cli::ParseCommandLine;

// Options may come before the command word, anywhere after it and between the logs: "--port COM33"
// ahead of "info" still sets the port.
TEST(CommandLineTest, CommandsWithTheirArgumentsAndOptionsAnywhere) {
  auto parsed = ParseCommandLine({"--port", "COM33", "info"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->command, Command::kInfo);
  EXPECT_EQ(parsed.invocation->port, "COM33");

  // Log arguments are gathered in the order given, whether they look like a log time or a file
  // name. Flags, "-q" and "--out=/tmp/k" are taken wherever they stand.
  parsed = ParseCommandLine({"export", "090516071204", "-q", "--out=/tmp/k", "b.dat", "--open"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->command, Command::kExport);
  EXPECT_EQ(parsed.invocation->logs, (std::vector<std::string>{"090516071204", "b.dat"}));
  EXPECT_EQ(parsed.invocation->outFolder, "/tmp/k");
  EXPECT_TRUE(parsed.invocation->quiet);
  EXPECT_TRUE(parsed.invocation->open);
  EXPECT_FALSE(parsed.invocation->all);
  // No --format on the line leaves the export format at KML.
  EXPECT_EQ(parsed.invocation->format, Halvo::Cli::ExportFormat::kKml);

  // The option value may be the next word ("--format gpx") or follow "=" ("--format=csv"). --all
  // may be given alone, with no logs.
  parsed = ParseCommandLine({"export", "--format", "gpx", "--all"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->format, Halvo::Cli::ExportFormat::kGpx);

  parsed = ParseCommandLine({"export", "--format=csv"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->format, Halvo::Cli::ExportFormat::kCsv);

  // For stats, --json between two logs does not break the list: both logs are kept in order.
  parsed = ParseCommandLine({"stats", "090516071204", "--json", "b.dat"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->command, Command::kStats);
  EXPECT_EQ(parsed.invocation->logs, (std::vector<std::string>{"090516071204", "b.dat"}));
  EXPECT_TRUE(parsed.invocation->json);
  // --json is off unless given.
  parsed = ParseCommandLine({"stats", "--all"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_TRUE(parsed.invocation->all);
  EXPECT_FALSE(parsed.invocation->json);

  // The route number is parsed to an int (12). The short "-p" sets the same port as "--port".
  parsed = ParseCommandLine({"routes", "show", "12", "-p", "/dev/ttyUSB0"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->command, Command::kRoutesShow);
  EXPECT_EQ(parsed.invocation->route, 12);
  EXPECT_EQ(parsed.invocation->port, "/dev/ttyUSB0");

  // After "--" a word that looks like an option is a file name.
  parsed = ParseCommandLine({"routes", "put", "--", "-odd.gpx"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->routeFile, "-odd.gpx");
}

// Any --help or -h turns the whole line into the help command, even after a command word. Between
// --help/-h and --version, the one that comes first on the line wins: "routes --help --version" is
// help, "--version -h" is version.
TEST(CommandLineTest, HelpAndVersionWinOverTheRestOfTheLine) {
  for (const std::vector<std::string>& line : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"download", "--help"}, {"routes", "--help", "--version"}}) {
    const auto parsed = ParseCommandLine(line);
    ASSERT_TRUE(parsed.invocation) << line.front();
    EXPECT_EQ(parsed.invocation->command, Command::kHelp) << line.back();
  }
  EXPECT_EQ(ParseCommandLine({"--version", "-h"}).invocation->command, Command::kVersion);
}

// Each bad line gives no invocation and exactly the one error string. Notable cases: "--port="
// with an empty value counts as missing. A flag given "=yes" is refused. The short "-p" is
// reported under its long name --port. Logs together with --all are refused. A route number of 0,
// one with a leading "+", one with trailing letters, or one too large for an int ("99999999999")
// all get the same message.
TEST(CommandLineTest, WhatIsNotUnderstoodIsSaidInOneLine) {
  const struct {
    std::vector<std::string> line;
    std::string error;
  } cases[] = {
      {{}, "no command given (try --help)"},
      {{"fetch"}, "unknown command \"fetch\" (try --help)"},
      {{"info", "--verbose"}, "unknown option --verbose"},
      {{"info", "extra"}, "unexpected argument \"extra\""},
      {{"info", "--port"}, "--port needs a value"},
      {{"info", "--port="}, "--port needs a value"},
      {{"download", "--quiet=yes"}, "--quiet takes no value"},
      {{"info", "--all"}, "--all applies to export and stats only"},
      {{"export", "--json"}, "--json applies to stats only"},
      {{"stats", "--out", "x"}, "--out applies to export only"},
      {{"stats", "--format", "csv"}, "--format applies to export only"},
      {{"stats", "-p", "COM3"}, "--port does not apply to stats"},
      {{"stats", "--all", "090516071204"}, "give either logs or --all to stats, not both"},
      {{"download", "--out", "x"}, "--out applies to export only"},
      {{"export", "--port", "COM3"}, "--port does not apply to export"},
      {{"ports", "-p", "COM3"}, "--port does not apply to ports"},
      {{"export", "--all", "090516071204"}, "give either logs or --all to export, not both"},
      {{"export", "--format=kmz"}, "--format is kml, gpx or csv, not \"kmz\""},
      {{"export", "--format"}, "--format needs a value"},
      {{"info", "--format", "gpx"}, "--format applies to export only"},
      {{"export", "--format", "gpx", "--open"}, "--open applies to the KML export only"},
      {{"routes"}, "routes needs list, show N, put FILE or delete N"},
      {{"routes", "rename"}, "unknown routes command \"rename\""},
      {{"routes", "show"}, "routes show needs a route number"},
      {{"routes", "put"}, "routes put needs a GPX file"},
      {{"routes", "list", "2"}, "unexpected argument \"2\""},
      {{"routes", "delete", "0"}, "\"0\" is not a route number (routes count from 1)"},
      {{"routes", "delete", "+2"}, "\"+2\" is not a route number (routes count from 1)"},
      {{"routes", "show", "2x"}, "\"2x\" is not a route number (routes count from 1)"},
      {{"routes", "show", "99999999999"},
       "\"99999999999\" is not a route number (routes count from 1)"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseCommandLine(c.line);
    EXPECT_FALSE(parsed.invocation) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

// The seconds after --wait are optional: a word that is no number is not taken as them. No
// seconds wait without limit, 0 seconds do not wait at all.
TEST(CommandLineTest, WaitTakesOptionalSeconds) {
  // The seconds are only taken from the next word when it is a number. In "--wait download" and
  // "--wait -q download" that word stays a command or option, and waitSeconds is 0 with wait true,
  // meaning no limit. An explicit 0 instead turns wait off, as if --wait were absent.
  const struct {
    std::vector<std::string> line;
    bool wait;
    int seconds;
  } cases[] = {
      {{"download", "--wait", "30"}, true, 30}, {{"--wait=5", "download"}, true, 5},
      {{"download", "--wait"}, true, 0},        {{"--wait", "download"}, true, 0},
      {{"--wait", "-q", "download"}, true, 0},  {{"download", "--wait", "0"}, false, 0},
      {{"download", "--wait=0"}, false, 0},     {{"download"}, false, 0},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseCommandLine(c.line);
    ASSERT_TRUE(parsed.invocation) << parsed.error;
    EXPECT_EQ(parsed.invocation->command, Command::kDownload);
    EXPECT_EQ(parsed.invocation->wait, c.wait) << c.line.back();
    EXPECT_EQ(parsed.invocation->waitSeconds, c.seconds) << c.line.back();
  }

  // --wait on another command is refused even with 0, so the check on the command does not depend
  // on 0 switching the wait off. A word such as "-1" right after --wait is taken as the seconds
  // and refused, not read as an option.
  const std::pair<std::vector<std::string>, std::string> errors[] = {
      {{"info", "--wait", "5"}, "--wait applies to download only"},
      {{"info", "--wait", "0"}, "--wait applies to download only"},
      {{"download", "--wait=soon"}, "--wait takes a number of seconds (0 or more), not \"soon\""},
      {{"download", "--wait", "-1"}, "--wait takes a number of seconds (0 or more), not \"-1\""},
      {{"download", "--wait=-30"}, "--wait takes a number of seconds (0 or more), not \"-30\""},
  };
  // Only the error text is compared here. An unexpected invocation would show up as a mismatched,
  // empty error.
  for (const auto& [line, error] : errors) {
    EXPECT_EQ(ParseCommandLine(line).error, error);
  }
}

}  // namespace
