// The transcendental functions of a band design, written out for the ranges a
// design meets. The C library's versions cost 15-20 ns each on x86-64 and up to
// 130 ns in a 32-bit build, and with every control of every band automated the
// designs, not the filtering, would set the cost of a block. These are plain
// double arithmetic, accurate to about one unit in the last place, and give the
// same bits in every build; arguments outside the ranges below go to the C
// library, so every input gets a proper answer.
#pragma once

// Sine and cosine of x; fast for 0 <= x <= 3.2, which holds every frequency
// limited below Nyquist.
void sineAndCosine(double x, double &sine, double &cosine) noexcept;

// sinh(x); fast for |x| < 22.
double hyperbolicSine(double x) noexcept;

// 10 to the power x; fast for |x| <= 1, which holds every limited gain.
double powerOfTen(double x) noexcept;
