#include "OutputDir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace learn {

namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

std::string absoluteDirectory(const std::string& name) {
    fs::path p = fs::absolute(fs::path(name)).lexically_normal();
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool replaceableOutput(const std::string& dir) {
    std::error_code error;
    if (fs::is_empty(dir, error) && !error) return true;
    std::ifstream in(dir + "/" + SUMMARY_FILE);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str().find("\"program\": \"tessel_learn\"") != std::string::npos;
}

StagingDir::StagingDir(const std::string& output) : output_(absoluteDirectory(output)) {
    if (output_ == "/") throw RunError("--output " + output + ": the root directory cannot be an output directory");
    const std::string parent = fs::path(output_).parent_path().string();
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0)
        throw RunError("--output " + output + ": cannot create the output directory: " + parent + ": " +
                       reason(errno));
    if (!S_ISDIR(st.st_mode))
        throw RunError("--output " + output + ": cannot create the output directory: " + parent +
                       " is not a directory");
    if (::lstat(output_.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw RunError("--output " + output + ": " + output_ + " exists and is not a directory");
        if (!replaceableOutput(output_))
            throw RunError("--output " + output + ": " + output_ +
                           " exists and is not an output of tessel_learn (no summary.json of it); choose another "
                           "name or remove it");
    }
    std::string pattern = parent + (parent == "/" ? "" : "/") + "." + fs::path(output_).filename().string() +
                          ".tessel_learn-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw RunError("--output " + output + ": cannot create the output directory in " + parent + ": " +
                       reason(errno));
    path_ = pattern;
    // mkdtemp makes the directory private; the output gets the modes a new directory would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path_.c_str(), 0777 & ~mask);
}

StagingDir::~StagingDir() {
    if (committed_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void StagingDir::commit() {
    if (::rename(path_.c_str(), output_.c_str()) == 0) {
        committed_ = true;
        return;
    }
    if (errno != ENOTEMPTY && errno != EEXIST)
        throw RunError("cannot put " + path_ + " in place as " + output_ + ": " + reason(errno));
    // An earlier output is in the way: swap the two, then remove the old one (now at the
    // temporary name).
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, output_.c_str(), RENAME_EXCHANGE) != 0) {
        // Without an atomic exchange: move the old output aside first.
        std::string aside = path_ + ".old";
        if (::rename(output_.c_str(), aside.c_str()) != 0)
            throw RunError("cannot move the earlier output " + output_ + " aside: " + reason(errno));
        if (::rename(path_.c_str(), output_.c_str()) != 0) {
            const int error = errno;
            ::rename(aside.c_str(), output_.c_str());
            throw RunError("cannot put " + path_ + " in place as " + output_ + ": " + reason(error));
        }
        committed_ = true;
        std::error_code ignored;
        fs::remove_all(aside, ignored);
        return;
    }
    committed_ = true;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace learn
