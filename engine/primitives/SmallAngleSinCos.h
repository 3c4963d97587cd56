#pragma once

#include "primitives/FloatLanes.h"

#include <type_traits>

// Sine and cosine of an angle within +-pi/2, without range reduction: their Taylor series to the
// x^13 and x^14 terms, whose own error stays below 1e-9 there, so what is left is the rounding of
// the steps (a few units of float rounding of 1). Plain arithmetic, so a loop over several
// angles vectorises where calls to the library would not. Outside +-pi/2 it loses accuracy fast.
// Value is float or a lane type with +, -, * and splat (each lane then equals the float form).
template <typename Value>
inline void smallAngleSinCos (Value x, Value& sine, Value& cosine) noexcept
{
    const auto k = [] (float c) noexcept
    {
        if constexpr (std::is_same_v<Value, float>)
            return c;
        else
            return Value::splat (c);
    };
    // The higher terms in pairs joined by x^4 and x^8 rather than one long chain of dependent
    // steps (callers run it per sample, where that chain's latency is the cost); the two leading
    // terms are added last, which keeps the rounding of the plain nested form.
    const Value x2 = x * x;
    const Value x4 = x2 * x2;
    const Value x8 = x4 * x4;
    const Value s = k (-1.6666667e-1f) + (x2 * k (8.3333333e-3f) + (x4 * (k (-1.9841270e-4f) + x2 * k (2.7557319e-6f))
                    + x8 * (k (-2.5052108e-8f) + x2 * k (1.6059044e-10f))));
    const Value c = k (-0.5f) + (x2 * k (4.1666667e-2f) + (x4 * (k (-1.3888889e-3f) + x2 * k (2.4801587e-5f))
                    + x8 * ((k (-2.7557319e-7f) + x2 * k (2.0876757e-9f)) + x4 * k (-1.1470746e-11f))));
    sine = x + x * x2 * s;
    cosine = k (1.0f) + x2 * c;
}

// sin (2 pi u) of four phases u in turns, |u| below a few turns: u less its nearest whole turn,
// folded into a quarter turn either side of zero (both steps exact), then the sine series above
// with its higher terms in pairs (the ring modulator takes it per sample, where the latency of
// one long chain is the cost; the unused cosine is left to the compiler to drop). Its error is
// about that of float sinf (2 pi u), whose product 2 pi u already rounds, so four oscillators cost
// about one library call.
inline FloatLanes sineOfTurns (FloatLanes u) noexcept
{
    const FloatLanes shifter = FloatLanes::splat (12582912.0f); // 1.5 x 2^23: adding and removing it rounds
    const FloatLanes half = FloatLanes::splat (0.5f);
    const FloatLanes t = u - ((u + shifter) - shifter);
    const FloatLanes q = max (min (t, half - t), FloatLanes::splat (-0.5f) - t);
    FloatLanes sine, cosine;
    smallAngleSinCos (FloatLanes::splat (6.28318530717958647692f) * q, sine, cosine);
    return sine;
}
