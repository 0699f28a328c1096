// Where output meant for a file goes before it replaces that file: a new temporary file beside
// the target, renamed over it once complete, so that a failed run leaves the old file (or none).
// Devices and pipes cannot be replaced by renaming and are written in place.
#pragma once

#include <string>

namespace tessel {

// Opens for writing the file that output for target goes to. Sets temp to the temporary file's
// name, or to "" when the target itself was opened. -1 with errno set on failure; a target that
// is a directory gives EISDIR.
int openReplacement(const std::string& target, std::string& temp);

// Renames the temporary file over the target. False with errno set on failure.
bool replaceTarget(const std::string& temp, const std::string& target);

// True when both paths name the same existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace tessel
