// The special functions beneath the engine's significance test: log-gamma, log-factorial, the
// incomplete gamma function and the error function, after the classic Numerical Recipes routines
// in double precision. Problems are reported on standard error and never stop the process.
#pragma once

namespace tessel {

// ln Gamma(x) for x > 0 (Lanczos series); the argument is single precision.
double gammln(float x);
// ln n!; 1.0 for a negative n. Values up to 100! are kept, in single precision, after first use.
double factln(int n);
// C(n, k) rounded to a whole number.
double bico(int n, int k);
// Regularised lower incomplete gamma P(a, x) by its series into gamser, ln Gamma(a) into gln.
void gser(double& gamser, double a, double x, double& gln);
// Regularised upper incomplete gamma Q(a, x) by its continued fraction into gammcf, ln Gamma(a) into gln.
void gcf(double& gammcf, double a, double x, double& gln);
// P(a, x) and Q(a, x) = 1 - P(a, x).
double gammp(double a, double x);
double gammq(double a, double x);
// erf(x) and erfc(x) through P(1/2, x^2) and Q(1/2, x^2).
double erff(double x);
double erffc(double x);
// P(Y > x) for Y normal with that mean and standard deviation.
double norm(double x, double mean, double sd);

}  // namespace tessel
