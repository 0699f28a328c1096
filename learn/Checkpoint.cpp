/*
 * Writes and reads the checkpoint file of a learning run. A file holds the magic text, the
 * header's length as 8 bytes in the machine's byte order, the header (switches and the place in
 * learning), the body (origin, driver state, then the project's own state) and an 8-byte checksum
 * of header and body. writeCheckpoint builds header and body in memory, writes them to a part
 * file, syncs it and renames it over CHECKPOINT_FILE. readCheckpoint checks the magic, the lengths
 * and the checksum before decoding, and leaves the project's state in Checkpoint::bytes from
 * engineOffset on; peekCheckpoint decodes the header alone. Each get function must read its fields
 * in exactly the order its put function writes them.
 */
#include "Checkpoint.h"

#include "OutputDir.h"

#include "patterns/PatternAcquisition.h"
#include "util/FatalError.h"
#include "util/StateStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace learn {

namespace {

// The first bytes of a checkpoint; the number changes whenever its layout does.
const std::string kMagic = "tessel_learn checkpoint 3\n";
// The file is written under this name and renamed to CHECKPOINT_FILE only once it is whole and
// synced, so a kill during a write leaves the last checkpoint in place.
const char* const kPartFile = "checkpoint.dat.part";

std::string reason(int error) { return std::strerror(error); }

// The number of search paths goes into the header so that readCheckpoint can check it against the
// body and peekCheckpoint can report it without reading the body.
void putHeader(tessel::StateWriter& out, const std::string& switches, const DriverState& s) {
    out.putString(switches);
    out.put(s.epoch);
    out.put(s.done);
    out.put(s.midEpoch);
    out.put(s.finished);
    out.put(s.fresh);
    out.put(static_cast<long>(s.selected.size()));
}

void getHeader(tessel::StateReader& in, std::string& switches, DriverState& s, long& paths) {
    switches = in.getString();
    s.epoch = in.get<long>();
    s.done = in.get<long>();
    s.midEpoch = in.get<bool>();
    s.finished = in.get<bool>();
    s.fresh = in.get<bool>();
    paths = in.get<long>();
}

// The body's driver part; getDriver reads the same fields in the same order, so both must change
// together.
void putDriver(tessel::StateWriter& out, const std::string& origin, const DriverState& s) {
    out.putString(origin);
    out.putVector(s.selected);
    out.putVector(s.order);
    out.put(s.random);
    out.put(s.partial);
    out.put(s.before);
    const RunRecord& r = s.record;
    out.put(r.trailsInGraph);
    out.put(r.searchPaths);
    out.put(r.initialPatterns);
    out.put(r.initialClasses);
    out.put(r.initialSizeBits);
    out.putVector(r.epochs);
    out.putString(r.exitReason);
    out.put(r.unitClasses);
    // The places resumed from are strings, so they go as a count followed by each string.
    out.putCount(r.resumedFrom.size());
    for (const std::string& place : r.resumedFrom) out.putString(place);
    out.putVector(s.loadedIds);
    out.put(s.seconds);
    out.put(s.logBytes);
    out.put(s.trailLogBytes);
    out.put(s.consoleBytes);
}

void getDriver(tessel::StateReader& in, std::string& origin, DriverState& s) {
    origin = in.getString();
    s.selected = in.getVector<Trail>();
    s.order = in.getVector<Trail>();
    s.random = in.get<std::uint64_t>();
    s.partial = in.get<EpochRecord>();
    s.before = in.get<Counts>();
    RunRecord& r = s.record;
    r.trailsInGraph = in.get<long>();
    r.searchPaths = in.get<long>();
    r.initialPatterns = in.get<long>();
    r.initialClasses = in.get<long>();
    r.initialSizeBits = in.get<long>();
    r.epochs = in.getVector<EpochRecord>();
    r.exitReason = in.getString();
    r.unitClasses = in.get<long>();
    const std::size_t resumes = in.getCount(8);
    for (std::size_t i = 0; i < resumes; ++i) r.resumedFrom.push_back(in.getString());
    s.loadedIds = in.getVector<long>();
    s.seconds = in.get<double>();
    s.logBytes = in.get<std::uint64_t>();
    s.trailLogBytes = in.get<std::uint64_t>();
    s.consoleBytes = in.get<std::uint64_t>();
}

// The checksum of a checkpoint's header and body, which follows them: a file damaged on the disk
// is refused rather than restored into a state that was never learned.
std::uint64_t checksum(std::string_view header, std::string_view body) {
    // Each part is hashed on its own and the two are combined by a multiply and an xor, which is
    // not symmetric: header and body bytes swapped give another sum.
    const std::uint64_t a = std::hash<std::string_view>()(header);
    const std::uint64_t b = std::hash<std::string_view>()(body);
    return a * 0x9E3779B97F4A7C15ULL ^ b;
}

// Writes all the bytes or fails with errno set.
bool writeAll(int fd, const char* data, std::size_t size) {
    // write may take fewer bytes than asked, so the loop advances by what it took; a write
    // interrupted by a signal is tried again.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The cases are tested in this order. A mid-epoch state with epoch 2, done 1000 and an order of
// 5000 paths gives "epoch 2, 1000 of 5000 search paths"; with an empty order, as after
// peekCheckpoint, the total comes from record.searchPaths. Otherwise epoch 4 gives "after epoch 3"
// and epoch 1 "before epoch 1".
std::string placeText(const DriverState& s) {
    if (s.fresh) return "the start of learning";
    if (s.finished) return "learning ended (" + s.record.exitReason + ")";
    if (s.midEpoch)
        return "epoch " + std::to_string(s.epoch) + ", " + std::to_string(s.done) + " of " +
               std::to_string(s.order.empty() ? s.record.searchPaths : static_cast<long>(s.order.size())) +
               " search paths";
    return s.epoch <= 1 ? std::string("before epoch 1") : "after epoch " + std::to_string(s.epoch - 1);
}

void writeCheckpoint(const std::string& switches, const std::string& origin, const DriverState& state,
                     const PatternAcquisition* project, tessel::StateWriter& body) {
    tessel::StateWriter header;
    putHeader(header, switches, state);
    // The caller reuses its buffer from checkpoint to checkpoint, so it is emptied first.
    body.clear();
    putDriver(body, origin, state);
    // A fresh state holds no learning, so the project is neither needed nor read.
    if (!state.fresh) {
        if (!project) throw RunError("a checkpoint of learning needs the project");
        project->saveState(body);
    }

    // O_TRUNC drops any part file that an earlier failed write left behind.
    const int fd = ::open(kPartFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw RunError(std::string("cannot write the checkpoint ") + CHECKPOINT_FILE + ": " + reason(errno));
    const std::uint64_t headerSize = header.bytes().size();
    const std::uint64_t sum = checksum(header.bytes(), body.bytes());
    // The chain stops at the first failure, leaving errno as that call set it; fdatasync puts the
    // data on disk before the rename can make it the checkpoint.
    bool ok = writeAll(fd, kMagic.data(), kMagic.size()) &&
              writeAll(fd, reinterpret_cast<const char*>(&headerSize), sizeof headerSize) &&
              writeAll(fd, header.bytes().data(), header.bytes().size()) &&
              writeAll(fd, body.bytes().data(), body.bytes().size()) &&
              writeAll(fd, reinterpret_cast<const char*>(&sum), sizeof sum) && ::fdatasync(fd) == 0;
    // errno is saved before close can change it; a close failure replaces it only when everything
    // before succeeded, so the first error is the one reported.
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(kPartFile, CHECKPOINT_FILE) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(kPartFile);
        throw RunError(std::string("cannot write the checkpoint ") + CHECKPOINT_FILE + ": " + reason(error));
    }
    // The rename itself reaches the disk with the directory.
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

Checkpoint readCheckpoint(const std::string& file) {
    Checkpoint c;
    c.file = file;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RunError("cannot read the checkpoint " + file + ": " + reason(errno));
    c.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw RunError("cannot read the checkpoint " + file);
    // The least a checkpoint can be is the magic, the 8-byte header length and the 8-byte
    // checksum.
    if (c.bytes.size() < kMagic.size() + 16 || std::memcmp(c.bytes.data(), kMagic.data(), kMagic.size()) != 0)
        throw RunError(file + ": not a checkpoint of this tessel_learn (it may come from another version)");
    {
        std::uint64_t headerSize = 0, sum = 0;
        std::memcpy(&headerSize, c.bytes.data() + kMagic.size(), sizeof headerSize);
        std::memcpy(&sum, c.bytes.data() + c.bytes.size() - sizeof sum, sizeof sum);
        const std::size_t bodyStart = kMagic.size() + 8 + headerSize;
        // headerSize is compared with the file size first, so that adding it into bodyStart cannot
        // wrap around. With the 26-byte magic, a 100-byte file whose header claims 90 bytes has
        // bodyStart 124, past the 92 bytes before the sum, and is refused.
        if (headerSize > c.bytes.size() || bodyStart > c.bytes.size() - sizeof sum ||
            checksum(std::string_view(c.bytes.data() + kMagic.size() + 8, headerSize),
                     std::string_view(c.bytes.data() + bodyStart, c.bytes.size() - sizeof sum - bodyStart)) != sum)
            throw RunError(file + ": the checkpoint is damaged (its checksum does not match); remove " +
                           fs::path(file).parent_path().string() + " and learn again");
        // The checksum is cut off, so the reader and the project's state end where the body ends.
        c.bytes.resize(c.bytes.size() - sizeof sum);
    }
    try {
        // The reader starts after the magic, so its offsets count from the header length field:
        // the header must end at 8 + headerSize, and engineOffset adds the magic back.
        tessel::StateReader reader(c.bytes.data() + kMagic.size(), c.bytes.size() - kMagic.size(), file);
        const std::uint64_t headerSize = reader.get<std::uint64_t>();
        long paths = 0;
        getHeader(reader, c.switches, c.driver, paths);
        if (reader.offset() != 8 + headerSize) reader.fail("the header has another length than it says");
        getDriver(reader, c.origin, c.driver);
        if (paths != static_cast<long>(c.driver.selected.size())) reader.fail("the search paths do not match the header");
        // The project's state, written by saveState after putDriver's fields, starts here in
        // bytes.
        c.engineOffset = kMagic.size() + reader.offset();
    } catch (const tessel::FatalError& e) {
        // The reader's FatalError becomes the RunError that callers of this function expect.
        throw RunError(e.what());
    }
    return c;
}

// Reads only the magic, the header length and the header; any file that is not a checkpoint gives
// false rather than an exception.
bool peekCheckpoint(const std::string& file, std::string& switches, DriverState& state) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string magic(kMagic.size(), '\0');
    std::uint64_t headerSize = 0;
    if (!in.read(magic.data(), static_cast<std::streamsize>(magic.size())) || magic != kMagic) return false;
    // A length over 16 MiB is refused, so a damaged length cannot demand a huge buffer.
    if (!in.read(reinterpret_cast<char*>(&headerSize), sizeof headerSize) || headerSize > (1u << 24)) return false;
    std::vector<char> bytes(headerSize);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    try {
        tessel::StateReader reader(bytes.data(), bytes.size(), file);
        long paths = 0;
        getHeader(reader, switches, state, paths);
        // The path count goes into searchPaths so that placeText can give the total of a mid-epoch
        // state whose order was not read.
        state.record.searchPaths = paths;
    } catch (const tessel::FatalError&) {
        return false;
    }
    return true;
}

}  // namespace learn
