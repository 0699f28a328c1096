// The last line of defence of a program's main: runs its work and turns an escaping exception
// into one line on the console and exit status 1.
#pragma once

#include <functional>

namespace tessel {

// Returns what run returns, or 1 after printing a FatalError's message (on the stream it names),
// "Error: out of memory", or "Error: " and any other exception's text.
int reportFailures(const std::function<int()>& run);

}  // namespace tessel
