/*
 * Finds and guards the staging directory an output is built in. The StagingDir constructor checks
 * the parent and any existing output, then lists the staging directories that earlier runs to the
 * same output left. It takes a flock on each to tell a live run from a killed one. It then either
 * takes over the one killed directory with a checkpoint (--resume) or makes a fresh one with
 * mkdtemp and locks it. The lock is held until the destructor, which removes the directory unless
 * it was committed, kept or resumed; commit renames it over the output.
 */
#include "OutputDir.h"

#include "Checkpoint.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace learn {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Opens and locks a directory; -1 when another process holds it (or it cannot be opened). A
// run killed a moment ago may still be going (the learners of several die with their parent),
// so a held lock is tried again for a little while.
int lockDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    // flock is retried 40 times, 50 ms apart (about 2 s), only while it reports EWOULDBLOCK; any
    // other error gives up at once.
    for (int attempt = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++attempt) {
        if (errno != EWOULDBLOCK || attempt == 40) {
            ::close(fd);
            return -1;
        }
        ::usleep(50000);
    }
    return fd;
}

bool isFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The staging directories beside the output that runs to it made, oldest first.
std::vector<std::string> leftovers(const std::string& parent, const std::string& name) {
    const std::string prefix = "." + name + ".tessel_learn-";
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        // The name must be the prefix plus exactly six characters, the suffix mkdtemp fills in:
        // output "out" matches ".out.tessel_learn-a1B2c3".
        if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code ignored;
        // is_directory follows symlinks, so a symlink to a directory is excluded separately.
        if (!it->is_directory(ignored) || it->is_symlink(ignored)) continue;
        found.emplace_back(fs::last_write_time(it->path(), ignored), it->path().string());
    }
    // The pairs sort by modification time, then by path when two times are equal.
    std::sort(found.begin(), found.end());
    std::vector<std::string> dirs;
    for (auto& f : found) dirs.push_back(std::move(f.second));
    return dirs;
}

}  // namespace

std::string leftoverText(const std::string& dir) {
    std::string switches;
    DriverState state;
    // A single checkpoint wins over the learners file when a directory has both.
    if (peekCheckpoint(dir + "/" + CHECKPOINT_FILE, switches, state)) return "a checkpoint (" + placeText(state) + ")";
    if (isFile(dir + "/" + LEARNERS_RUN_FILE)) return "the checkpoints of several learners";
    return "no checkpoint";
}

std::string absoluteDirectory(const std::string& name) {
    fs::path p = fs::absolute(fs::path(name)).lexically_normal();
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool replaceableOutput(const std::string& dir) {
    std::error_code error;
    // A missing directory makes is_empty report an error, so the summary check decides.
    if (fs::is_empty(dir, error) && !error) return true;
    std::ifstream in(dir + "/" + SUMMARY_FILE);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    // A plain text search, not a JSON parse, so it matches only a summary written with exactly
    // this spacing.
    return text.str().find("\"program\": \"tessel_learn\"") != std::string::npos;
}

StagingDir::StagingDir(const std::string& output, bool resume) : output_(absoluteDirectory(output)) {
    if (output_ == "/") throw RunError("--output " + output + ": the root directory cannot be an output directory");
    const std::string parent = fs::path(output_).parent_path().string();
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0)
        throw RunError("--output " + output + ": cannot create the output directory: " + parent + ": " +
                       reason(errno));
    if (!S_ISDIR(st.st_mode))
        throw RunError("--output " + output + ": cannot create the output directory: " + parent +
                       " is not a directory");
    // lstat does not follow a symlink, so a symlink at the output name is treated as not a
    // directory.
    if (::lstat(output_.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw RunError("--output " + output + ": " + output_ + " exists and is not a directory");
        if (!replaceableOutput(output_))
            throw RunError("--output " + output + ": " + output_ +
                           " exists and is not an output of tessel_learn (no summary.json of it); choose another "
                           "name or remove it");
    }
    // What earlier runs to this output left beside it.
    const std::string name = fs::path(output_).filename().string();
    try {
        for (const std::string& dir : leftovers(parent, name)) {
            const int fd = lockDirectory(dir);
            if (fd < 0) {
                std::error_code gone;
                // A directory that vanished while locked was renamed into place by its own run, so
                // it is no obstacle.
                if (!fs::exists(dir, gone)) continue;  // its run put it in place meanwhile
                throw RunError("--output " + output + ": another tessel_learn is writing it (its work is in " + dir +
                               "); wait for it to end, or choose another --output");
            }
            // A run that held the lock until it put its directory in place leaves nothing here.
            struct stat held, named;
            // The locked directory must still be the one at that name; a different inode means it
            // was renamed away after the listing, and the name is skipped.
            if (::fstat(fd, &held) != 0 || ::stat(dir.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
                held.st_dev != named.st_dev) {
                ::close(fd);
                continue;
            }
            const bool resumable =
                isFile(dir + "/" + CHECKPOINT_FILE) || isFile(dir + "/" + LEARNERS_RUN_FILE);
            // Under --resume the first directory with a checkpoint is taken over with its lock
            // still held; a second is an error, because it is unclear which run to continue.
            if (resume && resumable) {
                if (lock_ >= 0) {
                    ::close(fd);
                    throw RunError("--resume: more than one interrupted run of --output " + output + " left a checkpoint (" +
                                   path_ + " and " + dir + "); remove the one not to go on with");
                }
                path_ = dir;
                lock_ = fd;
                continue;
            }
            ::close(fd);
            // Without --resume any leftover is an error, checkpoint or not; with --resume a
            // leftover without a checkpoint is passed over.
            if (!resume)
                throw RunError("--output " + output + ": a run to it was killed and left " + dir + " with " +
                               leftoverText(dir) +
                               (resumable ? "; run the same command with --resume to go on from there, or remove that "
                                            "directory to start afresh"
                                          : "; remove that directory (look into it first if it may hold something) and "
                                            "run again"));
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so a taken-over lock is closed
        // here.
        if (lock_ >= 0) ::close(lock_);
        throw;
    }
    if (resume) {
        if (lock_ < 0)
            throw RunError("--resume: no interrupted run of --output " + output + " to go on with (no directory ." +
                           name + ".tessel_learn-XXXXXX with a checkpoint in " + parent + ")");
        // Setting resumed_ stops the destructor from deleting the taken-over directory.
        resumed_ = true;
        return;
    }

    // Skipping the slash after a root parent avoids "//".
    std::string pattern = parent + (parent == "/" ? "" : "/") + "." + name + ".tessel_learn-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw RunError("--output " + output + ": cannot create the output directory in " + parent + ": " +
                       reason(errno));
    path_ = pattern;
    // The lock marks this directory as belonging to a live run for any run started to the same
    // output meanwhile.
    lock_ = lockDirectory(path_);
    // mkdtemp makes the directory private; the output gets the modes a new directory would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path_.c_str(), 0777 & ~mask);
}

StagingDir::~StagingDir() {
    if (lock_ >= 0) ::close(lock_);
    // The lock is released before any removal.
    if (committed_ || kept_ || resumed_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void StagingDir::commit() {
    // rename also succeeds over an empty existing directory, so only a non-empty earlier output
    // reaches the code below.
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
            // errno is saved before the restoring rename can overwrite it.
            const int error = errno;
            ::rename(aside.c_str(), output_.c_str());
            throw RunError("cannot put " + path_ + " in place as " + output_ + ": " + reason(error));
        }
        // The run counts as committed before the old output is removed; failures of that removal
        // are ignored.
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
