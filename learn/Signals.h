// SIGINT and SIGTERM during learning. The first asks the run to stop after the current search
// path (and its rewiring) and to write what was learned; a second one aborts at once, removing
// the unfinished output directory so that any earlier output stays as it was.
#pragma once

namespace learn {

// Installs the handlers (with SA_RESTART, so that file writes are not cut short). The directory
// is the one a second signal removes; null for none.
void installSignalHandlers(const char* stagingDir);
// Changes the directory a second signal removes (null: none, for instance once it is in place).
void setStagingDir(const char* stagingDir);
// The number of the first signal received, 0 while none came.
int stopSignal();
// Forgets the signals received, for a caller that learns again in the same process.
void resetSignals();
// "SIGINT", "SIGTERM" or "signal N".
const char* signalName(int signal);

// Removes a directory and the files in it (one level), with async-signal-safe system calls only.
void removeDirectorySignalSafe(const char* dir);

}  // namespace learn
