/*
 * Writes a double as exact decimal text and reads a number from text into a float, both with
 * integers that grow as needed. exact_fixed multiplies the value out as a digit string and
 * reverses it before cutting and rounding. exact_point_size takes the text apart with a regular
 * expression, settles zeros and far-out exponents itself and hands the rest to nearest_float. That
 * builds a fraction of two Naturals and passes it through round_fraction twice, first for the
 * double and then for the float. The two paths share no state.
 */
#include "fuzz/exact_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <vector>

namespace {

// ---- Decimal expansion of a double.

// A natural number as decimal digits, least significant first.
using Digits = std::string;

void multiply(Digits& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (char& d : n) {
        // The carry stays below factor, so a product is less than 10 * factor and fits in 64 bits.
        const std::uint64_t product = static_cast<std::uint64_t>(d - '0') * factor + carry;
        d = static_cast<char>('0' + product % 10);
        carry = product / 10;
    }
    for (; carry > 0; carry /= 10) n += static_cast<char>('0' + carry % 10);
}

// Multiplies by base^exponent for base 2 or 5, thirteen factors at a time.
void multiply_by_power(Digits& n, std::uint32_t base, int exponent) {
    // Thirteen is the limit for base 5: 5^13 = 1220703125 fits in 32 bits, 5^14 does not.
    std::uint32_t chunk = 1;
    for (int i = 0; i < 13; ++i) chunk *= base;
    for (; exponent >= 13; exponent -= 13) multiply(n, chunk);
    for (; exponent > 0; --exponent) multiply(n, base);
}

Digits digits_of(std::uint64_t n) {
    Digits d;
    // The body runs once even for zero, which must give "0" and not an empty string.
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
    // Reached only when every digit was a 9: "99" has become "00" and now turns into "100".
    n.insert(n.begin(), '1');
}

// ---- Binary rounding of a fraction.

// A natural number in 32-bit limbs, least significant first, no zero limb
// at the top.
class Natural {
   public:
    // Zero is stored as no limbs at all, which is what is_zero, bits and compare rely on.
    explicit Natural(std::uint64_t n = 0) {
        for (; n > 0; n >>= 32) limbs_.push_back(static_cast<std::uint32_t>(n));
    }

    bool is_zero() const { return limbs_.empty(); }
    int bits() const {
        if (limbs_.empty()) return 0;
        // __builtin_clz is undefined for 0, so this needs the top limb to be nonzero. For 2^32
        // there are two limbs, the top one 1: 32 + 32 - 31 = 33 bits.
        return static_cast<int>(32 * (limbs_.size() - 1)) + 32 - __builtin_clz(limbs_.back());
    }
    bool odd() const { return !limbs_.empty() && (limbs_[0] & 1) != 0; }
    // Gives the number modulo 2^64; round_fraction calls it only once the quotient has at most
    // `precision` bits, so nothing is cut off there.
    std::uint64_t low_bits() const {
        std::uint64_t n = 0;
        for (std::size_t i = std::min<std::size_t>(limbs_.size(), 2); i-- > 0;)
            n = n << 32 | limbs_[i];
        return n;
    }

    // The sum cannot overflow 64 bits, as (2^32 - 1)^2 + 2^32 - 1 is below 2^64. factor must not
    // be 0, since the zero limbs it would leave are not trimmed. Zero itself has no limbs and
    // simply becomes addend.
    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry > 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    Natural shifted(int count) const {
        Natural n;
        n.limbs_.assign(static_cast<std::size_t>(count / 32), 0);
        std::uint32_t carry = 0;
        for (const std::uint32_t limb : limbs_) {
            const int shift = count % 32;
            n.limbs_.push_back(limb << shift | carry);
            // A shift by whole limbs needs its own case, because shifting a 32-bit limb by 32 is
            // undefined.
            carry = shift == 0 ? 0 : limb >> (32 - shift);
        }
        n.limbs_.push_back(carry);
        n.trim();
        return n;
    }

