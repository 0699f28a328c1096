// The output directory: checked before anything is written, built under a temporary name beside
// its final one, and renamed into place only when complete.
#pragma once

#include <stdexcept>
#include <string>

namespace learn {

// A failure that ends the run with status 1; the message names the file, line or switch.
class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& message) : std::runtime_error(message) {}
};

// The name of the file that marks a directory as an output of tessel_learn.
inline constexpr const char* SUMMARY_FILE = "summary.json";

// The absolute, normalised form of a directory name (no trailing slash).
std::string absoluteDirectory(const std::string& name);

// Whether a directory may be replaced by a new output: it is empty, or its summary.json says it
// was written by tessel_learn.
bool replaceableOutput(const std::string& dir);

class StagingDir {
public:
    // Checks that the output can be made (its parent is a directory, and an existing output is a
    // directory that may be replaced) and creates the temporary directory beside it. Throws
    // RunError.
    explicit StagingDir(const std::string& output);
    // Removes the temporary directory unless it was committed.
    ~StagingDir();
    StagingDir(const StagingDir&) = delete;
    StagingDir& operator=(const StagingDir&) = delete;

    const std::string& path() const { return path_; }
    const std::string& output() const { return output_; }

    // Puts the directory in place of the output; an earlier output is removed only then. Throws
    // RunError.
    void commit();

private:
    std::string output_;
    std::string path_;
    bool committed_ = false;
};

}  // namespace learn
