// A text report written through a std::ofstream (the form report writers take), into a
// temporary file beside its target that commit() renames into place.
#pragma once

#include <fstream>
#include <string>

namespace tessel {

class ReportFile {
public:
    explicit ReportFile(std::string target) : target_(std::move(target)) {}
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // False (errno set) when the report cannot be created. mode adds to out | trunc (binary).
    bool open(std::ios::openmode mode = std::ios::openmode{});
    // Closes the stream and puts the report in place; false when writing or renaming failed.
    bool commit();

    const std::string& target() const { return target_; }

    std::ofstream out;

private:
    std::string target_;
    std::string temp_;
};

}  // namespace tessel