    friend int compare(const Natural& a, const Natural& b) {
        // More limbs means a larger number only because no top limb is zero.
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

    // this -= other, where other <= this.
    void subtract(const Natural& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t d = static_cast<std::int64_t>(limbs_[i]) - borrow -
                             (i < other.limbs_.size() ? other.limbs_[i] : 0);
            // A negative difference borrows 2^32 from the next limb: 0 - 1 gives -1, stored as
            // 0xFFFFFFFF with borrow 1.
            borrow = d < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
        }
        trim();
    }

    // Long division one bit at a time: the quotient, `this` the remainder.
    Natural divide(const Natural& divisor) {
        Natural quotient;
        // Starting at the difference in length keeps the remainder below twice each shifted
        // divisor, so one subtraction a bit is enough. 7 / 2 takes off 4, then 2, giving quotient
        // 3 and remainder 1. A longer divisor skips the loop and leaves quotient 0. The divisor
        // must not be zero.
        for (int bit = bits() - divisor.bits(); bit >= 0; --bit) {
            const Natural part = divisor.shifted(bit);
            if (compare(*this, part) < 0) continue;
            subtract(part);
            quotient = quotient.plus_bit(bit);
        }
        return quotient;
    }

   private:
    Natural plus_bit(int bit) const {
        Natural n = *this;
        const auto limb = static_cast<std::size_t>(bit / 32);
        // divide sets the highest bit first, so the vector grows at most once and its new top limb
        // is nonzero at once.
        if (n.limbs_.size() <= limb) n.limbs_.resize(limb + 1, 0);
        n.limbs_[limb] |= std::uint32_t{1} << (bit % 32);
        return n;
    }
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// A binary floating-point value: magnitude * 2^exponent.
struct Binary {
    std::uint64_t magnitude = 0;
    int exponent = 0;
};

// numerator / denominator rounded to `precision` significant bits, ties to
// even, with no exponent below `min_exponent` (where the subnormals are).
Binary round_fraction(const Natural& numerator, const Natural& denominator, int precision,
                      int min_exponent) {
    if (numerator.is_zero()) return {};
    // From the bit lengths alone, the quotient at this exponent has `precision` bits or one more,
    // and the loop corrects the second case. If min_exponent is the larger, the quotient may be
    // shorter; that is a subnormal and is kept.
    int exponent = std::max(numerator.bits() - denominator.bits() - precision, min_exponent);
    for (;;) {
        Natural top = exponent < 0 ? numerator.shifted(-exponent) : numerator;
        const Natural bottom = exponent > 0 ? denominator.shifted(exponent) : denominator;
        Natural quotient = top.divide(bottom);
        if (quotient.bits() > precision) {
            ++exponent;
            continue;
        }
        if (quotient.bits() < precision && exponent > min_exponent) {
            --exponent;
            continue;
        }
        Binary result{quotient.low_bits(), exponent};
        // divide has left the remainder in top, so twice it against bottom tells which side of one
        // half it lies on. 16777217 at 24 bits gives quotient 8388608, exponent 1 and remainder 1:
        // a tie, and the even quotient stays, meaning 16777216.
        const int half = compare(top.shifted(1), bottom);
        if (half > 0 || (half == 0 && quotient.odd())) ++result.magnitude;
        // Rounding up can only overshoot to exactly 2^precision, so halving it loses no bit.
        if (result.magnitude >> precision != 0) {
            result.magnitude >>= 1;
            ++result.exponent;
        }
        return result;
    }
}

// The value is below 2 to the power returned, and a nonzero one is at least half of that, so a
// result above 1024 or 128 means too large for a double or a float.
int top_bit(const Binary& b) {
    int bits = 0;
    for (std::uint64_t m = b.magnitude; m > 0; m >>= 1) ++bits;
    return bits + b.exponent;
}

// value = digits * 10^exponent10, as the nearest float by way of the
// nearest double; none when either is infinite.
std::optional<float> nearest_float(const std::string& digits, int exponent10) {
    Natural numerator;
    for (const char c : digits) numerator.multiply_add(10, static_cast<std::uint32_t>(c - '0'));
    Natural denominator(1);
    for (int i = 0; i < std::abs(exponent10); ++i)
        (exponent10 > 0 ? numerator : denominator).multiply_add(10, 0);
    // Going through the double matters: 16777217.0000000001 becomes 16777217 here, then ties to
    // 16777216, while rounding straight to float would give 16777218. The last argument is the
    // exponent of the smallest subnormal double, as -149 is for float.
    const Binary as_double = round_fraction(numerator, denominator, 53, -1074);
    if (top_bit(as_double) > 1024) return std::nullopt;
    const Natural double_value(as_double.magnitude);
    const Binary as_float =
        as_double.exponent >= 0
            ? round_fraction(double_value.shifted(as_double.exponent), Natural(1), 24, -149)
            : round_fraction(double_value, Natural(1).shifted(-as_double.exponent), 24, -149);
    if (top_bit(as_float) > 128) return std::nullopt;
    // magnitude is at most 2^24 and the exponent at least -149, so neither the cast nor ldexp
    // rounds again.
    return std::ldexp(static_cast<float>(as_float.magnitude), as_float.exponent);
}

}  // namespace

std::string exact_fixed(double value, int decimals) {
    // |value| = mantissa * 2^exponent with an integer mantissa.
    int exponent = 0;
    // frexp gives a fraction from 0.5 up to 1, or 0 for zero; a double has 53 significant bits, so
    // scaling by 2^53 makes it a whole number.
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
    const std::size_t int_digits = all.size() - static_cast<std::size_t>(point);
    std::string kept =
        all.substr(0, int_digits + static_cast<std::size_t>(std::min(point, decimals)));
    kept.append(static_cast<std::size_t>(std::max(0, decimals - point)), '0');
    // The first dropped digit decides alone, since the digits are exact: 0.125 to two decimals
    // sees the 5 and becomes 0.13.
    if (decimals < point && all[int_digits + static_cast<std::size_t>(decimals)] >= '5')
        add_one(kept);
    // Counted from the right end, so that a digit added by add_one falls before the point.
    const std::size_t whole = kept.size() - static_cast<std::size_t>(decimals);
    std::string text = kept.substr(0, whole);
    if (decimals > 0) text += "." + kept.substr(whole);
    return std::signbit(value) ? "-" + text : text;
}

std::optional<float> exact_point_size(std::string_view text) {
    static const std::regex kNumber(
        "[ \\t\\n\\v\\f\\r]*([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[EeDd]([+-]?[0-9]+))?");
    std::match_results<std::string_view::const_iterator> match;
    // match_continuous ties the match to the front of the text, and whatever follows the number is
    // ignored: "12e" reads as 12, its exponent part being optional.
    if (!std::regex_search(text.begin(), text.end(), match, kNumber,
                           std::regex_constants::match_continuous))
        return 0.0f;
    const std::string whole = match[2].str();
    const std::string decimals = match[3].str();
    if (whole.empty() && decimals.empty()) return 0.0f;  // no digit: no number
    const float sign = match[1].str() == "-" ? -1.0f : 1.0f;
    std::string digits = whole + decimals;
    // Leading zeros must go, or scale below would come out too large. With zeros only,
    // find_first_not_of returns npos and the min erases the whole string.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) return sign * 0.0f;
    // Exponents this far out are 0 or infinite whatever the digits.
    long exponent = -static_cast<long>(decimals.size());
    const std::string written = match[4].str();
    const std::size_t first = written.find_first_not_of("+-0");
    const bool huge = first != std::string::npos && written.size() - first > 6;
    // The leading "0" gives stol a digit to read when the exponent is absent or all zeros. Beyond
    // six significant digits the value is capped, so stol cannot overflow.
    const long magnitude =
        huge ? 1000000 : std::stol("0" + written.substr(std::min(first, written.size())));
    exponent += written[0] == '-' ? -magnitude : magnitude;
    // The value is 0.digits * 10^scale: "1.5e3" has digits 15, exponent 2 and scale 4, so 0.15 *
    // 10^4. Testing scale first also bounds the powers of ten that nearest_float multiplies out.
    const long scale = exponent + static_cast<long>(digits.size());
    if (scale > 400) return std::nullopt;
    if (scale < -400) return sign * 0.0f;
    const std::optional<float> value = nearest_float(digits, static_cast<int>(exponent));
    if (!value) return std::nullopt;
    return sign * *value;
}
