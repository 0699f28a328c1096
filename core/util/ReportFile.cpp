/*
 * Uses openReplacement only to pick and create the file, then reopens that path as the ofstream.
 * The destructor removes an uncommitted temporary, so an abandoned report leaves the target as it
 * was.
 */
#include "util/ReportFile.h"

#include "util/ReplacementFile.h"

#include <cstdio>
#include <unistd.h>

namespace tessel {

ReportFile::~ReportFile() {
    if (!temp_.empty()) std::remove(temp_.c_str());
}

bool ReportFile::open(std::ios::openmode mode) {
    const int fd = openReplacement(target_, temp_);
    if (fd < 0) return false;
    ::close(fd);
    out.open(temp_.empty() ? target_ : temp_, std::ios::out | std::ios::trunc | mode);
    return out.is_open();
}

bool ReportFile::commit() {
    out.close();
    if (out.fail()) return false;
    if (temp_.empty()) return true;
    if (!replaceTarget(temp_, target_)) return false;
    temp_.clear();
    return true;
}

}  // namespace tessel
