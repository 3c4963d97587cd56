#pragma once

#include <functional>

namespace vesmer
{
// Exact floating-point equality, for the places where exactness is the point: a cached key that
// must match bit for bit, a value exactly at its default, a NaN test. It gives what == gives;
// spelling it out keeps the float-equality warning for the comparisons that were not meant.
template <typename T>
constexpr bool exactlyEqual (T a, T b) noexcept
{
    return std::equal_to<T>{}(a, b);
}
} // namespace vesmer
