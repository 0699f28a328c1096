// The binomial test and its special functions, against values computed here independently: an
// exact binomial sum in long double, the library's erf, erfc and log-gamma, closed forms of the
// incomplete gamma function.
#include "EngineFixtures.h"

#include "engine/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine_fixtures::TestProject;

namespace {

constexpr double EPS = 3.0e-7;  // the promised relative accuracy of the incomplete gamma function

// P(X <= k) for X ~ Binomial(n, p), summed term by term.
long double exactBinomial(int k, int n, long double p) {
    long double sum = 0;
    long double coefficient = 1;  // C(n, i)
    for (int i = 0; i <= k; ++i) {
        if (i > 0) coefficient = coefficient * (n - i + 1) / i;
        sum += coefficient * std::pow(p, i) * std::pow(1 - p, n - i);
    }
    return sum;
}

// The normal approximation with continuity correction, through the library's erfc.
double normalApproximation(int k, int n, double p) {
    const double mean = n * p;
    const double z = (k + 0.5 - mean) / std::sqrt(mean * (1 - p));
    return 1 - 0.5 * std::erfc(z / std::sqrt(2.0));
}

// P(a, x) for a whole number a: 1 - e^-x * sum_{j < a} x^j / j!; for a = 1/2 it is erf(sqrt x).
long double lowerGamma(double a, double x) {
    if (a == 0.5) return std::erf(std::sqrt(static_cast<long double>(x)));
    long double term = 1, sum = 0;
    for (int j = 0; j < static_cast<int>(a); ++j) {
        if (j > 0) term = term * x / j;
        sum += term;
    }
    return 1 - std::exp(-static_cast<long double>(x)) * sum;
}

}  // namespace

TEST(Statistics, LogFactorialKeepsSmallValuesInSinglePrecision) {
    EXPECT_EQ(tessel::factln(-3), 1.0);
    EXPECT_EQ(tessel::factln(0), 0.0);
    EXPECT_EQ(tessel::factln(1), 0.0);
    EXPECT_EQ(tessel::factln(5), static_cast<double>(static_cast<float>(std::log(120.0))));
    for (int n : {2, 3, 10, 50, 99, 100}) {
        SCOPED_TRACE(n);
        const double v = tessel::factln(n);
        EXPECT_EQ(v, static_cast<double>(static_cast<float>(v)));  // from the single-precision cache
        EXPECT_FLOAT_EQ(static_cast<float>(v), static_cast<float>(std::lgamma(static_cast<long double>(n) + 1)));
        EXPECT_EQ(tessel::factln(n), v);  // the cached value comes back unchanged
    }
    // Past the cache the double result is used as it is.
    for (int n : {101, 170, 1000}) {
        SCOPED_TRACE(n);
        const long double expected = std::lgamma(static_cast<long double>(n) + 1);
        EXPECT_NEAR(tessel::factln(n), static_cast<double>(expected), static_cast<double>(expected) * 1e-9);
    }
    EXPECT_NEAR(tessel::gammln(0.5f), std::log(std::sqrt(M_PI)), 1e-9);
    EXPECT_EQ(tessel::bico(10, 5), 252.0);
    EXPECT_EQ(tessel::bico(5, 0), 1.0);
    EXPECT_EQ(tessel::bico(20, 3), 1140.0);
}

