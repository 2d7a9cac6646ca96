// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include <charconv>
#include <map>
#include <string_view>

namespace Halvo::Cli {
namespace {

// Builds the map of top-level commands once, on first call. The keys are string literals, so the
// string_view keys stay valid for the whole run. "routes" is not in this map because Words hands
// it to Routes, which reads a second word.
const std::map<std::string_view, Command>& Commands() {
  static const std::map<std::string_view, Command> commands{
      {"ports", Command::kPorts},   {"info", Command::kInfo},   {"download", Command::kDownload},
      {"export", Command::kExport}, {"stats", Command::kStats},
  };
  return commands;
}

// Holds the words after "routes". "list" takes no further word; the other three take one (see
// Routes).
const std::map<std::string_view, Command>& RouteCommands() {
  static const std::map<std::string_view, Command> commands{
      {"list", Command::kRoutesList},
      {"show", Command::kRoutesShow},
      {"put", Command::kRoutesPut},
      {"delete", Command::kRoutesDelete},
  };
  return commands;
}

// A whole number with an optional minus sign: "3", "-1", not "+3" or "03x".
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  // from_chars accepts a leading minus but not a plus or blanks. "03x" stops at 'x' and so fails
  // the end check. "" gives invalid_argument, and a value beyond int gives result_out_of_range, so
  // both become nullopt.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Positive whole numbers only: "3", not "+3", "03x" or "0".
std::optional<int> RouteNumber(std::string_view text) {
  const std::optional<int> value = WholeNumber(text);
  // "-1" parses as -1 but fails the >= 1 test, and "0" fails it too.
  return value && *value >= 1 ? value : std::nullopt;
}

// Parses one argument list, in three stages that run in order: sorting arguments into options and
// words, reading the command from the words, then refusing options the command does not take. Help
// and version skip the last two stages. It keeps a reference to the arguments, so it must not
// outlive them.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  ParsedCommandLine Parse() {
    // The loop stops at the first error. next_ is advanced here and also by Value and Wait when an
    // option takes the following argument as its value.
    for (next_ = 0; next_ < arguments_.size() && error_.empty();) {
      const std::string& argument = arguments_[next_++];
      // "-" and "" count as words, so "routes put -" names standard input. After "--", even "-x"
      // is a word.
      if (optionsEnded_ || argument == "-" || argument.empty() || argument[0] != '-') {
        words_.push_back(argument);
      } else if (argument == "--") {
        optionsEnded_ = true;
      } else {
        Option(argument);
      }
    }
    // With help or version, the words are not checked, so "--help frob" gives kHelp with no error.
    if (error_.empty() && !helpOrVersion_) {
      Words();
    }
    if (error_.empty() && !helpOrVersion_) {
      CheckOptionsApply();
    }
    if (!error_.empty()) {
      return {std::nullopt, error_};
    }
    return {invocation_, {}};
  }

 private:
  // Splits "--port=COM3" into "--port" and "COM3". "--port=" leaves an empty inline value, which
  // Value then refuses.
  void Option(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    std::optional<std::string> inlineValue;
    if (equals != std::string::npos) {
      inlineValue = argument.substr(equals + 1);
    }
    if (name == "-p" || name == "--port") {
      invocation_.port = Value(name, inlineValue);
      // Kept apart from the value so that CheckOptionsApply can refuse --port for export, stats
      // and ports.
      portGiven_ = true;
    } else if (name == "--wait") {
      Wait(inlineValue);
    } else if (name == "-o" || name == "--out") {
      invocation_.outFolder = Value(name, inlineValue);
      // Stores the name as typed, so the later error says "-o" or "--out" to match the user's
      // spelling.
      exportOption_ = name;
    } else if (name == "--format") {
      Format(Value(name, inlineValue));
      exportOption_ = name;
    } else if (!Flag(name)) {
      error_ = "unknown option " + name;
    } else if (inlineValue) {
      error_ = name + " takes no value";
    }
  }

