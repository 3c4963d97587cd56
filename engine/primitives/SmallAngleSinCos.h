#pragma once

// Sine and cosine of an angle within +-pi/2, without range reduction: their Taylor series to the
// x^13 and x^14 terms, whose own error stays below 1e-9 there, so what is left is the rounding of
// the Horner steps (a few units of float rounding of 1). Plain arithmetic, so a loop over several
// angles vectorises where calls to the library would not. Outside +-pi/2 it loses accuracy fast.
inline void smallAngleSinCos (float x, float& sine, float& cosine) noexcept
{
    const float x2 = x * x;
    const float s = -1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * (2.7557319e-6f
                    + x2 * (-2.5052108e-8f + x2 * 1.6059044e-10f))));
    const float c = -0.5f + x2 * (4.1666667e-2f + x2 * (-1.3888889e-3f + x2 * (2.4801587e-5f
                    + x2 * (-2.7557319e-7f + x2 * (2.0876757e-9f + x2 * -1.1470746e-11f)))));
    sine = x + x * x2 * s;
    cosine = 1.0f + x2 * c;
}
