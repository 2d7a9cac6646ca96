// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace Halvo::Platform {

// Files the program opens by a name it does not control (the settings file, a log's preview
// image, the error log and the call trace) may be anything a user or another program put
// there: a named pipe, whose open waits until a writer or reader comes and holds the program
// with it; a link to /dev/zero, which never ends; a folder; a link loop. Every such file is
// opened here: only a regular file is opened at all, the open never waits, and a read stops at
// a bound the caller gives.

// Why a file could not be used.
struct FileFailure {
  int error = 0;    // errno of the step that failed; 0 for the cases below
  mode_t type = 0;  // S_IFMT of what the name is when it is no regular file
  bool tooLarge = false;

  bool Failed() const { return error != 0 || type != 0 || tooLarge; }
  // For the user, after the file's name: "is a named pipe, not a regular file",
  // "is larger than 4194304 bytes", or the system's reason.
  std::string Text() const;
};

// Opens a regular file with the given open flags (O_NONBLOCK, O_NOCTTY and O_CLOEXEC are
// added). Anything else under the name is refused before it is opened, and again after (the
// name may change in between). An invalid descriptor on failure, with the reason in *failure.
UniqueFd OpenRegularFile(const std::filesystem::path& file, int flags,
                         FileFailure* failure = nullptr, mode_t mode = 0666);

// The whole content of a regular file of at most maxBytes bytes. Nothing when the file is
// missing (failure->error is ENOENT), is no regular file, is larger, or cannot be read.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           FileFailure* failure = nullptr);

// Appends text to a regular file; with create, a missing file is created, otherwise its
// absence is the answer. False when nothing or not all of the text was written.
bool AppendToRegularFile(const std::filesystem::path& file, std::string_view text, bool create);

// Where a file that is replaced as a whole (written to a new file that is renamed over it)
// must go: symbolic links are followed, so that a linked file is replaced where it lies and
// the link stays; a name that exists must be a regular file. Nothing on failure.
std::optional<std::filesystem::path> ReplaceableTarget(const std::filesystem::path& file,
                                                       FileFailure* failure = nullptr);

}  // namespace Halvo::Platform