  // The options without a value; false when the name is none of them. Help and version win
  // over everything else on the line, the first of them over the second.
  bool Flag(const std::string& name) {
    if (name == "-h" || name == "--help" || name == "--version") {
      // "--version --help" gives kVersion, because only the first of the two sets the command.
      if (!helpOrVersion_) {
        invocation_.command = name == "--version" ? Command::kVersion : Command::kHelp;
      }
      helpOrVersion_ = true;
      return true;
    }
    bool* flag = name == "-q" || name == "--quiet" ? &invocation_.quiet
                 : name == "--all"                 ? &invocation_.all
                 : name == "--open"                ? &invocation_.open
                 : name == "--json"                ? &invocation_.json
                                                   : nullptr;
    if (flag == nullptr) {
      return false;
    }
    *flag = true;
    // --open is checked as an export option and --json as a stats option; --all is checked through
    // invocation_.all instead.
    if (name == "--open") {
      exportOption_ = name;
    } else if (name == "--json") {
      statsOption_ = name;
    }
    return true;
  }

  // The seconds are optional: a whole number after --wait is its value, any other word is not.
  // 0 seconds is no wait at all; a negative number is a mistake, said with the option's name.
  void Wait(const std::optional<std::string>& inlineValue) {
    waitGiven_ = true;
    std::optional<int> seconds;
    const std::string* text = inlineValue ? &*inlineValue : nullptr;
    // Takes the next argument only when it is a whole number. "download --wait 30" takes 30, while
    // "--wait download" leaves "download" as the command. "--wait -5" takes -5 and then fails
    // below.
    if (!inlineValue && next_ < arguments_.size() && !optionsEnded_ &&
        WholeNumber(arguments_[next_])) {
      text = &arguments_[next_++];
    }
    if (text != nullptr) {
      seconds = WholeNumber(*text);
      if (!seconds || *seconds < 0) {
        error_ = "--wait takes a number of seconds (0 or more), not \"" + *text + "\"";
        return;
      }
    }
    // With no number, wait is true with 0 seconds, meaning no limit. "--wait=0" gives wait false.
    // "--wait 30" gives wait true and 30 seconds.
    invocation_.wait = !seconds || *seconds > 0;
    invocation_.waitSeconds = seconds.value_or(0);
  }

  void Format(const std::string& value) {
    if (value == "kml") {
      invocation_.format = ExportFormat::kKml;
    } else if (value == "gpx") {
      invocation_.format = ExportFormat::kGpx;
    } else if (value == "csv") {
      invocation_.format = ExportFormat::kCsv;
    } else if (!value.empty()) {
      error_ = "--format is kml, gpx or csv, not \"" + value + "\"";
    }
  }

  // Without an inline value, this takes the next argument whatever it is, so "--out --quiet" uses
  // "--quiet" as the folder. At the end of the line there is nothing to take, and the empty value
  // is an error.
  std::string Value(const std::string& name, const std::optional<std::string>& inlineValue) {
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (next_ < arguments_.size()) {
      value = arguments_[next_++];
    }
    if (value.empty()) {
      error_ = name + " needs a value";
    }
    return value;
  }

  void Words() {
    if (words_.empty()) {
      error_ = "no command given (try --help)";
      return;
    }
    // Words are kept in the order seen, so options may stand anywhere around the command and its
    // arguments.
    const std::string& word = words_.front();
    if (word == "routes") {
      Routes();
    } else if (const auto command = Commands().find(word); command != Commands().end()) {
      invocation_.command = command->second;
      Arguments();
    } else {
      error_ = "unknown command \"" + word + "\" (try --help)";
    }
  }

  void Arguments() {
    const std::vector<std::string> rest(words_.begin() + 1, words_.end());
    // Only export and stats take further words, which are the log names; every other command
    // refuses the first extra word.
    if (invocation_.command == Command::kExport || invocation_.command == Command::kStats) {
      invocation_.logs = rest;
    } else if (!rest.empty()) {
      error_ = "unexpected argument \"" + rest.front() + "\"";
    }
  }

