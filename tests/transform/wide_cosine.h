// A cosine to about 280 bits made from integer arithmetic alone, to check
// the program's double-double cosine against: it shares no code, no
// constant and no floating-point step with it. pi comes from Machin's
// formula, the cosine from its Taylor series, both summed in fixed point
// with 288 fractional bits held in 32-bit limbs. Slow (a few microseconds a
// value), so the tests call it where a long double cannot decide.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace zovik::transform_testing {

class wide {
 public:
  static constexpr int fraction_limbs = 9;
  static constexpr int limbs = fraction_limbs + 1;  // and one of whole part

  static wide whole(std::uint32_t n) {
    wide w;
    w.limb_[fraction_limbs] = n;
    return w;
  }

  // Exact for |x| < 2^32 whose last bit lies at or above 2^-288, which holds
  // for every double the tests pass (the smallest are about 2^-110).
  static wide of(double x) {
    wide w;
    w.negative_ = x < 0;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);  // x = fraction * 2^exponent
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int bit = exponent - 53 + 32 * fraction_limbs;  // where the mantissa's lowest bit goes
    for (; mantissa != 0; mantissa >>= 1, ++bit)
      if ((mantissa & 1) != 0 && bit >= 0) w.limb_[std::size_t(bit / 32)] |= std::uint32_t{1} << (bit % 32);
    return w;
  }

  bool is_zero() const {
    for (std::uint32_t l : limb_)
      if (l != 0) return false;
    return true;
  }

  friend wide operator-(wide a) {
    a.negative_ = !a.negative_;
    return a;
  }

  friend wide operator+(const wide& a, const wide& b) {
    if (a.negative_ == b.negative_) return with_sign(add_magnitudes(a, b), a.negative_);
    if (compare_magnitudes(a, b) >= 0) return with_sign(subtract_magnitudes(a, b), a.negative_);
    return with_sign(subtract_magnitudes(b, a), b.negative_);
  }

  friend wide operator-(const wide& a, const wide& b) { return a + -b; }

  friend bool operator<(const wide& a, const wide& b) {
    const wide difference = a - b;
    return difference.negative_ && !difference.is_zero();
  }

  // The product, truncated to 288 fractional bits.
  friend wide operator*(const wide& a, const wide& b) {
    std::array<std::uint32_t, 2 * limbs> product{};
    for (int i = 0; i < limbs; ++i) {
      std::uint64_t carry = 0;
      for (int j = 0; j < limbs; ++j) {
        const std::uint64_t t = std::uint64_t{a.limb_[std::size_t(i)]} * b.limb_[std::size_t(j)] +
                                product[std::size_t(i + j)] + carry;
        product[std::size_t(i + j)] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      product[std::size_t(i + limbs)] = static_cast<std::uint32_t>(carry);
    }
    wide w;
    for (int i = 0; i < limbs; ++i) w.limb_[std::size_t(i)] = product[std::size_t(i + fraction_limbs)];
    w.negative_ = a.negative_ != b.negative_;
    return w;
  }

  friend wide operator*(wide a, std::uint32_t m) {
    std::uint64_t carry = 0;
    for (std::uint32_t& l : a.limb_) {
      const std::uint64_t t = std::uint64_t{l} * m + carry;
      l = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    return a;
  }

  // The quotient, truncated toward zero.
  friend wide operator/(wide a, std::uint32_t d) {
    std::uint64_t rest = 0;
    for (int i = limbs; i-- > 0;) {
      const std::uint64_t t = rest << 32 | a.limb_[std::size_t(i)];
      a.limb_[std::size_t(i)] = static_cast<std::uint32_t>(t / d);
      rest = t % d;
    }
    return a;
  }

 private:
  static wide with_sign(wide w, bool negative) {
    w.negative_ = negative;
    return w;
  }
  static int compare_magnitudes(const wide& a, const wide& b) {
    for (int i = limbs; i-- > 0;)
      if (a.limb_[std::size_t(i)] != b.limb_[std::size_t(i)]) return a.limb_[std::size_t(i)] < b.limb_[std::size_t(i)] ? -1 : 1;
    return 0;
  }
  static wide add_magnitudes(const wide& a, const wide& b) {
    wide w;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs; ++i) {
      const std::uint64_t t = std::uint64_t{a.limb_[i]} + b.limb_[i] + carry;
      w.limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    return w;
  }
  // |a| - |b| for |a| >= |b|.
  static wide subtract_magnitudes(const wide& a, const wide& b) {
    wide w;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < limbs; ++i) {
      const std::uint64_t t = std::uint64_t{a.limb_[i]} - b.limb_[i] - borrow;
      w.limb_[i] = static_cast<std::uint32_t>(t);
      borrow = (t >> 32) != 0 ? 1 : 0;
    }
    return w;
  }

  std::array<std::uint32_t, limbs> limb_{};  // least significant first
  bool negative_ = false;
};

// arctan(1/m) = sum over n of (-1)^n / ((2n + 1) m^(2n + 1)).
inline wide arctan_of_reciprocal(std::uint32_t m) {
  wide sum, power = wide::whole(1) / m;
  for (std::uint32_t n = 0; !power.is_zero(); ++n) {
    const wide term = power / (2 * n + 1);
    sum = n % 2 == 0 ? sum + term : sum - term;
    power = power / (m * m);
  }
  return sum;
}

// pi = 16 arctan(1/5) - 4 arctan(1/239).
inline const wide& wide_pi() {
  static const wide pi = arctan_of_reciprocal(5) * 16 - arctan_of_reciprocal(239) * 4;
  return pi;
}

// The Taylor series of cos r (first = 0) or sin r (first = 1).
inline wide taylor(const wide& r, int first) {
  const wide z = r * r;
  wide term = first == 0 ? wide::whole(1) : r, sum = term;
  for (std::uint32_t n = std::uint32_t(first); !term.is_zero(); n += 2) {
    term = -(term * z / ((n + 1) * (n + 2)));
    sum = sum + term;
  }
  return sum;
}

// cos x for |x| < 2^20, to within about 2^-280: x less the nearest
// multiple q of pi/2, then cos or sin of the rest as q mod 4 says.
inline wide wide_cos(double x) {
  const double a = std::fabs(x);
  const auto q = static_cast<std::uint32_t>(std::floor(a / (3.141592653589793 / 2) + 0.5));
  const wide r = wide::of(a) - wide_pi() / 2 * q;
  const wide value = taylor(r, int(q % 2));
  return q % 4 == 1 || q % 4 == 2 ? -value : value;
}

// Whether r is the double nearest to `exact`: `exact` lies strictly between
// the midpoints of r and its two neighbours.
inline bool is_nearest_double(double r, const wide& exact) {
  const wide twice = exact * 2;
  return wide::of(r) + wide::of(std::nextafter(r, -2.0)) < twice &&
         twice < wide::of(r) + wide::of(std::nextafter(r, 2.0));
}

}  // namespace zovik::transform_testing
