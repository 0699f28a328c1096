// A short fingerprint of a file's bytes, to tell whether two runs learned from the same input
// (on the same machine or another one), without keeping the files themselves.
#pragma once

#include <string>

namespace tessel {

// FNV-1a (64 bits) of the file's bytes, as 16 lowercase hex digits. Not a cryptographic hash: it
// guards against mixing up inputs, not against forgery. Throws FatalError naming the file when it
// cannot be read.
std::string fileDigest(const std::string& path);

}  // namespace tessel
