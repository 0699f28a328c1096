// Helpers of the tessel_learn end-to-end tests: a corpus generated from a small grammar, a
// project made from it by the real tessel, and tessel_learn started with its standard error on a
// pipe or a pseudo-terminal so that a test can watch its progress and signal it.
#pragma once

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace learn_test {

// Sentences of an English-like grammar (the one of examples/make_sample_corpus.py), each ended by
// "#"; the same seed gives the same corpus.
inline std::string generateCorpus(int sentences, std::uint64_t seed) {
    static const std::map<std::string, std::vector<std::vector<std::string>>> grammar = {
        {"S", {{"NP", "VP"}, {"NP", "VP"}, {"NP", "VP", "CONJ", "NP", "VP"}}},
        {"NP", {{"DET", "N"}, {"DET", "N"}, {"DET", "ADJ", "N"}, {"PN"}, {"DET", "N", "PP"}}},
        {"VP", {{"VI"}, {"VT", "NP"}, {"VT", "NP"}, {"VI", "PP"}, {"VS", "that", "S"}}},
        {"PP", {{"P", "NP"}}},
        {"DET", {{"the"}, {"the"}, {"a"}, {"every"}, {"this"}}},
        {"ADJ", {{"big"}, {"small"}, {"old"}, {"happy"}, {"red"}, {"quiet"}}},
        {"N", {{"cat"}, {"dog"}, {"bird"}, {"girl"}, {"boy"}, {"house"}, {"garden"}, {"tree"}, {"ball"}, {"book"}}},
        {"PN", {{"alice"}, {"bob"}, {"carol"}}},
        {"VI", {{"sleeps"}, {"runs"}, {"sings"}, {"waits"}}},
        {"VT", {{"sees"}, {"likes"}, {"chases"}, {"finds"}, {"reads"}}},
        {"VS", {{"thinks"}, {"says"}, {"knows"}}},
        {"P", {{"in"}, {"near"}, {"under"}, {"with"}}},
        {"CONJ", {{"and"}, {"but"}}},
    };
    std::uint64_t state = seed;
    auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    std::string corpus;
    std::function<void(const std::string&, int)> expand = [&](const std::string& symbol, int depth) {
        auto found = grammar.find(symbol);
        if (found == grammar.end()) {
            corpus += symbol + " ";
            return;
        }
        std::vector<std::vector<std::string>> rules = found->second;
        if (depth > 3) {
            std::vector<std::vector<std::string>> shallow;
            for (const auto& r : rules)
                if (std::find(r.begin(), r.end(), "S") == r.end() && std::find(r.begin(), r.end(), "PP") == r.end())
                    shallow.push_back(r);
            if (!shallow.empty()) rules = shallow;
        }
        for (const std::string& part : rules[next() % rules.size()]) expand(part, depth + 1);
    };
    for (int s = 0; s < sentences; ++s) {
        expand("S", 0);
        corpus += "#\n";
    }
    return corpus;
}

// Writes the corpus into dir and makes the project NAME.idx and NAME.grp there with tessel.
inline void makeProject(const std::string& dir, const std::string& corpus, const std::string& name = "s") {
    testing_support::writeFile(dir + "/corpus.txt", corpus);
    testing_support::RunResult r = testing_support::runIn(dir, TESSEL_BIN, {"-f", "corpus.txt", "-o", name});
    if (r.status != 0) throw std::runtime_error("tessel failed: " + r.err);
}

// A running tessel_learn whose standard error the test reads.
class Learner {
public:
    // Runs in dir. With terminal, standard error is a pseudo-terminal; otherwise a pipe.
    // Standard output goes to a file of a directory of its own.
    Learner(const std::string& dir, const std::vector<std::string>& args, bool terminal = false) {
        const std::string outPath = outDir_.file("stdout");
        int pipeFds[2] = {-1, -1};
        if (terminal) {
            pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
        } else {
            if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
            pid_ = ::fork();
        }
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(out, 1);
            if (!terminal) {
                ::dup2(pipeFds[1], 2);
                ::close(pipeFds[0]);
                ::close(pipeFds[1]);
            }
            std::vector<char*> argv{const_cast<char*>(TESSEL_LEARN_BIN)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(TESSEL_LEARN_BIN, argv.data());
            ::_exit(127);
        }
        if (!terminal) {
            ::close(pipeFds[1]);
            fd_ = pipeFds[0];
        }
    }
    ~Learner() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }

    // Reads standard error until the text appears (true) or the program ends or time runs out.
    bool waitFor(const std::string& text, double seconds = 120) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (err_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return err_.find(text) != std::string::npos;
        }
        return true;
    }
    void signal(int number) { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }
    // Reads the rest of standard error and returns the exit status (128 + signal when killed).
    int finish() {
        while (readSome(-1)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }
    const std::string& err() const { return err_; }
    std::string out() const { return testing_support::readFile(outDir_.file("stdout")); }

private:
    // False at the end of the stream (or of the pseudo-terminal, EIO) or on a timeout.
    bool readSome(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) return true;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) return false;
        err_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    testing_support::TempDir outDir_;
    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = -1;
    std::string err_;
};

// Whether the line holds a timestamp as ctime writes it: "Www Mmm dd hh:mm:ss yyyy".
inline bool hasTimestamp(const std::string& line) {
    static const std::string shape = "AAA AAA #9 99:99:99 9999";  // A letter, 9 digit, # blank or digit
    auto fits = [](char want, char c) {
        switch (want) {
            case 'A': return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            case '9': return c >= '0' && c <= '9';
            case '#': return c == ' ' || (c >= '0' && c <= '9');
            default: return c == want;
        }
    };
    for (std::size_t at = 0; at + shape.size() <= line.size(); ++at) {
        std::size_t i = 0;
        while (i < shape.size() && fits(shape[i], line[at + i])) ++i;
        if (i == shape.size()) return true;
    }
    return false;
}

// The text with the lines that carry a ctime timestamp taken out.
inline std::string withoutTimestamps(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size() - 1;
        const std::string line = text.substr(start, end - start + 1);
        if (!hasTimestamp(line)) kept += line;
        start = end + 1;
    }
    return kept;
}

}  // namespace learn_test