  void Routes() {
    // words_[1] is read only when it exists; otherwise end() leads to the "needs list, show N…"
    // message.
    const auto command =
        words_.size() > 1 ? RouteCommands().find(words_[1]) : RouteCommands().end();
    if (command == RouteCommands().end()) {
      error_ = words_.size() > 1 ? "unknown routes command \"" + words_[1] + "\""
                                 : "routes needs list, show N, put FILE or delete N";
      return;
    }
    invocation_.command = command->second;
    // "routes list" is two words; "routes show 3", "routes put FILE" and "routes delete 3" are
    // three.
    const std::size_t wanted = command->second == Command::kRoutesList ? 2 : 3;
    if (words_.size() != wanted) {
      // "routes show" (size 2 < 3) gives "routes show needs a route number". "routes list 4" gives
      // "unexpected argument \"4\"", taken from words_[2].
      error_ = words_.size() < wanted
                   ? "routes " + words_[1] + " needs " +
                         (command->second == Command::kRoutesPut ? "a GPX file" : "a route number")
                   : "unexpected argument \"" + words_[wanted] + "\"";
      return;
    }
    RouteArgument(command->second);
  }

  // Routes calls this only when the word count is exact, so words_[2] exists here for show, put
  // and delete.
  void RouteArgument(Command command) {
    if (command == Command::kRoutesPut) {
      invocation_.routeFile = words_[2];
    } else if (command != Command::kRoutesList) {
      const auto number = RouteNumber(words_[2]);
      if (!number) {
        error_ = "\"" + words_[2] + "\" is not a route number (routes count from 1)";
        return;
      }
      invocation_.route = *number;
    }
  }

  // The first rule that matches sets the one error. fromLibrary marks the commands that work on
  // stored logs rather than on the unit.
  void CheckOptionsApply() {
    const Command command = invocation_.command;
    const bool fromLibrary = command == Command::kExport || command == Command::kStats;
    if (!exportOption_.empty() && command != Command::kExport) {
      error_ = exportOption_ + " applies to export only";
    } else if (!statsOption_.empty() && command != Command::kStats) {
      error_ = statsOption_ + " applies to stats only";
    } else if (invocation_.all && !fromLibrary) {
      error_ = "--all applies to export and stats only";
    } else if (portGiven_ && (fromLibrary || command == Command::kPorts)) {
      error_ = "--port does not apply to " + std::string(command == Command::kExport  ? "export"
                                                         : command == Command::kStats ? "stats"
                                                                                      : "ports");
    } else if (waitGiven_ && command != Command::kDownload) {
      error_ = "--wait applies to download only";
    } else if (fromLibrary && invocation_.all && !invocation_.logs.empty()) {
      error_ = "give either logs or --all to " +
               std::string(command == Command::kExport ? "export" : "stats") + ", not both";
    } else if (invocation_.open && invocation_.format != ExportFormat::kKml) {
      error_ = "--open applies to the KML export only";
    }
  }

  const std::vector<std::string>& arguments_;
  // Index of the next argument to read, shared by the loop, Value and Wait.
  std::size_t next_ = 0;
  bool optionsEnded_ = false;
  bool helpOrVersion_ = false;
  bool portGiven_ = false;
  bool waitGiven_ = false;
  std::string exportOption_;  // the last export-only option seen
  std::string statsOption_;   // the last stats-only option seen
  // The non-option arguments, in order: the command first, then its arguments.
  std::vector<std::string> words_;
  Invocation invocation_;
  // The first error found; once it is non-empty, every later stage is skipped.
  std::string error_;
};

}  // namespace

// Uses a new Parser for each call, since its state only serves one parse.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  return Parser(arguments).Parse();
}

}  // namespace Halvo::Cli
