// Test helpers: a temporary working directory, file reading and writing, running a program.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> list() const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program with the arguments in the directory, with no standard input.
RunResult runIn(const std::string& dir, const std::string& program, const std::vector<std::string>& args);

}  // namespace testing_support
