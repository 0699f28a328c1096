/*
 * Implements the test helpers: a private directory made by mkdtemp and removed with everything
 * below it, and whole-file binary reads and writes that throw on failure. runIn forks a child that
 * enters the directory, points its standard streams at /dev/null and two capture files, and runs
 * the program. The parent waits, turns the wait status into one number, then reads back and
 * deletes the capture files.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tessel-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer with a unique name and
    // creates the directory, so path_ is set only after it succeeds.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner permissions are added back to the top directory first, so removal can go ahead after a
    // test has restricted them; the error codes keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const { writeFile(file(name), content); }
std::string TempDir::read(const std::string& name) const { return readFile(file(name)); }
bool TempDir::exists(const std::string& name) const { return fs::exists(file(name)); }

std::vector<std::string> TempDir::list() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    // Sorted so tests can compare the list whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    // Checked after writing, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

RunResult runIn(const std::string& dir, const std::string& program, const std::vector<std::string>& args) {
    const std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // _exit rather than exit keeps the forked child from running the parent's exit handlers;
        // 127 marks a child that never reached the program.
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        // argv[0] is the program path and the array ends with a null pointer, as execv requires.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult result;
    // A normal exit gives its code; death by a signal gives 128 plus the signal number, so signal
    // 9 becomes 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

}  // namespace testing_support