TEST(Statistics, IncompleteGammaOnBothSidesOfTheSwitch) {
    struct Case {
        double a, x;
    };
    // x < a + 1 takes the series, otherwise the continued fraction; both sides of each switch.
    const Case cases[] = {{0.5, 0.01}, {0.5, 1.0}, {0.5, 1.4999}, {0.5, 1.5}, {0.5, 9.0},  {1, 0.5},
                          {1, 1.99},   {1, 2.0},   {1, 30.0},     {3, 2.9},   {3, 4.5},    {10, 5.0},
                          {10, 10.9},  {10, 11.0}, {10, 25.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.x));
        const long double p = lowerGamma(c.a, c.x);
        const long double q = 1 - p;
        // The routine computes the side it sums directly to EPS relative; the other is 1 minus it.
        const double tolerance = EPS * static_cast<double>(c.x < c.a + 1 ? p : q);
        EXPECT_NEAR(tessel::gammp(c.a, c.x), static_cast<double>(p), tolerance);
        EXPECT_NEAR(tessel::gammq(c.a, c.x), static_cast<double>(q), tolerance);
    }
    double g = -1, gln = 0;
    tessel::gser(g, 2.0, 0.0, gln);
    EXPECT_EQ(g, 0.0);
    EXPECT_NEAR(gln, 0.0, 1e-9);  // ln Gamma(2)
}

