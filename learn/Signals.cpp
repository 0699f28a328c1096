/*
 * Keeps the state of SIGINT and SIGTERM handling in file-scope variables that the handler and the
 * run's functions share. The first signal is recorded and announced, and the run polls stopSignal
 * to stop. A second one removes the staging directory if one is set, restores the default action
 * and raises the signal again, so the process ends by that signal. setStagingDir has to be called
 * again once the directory is in place, so that a late second signal does not remove a finished
 * output.
 */
#include "Signals.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace learn {

namespace {

// Zero means no signal yet. The handler stores the first signal's number here, and any nonzero
// value makes every later signal the second.
volatile std::sig_atomic_t firstSignal = 0;
// The directory to remove on a second signal; the flag says whether the name is valid. The name
// is only written while the flag is clear.
char staging[PATH_MAX];
// Cleared before staging is rewritten and set after, so a handler that runs in between never reads
// a half-copied name.
volatile std::sig_atomic_t haveStaging = 0;

// Writes straight to the descriptor rather than through std::cerr, since stream objects must not
// be used from a handler; a short or failed write is ignored.
void say(const char* text) {
    const std::size_t n = std::strlen(text);
    ssize_t ignored = ::write(STDERR_FILENO, text, n);
    (void)ignored;
}

extern "C" void onSignal(int signal) {
    // errno is saved and restored on both paths because write and the removal calls may change it
    // under the interrupted code.
    const int saved = errno;
    if (firstSignal == 0) {
        firstSignal = signal;
        say("\ntessel_learn: ");
        say(signalName(signal));
        say(" received: finishing the current trail, then writing the project learned so far "
            "(a second signal aborts without writing)\n");
        errno = saved;
        return;
    }
    if (haveStaging) removeDirectorySignalSafe(staging);
    // The default action is restored and the signal raised again, so the process ends by the
    // signal itself and its parent sees it as the cause.
    say("\ntessel_learn: second signal: aborted; nothing was written\n");
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

}  // namespace

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "a signal";
    }
}

void setStagingDir(const char* dir) {
    haveStaging = 0;
    // A null name, or one of PATH_MAX characters or more (no room for the terminator), leaves no
    // directory to remove.
    if (!dir || std::strlen(dir) >= sizeof staging) return;
    std::strcpy(staging, dir);
    haveStaging = 1;
}

void installSignalHandlers(const char* dir) {
    setStagingDir(dir);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() { return firstSignal; }

void resetSignals() {
    firstSignal = 0;
    haveStaging = 0;
}

void removeDirectorySignalSafe(const char* dir) {
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        // Passes over the directory until one removes nothing (removing while reading may skip).
        for (bool removed = true; removed;) {
            removed = false;
            ::lseek(fd, 0, SEEK_SET);
            for (;;) {
                // Reads raw entries with the system call rather than readdir. A result of zero
                // (end of directory) or below zero (error) ends the pass.
                const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
                if (n <= 0) break;
                for (long at = 0; at < n;) {
                    // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
                    unsigned short length;
                    // reclen at offset 16 is the step to the next entry and the name starts at
                    // offset 19; memcpy is used because the entry need not be aligned for a direct
                    // read.
                    std::memcpy(&length, buffer + at + 16, sizeof length);
                    const char* name = buffer + at + 19;
                    // Each entry is tried first as a file, then as an empty directory. A
                    // subdirectory that still has contents stays, and then the final rmdir of the
                    // top directory fails too.
                    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
                        (::unlinkat(fd, name, 0) == 0 || ::unlinkat(fd, name, AT_REMOVEDIR) == 0))
                        removed = true;
                    at += length;
                }
            }
        }
        ::close(fd);
    }
    ::rmdir(dir);
}

}  // namespace learn
