// Learning progress on standard error: on a terminal one line redrawn in place, elsewhere a plain
// line at every tenth of an epoch and at its end, nothing when quiet.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace learn {

struct Counts {
    long patterns = 0;
    long classes = 0;
};

class Progress {
public:
    enum class Style { None, Lines, Terminal };

    // clock gives seconds from any fixed point.
    Progress(std::ostream& out, Style style, std::function<double()> clock);

    // epochs 0: no bound known.
    void startEpoch(long epoch, long epochs, long trails);
    // After each search path.
    void update(long done, const Counts& counts);
    // At the end of an epoch (also one cut short by a signal).
    void endEpoch(long done, const Counts& counts, long newPatterns, double seconds);

    // "m:ss" or "h:mm:ss".
    static std::string clockText(double seconds);

private:
    std::string status(long done, const Counts& counts, double elapsed) const;
    std::string epochText() const;

    std::ostream& out_;
    Style style_;
    std::function<double()> clock_;
    long epoch_ = 0;
    long epochs_ = 0;
    long trails_ = 0;
    double started_ = 0;
    double lastDrawn_ = -1;
    long lastTenth_ = 0;
    bool lineOpen_ = false;
};

}  // namespace learn
