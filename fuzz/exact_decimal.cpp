/*
 * Turns a double into decimal text by integer arithmetic on strings of digits, so nothing is lost
 * before the one rounding at the end. exact_fixed splits the value into a 53-bit integer and a
 * power of two, and the helpers multiply that integer out with its least significant digit first.
 * The result is reversed before it is cut and rounded, because add_one expects the most
 * significant digit in front.
 */
#include "fuzz/exact_decimal.h"

#include <cmath>
#include <cstdint>

namespace {

// A natural number as decimal digits, least significant first.
using Digits = std::string;

void multiply(Digits& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (char& d : n) {
        const std::uint64_t product = static_cast<std::uint64_t>(d - '0') * factor + carry;
        d = static_cast<char>('0' + product % 10);
        carry = product / 10;
    }
    for (; carry > 0; carry /= 10) n += static_cast<char>('0' + carry % 10);
}

// Multiplies by base^exponent for base 2 or 5, thirteen factors at a time.
void multiply_by_power(Digits& n, std::uint32_t base, int exponent) {
    // 5^13 = 1220703125 is the highest power of five that fits in 32 bits; one more factor would
    // overflow chunk.
    std::uint32_t chunk = 1;
    for (int i = 0; i < 13; ++i) chunk *= base;
    for (; exponent >= 13; exponent -= 13) multiply(n, chunk);
    for (; exponent > 0; --exponent) multiply(n, base);
}

Digits digits_of(std::uint64_t n) {
    Digits d;
    do {
        d += static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    return d;
}

// Adds one to a number written most significant digit first.
void add_one(std::string& n) {
    for (auto it = n.rbegin(); it != n.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    n.insert(n.begin(), '1');
}

}  // namespace

std::string exact_fixed(double value, int decimals) {
    // |value| = mantissa * 2^exponent with an integer mantissa.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    // |value| = scaled / 10^point: m * 2^e, or m * 5^-e / 10^-e.
    Digits scaled = digits_of(mantissa);
    int point = 0;
    if (exponent >= 0) {
        multiply_by_power(scaled, 2, exponent);
    } else {
        multiply_by_power(scaled, 5, -exponent);
        point = -exponent;
    }
    while (static_cast<int>(scaled.size()) <= point) scaled += '0';
    const std::string all(scaled.rbegin(), scaled.rend());
    // The padding above leaves at least one digit before the point: 0.5 has 53 digits and point
    // 53, gains a zero and reads 05000..., so int_digits is 1.
    const std::size_t int_digits = all.size() - static_cast<std::size_t>(point);
    std::string kept =
        all.substr(0, int_digits + static_cast<std::size_t>(std::min(point, decimals)));
    kept.append(static_cast<std::size_t>(std::max(0, decimals - point)), '0');
    if (decimals < point && all[int_digits + static_cast<std::size_t>(decimals)] >= '5')
        add_one(kept);
    // Taken only after add_one, since a carry can lengthen kept: 9.5 with no decimals goes from
    // "9" to "10", and both digits are whole.
    const std::size_t whole = kept.size() - static_cast<std::size_t>(decimals);
    std::string text = kept.substr(0, whole);
    if (decimals > 0) text += "." + kept.substr(whole);
    return std::signbit(value) ? "-" + text : text;
}