TEST(Statistics, InvalidIncompleteGammaArgumentsAreReportedAndComputationGoesOn) {
    struct Case {
        double (*routine)(double, double);
        double a, x;
        std::string messages;
        double result;
    };
    const Case cases[] = {
        {tessel::gammp, 0.5, -1.0, "Invalid arguments in routine gammp\nx less than 0 in routine gser\n", 0.0},
        {tessel::gammq, 0.5, -1.0, "Invalid arguments in routine gammq\nx less than 0 in routine gser\n", 1.0},
        {tessel::gammp, 1.0, 0.0, "", 0.0},
        {tessel::gammq, 1.0, 0.0, "", 1.0},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const double result = c.routine(c.a, c.x);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
        EXPECT_EQ(result, c.result);
    }
    testing::internal::CaptureStderr();
    tessel::gammq(-1.0, 2.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid arguments in routine gammq\n");
}

TEST(Statistics, SeriesThatDoesNotSettleGivesItsLastPartialSumAndOneWarning) {
    // With x close to a large a the terms shrink by about x / a each: far from EPS after 100.
    const double a = 1000, x = 990;
    long double term = 1 / static_cast<long double>(a), sum = term, ap = a;
    for (int n = 1; n <= 100; ++n) {
        ap += 1;
        term = term * x / ap;
        sum += term;
    }
    const long double expected = sum * std::exp(-x + a * std::log(static_cast<long double>(x)) - std::lgamma(static_cast<long double>(a)));
    double g = 0, gln = 0;
    testing::internal::CaptureStderr();
    tessel::gser(g, a, x, gln);
    tessel::gser(g, a, x, gln);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gser: series did not converge in 100 terms; using the last partial sum\n");
    EXPECT_NEAR(g, static_cast<double>(expected), static_cast<double>(expected) * 1e-6);
    // The series run to the end lies above by more than the promised accuracy.
    for (int n = 101; n <= 5000; ++n) {
        ap += 1;
        term = term * x / ap;
        sum += term;
    }
    const long double full = sum * std::exp(-x + a * std::log(static_cast<long double>(x)) - std::lgamma(static_cast<long double>(a)));
    EXPECT_LT(g, (1 - 10 * EPS) * static_cast<double>(full)) << static_cast<double>(full);
}

TEST(Statistics, ErrorFunctionAndNormalTail) {
    EXPECT_EQ(tessel::erff(0), 0.0);
    EXPECT_EQ(tessel::erffc(0), 1.0);
    for (double x : {0.05, 0.5, 1.0, 1.2247, 1.2248, 2.0, 3.5, -0.3, -1.0, -2.5}) {
        SCOPED_TRACE(x);
        // The directly computed side (erf below x^2 = 1.5, erfc above) is accurate to EPS relative.
        const double direct = x * x < 1.5 ? std::fabs(std::erf(x)) : std::erfc(std::fabs(x));
        EXPECT_NEAR(tessel::erff(x), std::erf(x), EPS * direct);
        EXPECT_NEAR(tessel::erffc(x), std::erfc(x), EPS * direct);
        EXPECT_NEAR(tessel::erffc(x) + tessel::erffc(-x), 2.0, EPS);
    }
    struct Case {
        double x, mean, sd;
    };
    for (const Case& c : {Case{1.0, 0.0, 1.0}, Case{-2.0, 1.0, 3.0}, Case{10.0, 4.0, 2.0}}) {
        const double expected = 0.5 * std::erfc((c.x - c.mean) / c.sd / std::sqrt(2.0));
        EXPECT_NEAR(tessel::norm(c.x, c.mean, c.sd), expected, EPS * expected);
    }
}

TEST(Statistics, BinomialUsesTheExactSumUpToFiveExpectedSuccesses) {
    TestProject project({"a"}, {{1}});
    struct Case {
        int k, n;
        double p;
        bool normal;  // n * p > 5: the normal approximation
    };
    const Case cases[] = {
        {0, 10, 0.1, false},     {2, 10, 0.5, false},         {3, 20, 0.25, false},  // n * p = 5 exactly
        {4, 20, 0.2500001, true},  // just above 5
        {1, 50, 0.02, false},    {2, 10, 0.3, false},         {3, 200, 0.01, false},  // past the cache
        {20, 100, 0.3, true},    {40, 60, 0.5, true},         {7, 40, 0.2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " of " + std::to_string(c.n) + " at " + std::to_string(c.p));
        const double exact = static_cast<double>(exactBinomial(c.k, c.n, c.p));
        const double normal = normalApproximation(c.k, c.n, c.p);
        const double result = project->binomCoef(c.k, c.n, c.p);
        if (c.normal) {
            EXPECT_NEAR(result, normal, 1e-6 * normal);
            EXPECT_NEAR(project->npbinom(c.k, c.n, c.p), normal, 1e-6 * normal);
        } else {
            EXPECT_NEAR(result, exact, 1e-9 * exact);
        }
        // The two ways differ enough here that the test tells which one ran.
        EXPECT_GT(std::fabs(exact - normal), 1e-4);
    }
    // At k + 1/2 = n * p the approximation is exactly one half.
    EXPECT_EQ(project->npbinom(4, 9, 0.5), 0.5);
    EXPECT_EQ(project->npbinom(49, 99, 0.5), 0.5);
}

TEST(Statistics, BinomialIsExactWhereTheLogarithmsFail) {
    TestProject project({"a"}, {{1}});
    struct Case {
        int k, n;
        double p;
        double expected;
    };
    const Case cases[] = {
        {0, 10, 0.0, 1},   {-1, 10, 0.0, 0},  {9, 10, 1.0, 0},   {10, 10, 1.0, 1},  {3, 10, 1.0, 0},
        {5, 10, 1.0, 0},   // n * p = 10 would take the approximation with no spread
        {12, 10, 0.3, 1},  {-1, 10, 0.3, 0},  {-1, 100, 0.5, 0}, {0, 0, 0.5, 1},   {-1, 0, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " of " + std::to_string(c.n) + " at " + std::to_string(c.p));
        EXPECT_EQ(project->binomCoef(c.k, c.n, c.p), c.expected);
    }
    // At k = n the sum runs as for any k: 1 within rounding, or the approximation's value, which
    // falls short of 1 (passages that all continue are no certainty for the normal curve).
    EXPECT_NEAR(project->binomCoef(10, 10, 0.3), 1.0, 1e-12);
    EXPECT_EQ(project->binomCoef(10, 10, 0.9), project->npbinom(10, 10, 0.9));
    EXPECT_NEAR(project->binomCoef(10, 10, 0.9), 0.9430, 1e-3);
    // Called on its own the approximation puts all mass on the mean when there is no spread.
    EXPECT_EQ(project->npbinom(9, 10, 1.0), 0.0);
    EXPECT_EQ(project->npbinom(10, 10, 1.0), 1.0);
    EXPECT_EQ(project->npbinom(0, 10, 0.0), 1.0);
    EXPECT_EQ(project->npbinom(-1, 0, 0.5), 0.0);
}
