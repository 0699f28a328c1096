// A buffered output file that is written beside its target and renamed into place on commit,
// so that a failed run leaves the previous file (or none), never half of a new one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class OutputFile {
public:
    // bufferSize: how much is gathered before each write (at least 64 KiB, the most reserve() gives).
    explicit OutputFile(std::string target, std::size_t bufferSize = std::size_t{1} << 20);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file beside the target. False (errno set) when the target cannot be
    // written: a missing directory, no permission, or a target that is a directory.
    bool open();

    void write(std::string_view text) {
        if (text.size() > buffer_.size() - used_) spill(text);
        else {
            text.copy(buffer_.data() + used_, text.size());
            used_ += text.size();
        }
    }
    void put(char c) {
        if (used_ == buffer_.size()) flush();
        buffer_[used_++] = c;
    }
    void writeInt(long long value);

    // Room for at least n bytes (n up to 64 KiB) at the write position, for writers that format
    // in place; advance() then commits what was written there.
    char* reserve(std::size_t n) {
        if (buffer_.size() - used_ < n) flush();
        return buffer_.data() + used_;
    }
    void advance(std::size_t n) { used_ += n; }

    // Flushes, closes and renames the file into place. Throws FatalError on any failure.
    void commit();

    const std::string& target() const { return target_; }

private:
    void flush();
    void spill(std::string_view text);
    void fail(const char* what);

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::size_t bufferSize_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    unsigned long long written_ = 0;    // bytes handed to the file so far
    unsigned long long allocated_ = 0;  // bytes reserved on disk ahead of the writes
    bool preallocate_ = false;
};

}  // namespace tessel
