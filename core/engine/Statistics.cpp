// The binomial significance test of the engine and the special functions it rests on.
#include "engine/Statistics.h"

#include "patterns/PatternAcquisition.h"

#include <cmath>
#include <iostream>

namespace {

constexpr double kLanczos[6] = {76.18009172947146,   -86.50532032941678,    24.01409824083091,
                                -1.231739572450155,  0.001208650973866179, -5.395239384953e-06};
constexpr double kSeriesStart = 1.000000000190015;
constexpr double kSqrtTwoPi = 2.5066282746310007;
constexpr int ITMAX = 100;
constexpr double EPS = 3.0e-7;
constexpr double FPMIN = 1.0e-30;
// Above this many expected successes the exact sum gives way to the normal approximation.
constexpr double kNormalSwitch = 5;

// ln n! for n = 0..100 once asked for; 0 means not yet computed (ln 0! and ln 1! never get here).
float factlnCache[101];

// The series and the continued fraction are chosen as P(a, x) and Q(a, x) are computed.
bool useSeries(double a, double x) { return x < a + 1; }

}  // namespace

namespace tessel {

double gammln(float xx) {
    const double x = xx;
    double y = x;
    double tmp = x + 5.5;
    tmp = tmp - (x + 0.5) * std::log(tmp);
    double ser = kSeriesStart;
    for (double coefficient : kLanczos) {
        y = y + 1;
        ser = ser + coefficient / y;
    }
    return std::log(kSqrtTwoPi * ser / x) - tmp;
}

double factln(int n) {
    if (n < 0) return 1.0;
    if (n <= 1) return 0.0;
    if (n <= 100) {
        if (factlnCache[n] == 0) factlnCache[n] = static_cast<float>(gammln(static_cast<float>(n + 1)));
        return factlnCache[n];
    }
    return gammln(static_cast<float>(n + 1));
}

double bico(int n, int k) { return std::floor(std::exp(factln(n) - factln(k) - factln(n - k)) + 0.5); }

void gser(double& gamser, double a, double x, double& gln) {
    gln = gammln(static_cast<float>(a));
    if (x <= 0) {
        if (x < 0) std::cerr << "x less than 0 in routine gser" << std::endl;
        gamser = 0;
        return;
    }
    double ap = a;
    double del = 1 / a;
    double sum = del;
    for (int n = 1; n <= ITMAX; ++n) {
        ap = ap + 1;
        del = del * x / ap;
        sum = sum + del;
        if (std::fabs(del) < std::fabs(sum) * EPS) {
            gamser = sum * std::exp(-x + a * std::log(x) - gln);
            return;
        }
    }
    // The terms shrink slowly when x is close to a large a (or above it); the last partial sum is
    // the best value at hand, so use it and say so once.
    static bool warned = false;
    if (!warned) {
        warned = true;
        std::cerr << "gser: series did not converge in " << ITMAX << " terms; using the last partial sum"
                  << std::endl;
    }
    gamser = sum * std::exp(-x + a * std::log(x) - gln);
}

void gcf(double& gammcf, double a, double x, double& gln) {
    gln = gammln(static_cast<float>(a));
    double b = x + 1 - a;
    double c = 1 / FPMIN;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i <= ITMAX; ++i) {
        const double an = -i * (i - a);
        b = b + 2;
        d = an * d + b;
        if (std::fabs(d) < FPMIN) d = FPMIN;
        c = b + an / c;
        if (std::fabs(c) < FPMIN) c = FPMIN;
        d = 1 / d;
        const double del = d * c;
        h = h * del;
        if (std::fabs(del - 1) < EPS) break;
    }
    gammcf = std::exp(-x + a * std::log(x) - gln) * h;
}

double gammp(double a, double x) {
    if (x < 0 || a <= 0) std::cerr << "Invalid arguments in routine gammp" << std::endl;
    double gln = 0;
    if (useSeries(a, x)) {
        double gamser = 0;
        gser(gamser, a, x, gln);
        return gamser;
    }
    double gammcf = 0;
    gcf(gammcf, a, x, gln);
    return 1 - gammcf;
}

double gammq(double a, double x) {
    if (x < 0 || a <= 0) std::cerr << "Invalid arguments in routine gammq" << std::endl;
    double gln = 0;
    if (useSeries(a, x)) {
        double gamser = 0;
        gser(gamser, a, x, gln);
        return 1 - gamser;
    }
    double gammcf = 0;
    gcf(gammcf, a, x, gln);
    return gammcf;
}

double erff(double x) { return x < 0 ? -gammp(0.5, x * x) : gammp(0.5, x * x); }

double erffc(double x) { return x < 0 ? 1 + gammp(0.5, x * x) : gammq(0.5, x * x); }

double norm(double x, double mean, double sd) { return 0.5 * erffc((x - mean) / sd / std::sqrt(2.0)); }

}  // namespace tessel

double PatternAcquisition::binomCoef(int k, int n, double p) const {
    // Where the logarithmic sum meets ln 0 (p of 0 or 1) or the log-factorial of a negative number
    // (k > n), the probability is known exactly; answer it rather than produce a NaN. At k = n with
    // 0 < p < 1 the sum (or its approximation) is computed as for any other k.
    if (k < 0) return 0;
    if (k > n) return 1;
    if (p <= 0) return 1;
    if (p >= 1) return k >= n ? 1 : 0;

    if (n * p > kNormalSwitch) return npbinom(k, n, p);
    double sum = 0;
    for (int i = 0; i <= k; ++i) {
        const double c = std::floor(std::exp(tessel::factln(n) - tessel::factln(i) - tessel::factln(n - i)) + 0.5);
        sum += c * std::exp(i * std::log(p) + (n - i) * std::log(1 - p));
    }
    return sum;
}

double PatternAcquisition::npbinom(int k, int n, double p) const {
    const double mean = n * p;
    const double sd = std::sqrt(mean * (1 - p));
    // Without spread (p of 0 or 1, or no trials) all the mass sits on the mean.
    if (sd == 0) return k + 0.5 - mean > 0 ? 1.0 : 0.0;
    const double z = (k + 0.5 - mean) / sd;
    return 1 - 0.5 * tessel::erffc(z / std::sqrt(2.0));
}
