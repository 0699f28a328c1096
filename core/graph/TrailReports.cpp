// Trails rendered as text: the paths report of all trails, and listings of one trail.
#include "graph/RepDataStruct.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The report is written beside its target and renamed into place when complete, so that a
// failed run never leaves half a report. Devices and pipes are written in place.
class ReportFile {
public:
    explicit ReportFile(std::string target) : target_(std::move(target)) {}
    ~ReportFile() {
        if (!temp_.empty()) std::remove(temp_.c_str());
    }

    bool open() {
        struct stat st;
        if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) return false;
            out.open(target_, std::ios::out | std::ios::trunc);
            return out.is_open();
        }
        std::string pattern = target_ + ".tmp.XXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) return false;
        ::close(fd);
        temp_ = pattern;
        out.open(temp_, std::ios::out | std::ios::trunc);
        return out.is_open();
    }

    bool commit() {
        out.close();
        if (out.fail()) return false;
        if (temp_.empty()) return true;
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp_.c_str(), 0666 & ~mask);
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
        temp_.clear();
        return true;
    }

    std::ofstream out;

private:
    std::string target_;
    std::string temp_;
};

}  // namespace

void RepDataStruct::printTrails(long count, bool numeric) {
    const std::string file = path + projectName + ".paths.txt";
    ReportFile report(file);
    if (!report.open()) {
        std::cout << "error: paths file does not open" << std::endl;
        return;
    }
    VertexCounts counts;
    for (long t = 1; t <= count; ++t) {
        OutEdgeIter e;
        if (eid2edgeIter(t * 1000, e)) printTrailVertices(e, counts, report.out, numeric);
    }
    if (!report.commit()) std::cerr << "Error: cannot write the paths file " << file << std::endl;
}

void RepDataStruct::printTrailVertices(const OutEdgeIter& start, VertexCounts& counts, std::ofstream& out,
                                       bool numeric) const {
    OutEdgeIter e = start;
    do {
        const int v = getEdgeSourceVertexId(e);
        if (numeric || id2word(v).empty()) out << v << "\t";
        auto counted = counts.find(v);
        if (counted == counts.end()) counts.emplace(v, 1);
        else ++counted->second;
    } while (!trailMoveForwards(e));
    out << "\n";
}

void RepDataStruct::printTrail(const OutEdgeIter& start, std::ofstream& out) const {
    OutEdgeIter e = start;
    while (!trailMoveBackwards(e)) {}
    do {
        const int source = getEdgeSourceVertexId(e);
        const int target = getEdgeTargetVertexId(e);
        const long id = getEdgeId(e);
        const std::string sourceWord = id2word(source);
        out << " " << source << ": " << sourceWord << " -<" << id << ">--> "
            << "(" << source << "," << target << ")"
            << " => [" << sourceWord << "," << id2word(target) << "]"
            << " : " << id << "\n";
    } while (!trailMoveForwards(e));
    out << "\n";
}

void RepDataStruct::printTrail(const OutEdgeIter& start) const {
    OutEdgeIter e = start;
    while (!trailMoveBackwards(e)) {}
    do {
        const int v = getEdgeSourceVertexId(e);
        const std::string word = id2word(v);
        if (!word.empty()) std::cout << word << " ";
        else std::cout << "(" << v << ") ";
    } while (!trailMoveForwards(e));
    std::cout << std::endl;
}
