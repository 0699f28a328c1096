/*
 * Reports the progress of each epoch in one of two styles: a terminal line redrawn in place, or
 * log lines at each tenth of the trails. startEpoch must come first, since it sets the epoch, the
 * totals and the start time read from the injected clock that update and endEpoch measure against.
 */
#include "Progress.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace learn {

namespace {
constexpr double kRedrawSeconds = 0.1;
}

Progress::Progress(std::ostream& out, Style style, std::function<double()> clock)
    : out_(out), style_(style), clock_(std::move(clock)) {}

std::string Progress::clockText(double seconds) {
    // The negated comparison also rejects NaN; 125 s gives "2:05" and 3725 s gives "1:02:05".
    if (!(seconds >= 0) || seconds > 1e8) return "?";
    const long s = std::lround(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string Progress::epochText() const {
    // With epochs 0 (no bound) only the current epoch is shown, e.g. "epoch 3".
    return "epoch " + std::to_string(epoch_) + (epochs_ > 0 ? "/" + std::to_string(epochs_) : std::string());
}

std::string Progress::status(long done, const Counts& counts, double elapsed) const {
    // Example: 40 trails done in 20 s gives 2.0 trails/s, and with 300 trails 260/2 = 130 s gives
    // "2:10 left"; no elapsed time gives rate 0 and "?".
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    char text[256];
    std::snprintf(text, sizeof text, "%s: %ld/%ld trails (%ld%%), patterns %ld, classes %ld, %.1f trails/s, %s left",
                  epochText().c_str(), done, trails_, trails_ > 0 ? done * 100 / trails_ : 100L, counts.patterns,
                  counts.classes, rate,
                  rate > 0 ? clockText(static_cast<double>(trails_ - done) / rate).c_str() : "?");
    return text;
}

void Progress::startEpoch(long epoch, long epochs, long trails) {
    epoch_ = epoch;
    epochs_ = epochs;
    trails_ = trails;
    started_ = clock_();
    // A negative last draw time makes the first update of an epoch draw at once.
    lastDrawn_ = -1;
    lastTenth_ = 0;
}

void Progress::update(long done, const Counts& counts) {
    if (style_ == Style::None) return;
    const double now = clock_();
    if (style_ == Style::Terminal) {
        // Redraws come at most every 0.1 s, but the update that reaches the last trail is always
        // drawn.
        if (lastDrawn_ >= 0 && now - lastDrawn_ < kRedrawSeconds && done < trails_) return;
        lastDrawn_ = now;
        // The carriage return and erase-line sequence overwrite the previous status in place.
        out_ << "\r\033[K" << status(done, counts, now - started_) << std::flush;
        lineOpen_ = true;
        return;
    }
    // A line at every tenth passed, the end of the epoch left to endEpoch.
    const long tenth = trails_ > 0 ? done * 10 / trails_ : 10;
    if (tenth > lastTenth_ && done < trails_) {
        lastTenth_ = tenth;
        out_ << "tessel_learn: " << status(done, counts, now - started_) << std::endl;
    }
}

void Progress::endEpoch(long done, const Counts& counts, long newPatterns, double seconds) {
    if (style_ == Style::None) return;
    std::string text = epochText() + " done: " + std::to_string(done) + "/" + std::to_string(trails_) + " trails in " +
                       clockText(seconds) + ", new patterns " + std::to_string(newPatterns) + ", patterns " +
                       std::to_string(counts.patterns) + ", classes " + std::to_string(counts.classes);
    if (style_ == Style::Terminal)
        out_ << "\r\033[K" << text << std::endl;
    else
        out_ << "tessel_learn: " << text << std::endl;
    lineOpen_ = false;
}

}  // namespace learn
