#pragma once

#include <filesystem>
#include <string_view>

// Appends text to a log file, but only to a regular file and without ever waiting to open
// it: a FIFO (which holds a writer until a reader comes), a folder or a device under that
// name is left alone. With create, a file that does not exist is created; otherwise its
// absence is the answer. False when nothing or not all of the text was written.
bool AppendToRegularFile(const std::filesystem::path& file, std::string_view text, bool create);
