// Compares the basis by multiplication (basis_row, bernstein_value) with the
// specified pow route (bernstein_basis), bit for bit, for every (i, n) with
// 0 <= i <= n <= 19.
//
//   basis_check            the chosen parameters below; runs in seconds
//   basis_check --sweep    every single-precision value in [0, 1], on every
//                          core, listing where the plain product (the powers
//                          multiplied out with no rounding test) rounds
//                          otherwise than the pow route
//
// Exit status 0 when every value agrees, 1 otherwise.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "basis.h"

namespace {

using arcwright::max_degree;

float from_bits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

std::uint32_t to_bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// Where the plain product rounds otherwise than the pow route: found by
// --sweep, and kept here so that every run holds the inputs on which a
// missing or broken rounding test gives other bits.
struct Flip {
  int i;
  int n;
  std::uint32_t t;
};

const Flip flips[] = {
#include "basis_flips.inc"
};

// The sweep that listed them ran with x86-64 glibc's pow. Which products the
// plain product rounds otherwise is a property of the pow it is compared
// with, and another C library's or another machine's may round some of them
// alike. So only there must every listed case still be a flip, and the
// chosen parameters hold some; everywhere, the routines must agree at them,
// and the summary says how many are no flips here.
#if defined(__x86_64__) && defined(__GLIBC__)
constexpr bool flips_listed_here = true;
#else
constexpr bool flips_listed_here = false;
#endif

struct Binomials {
  double row[max_degree + 1][max_degree + 1];
  Binomials() {
    for (int n = 0; n <= max_degree; ++n)
      arcwright::binomial_row(n, row[n]);
  }
};

// The specified route's values for one t, with each pow computed once:
// bernstein_basis(i, n, t) is pow(s, n - i) * (pow(t, i) * C(n, i)).
struct PowRoute {
  double t_power[max_degree + 1];
  double s_power[max_degree + 1];
  explicit PowRoute(float t) {
    const float s = 1.0f - t;
    for (int k = 0; k <= max_degree; ++k) {
      t_power[k] = std::pow(static_cast<double>(t), static_cast<double>(k));
      s_power[k] = std::pow(static_cast<double>(s), static_cast<double>(k));
    }
  }
  float value(int i, int n, const Binomials &binomials) const {
    return static_cast<float>(s_power[n - i] *
                              (t_power[i] * binomials.row[n][i]));
  }
};

float plain_value(int i, int n, float t, const Binomials &binomials) {
  double r[max_degree + 1];
  arcwright::multiplied_row(n, t, binomials.row[n], r);
  return static_cast<float>(r[i]);
}

struct Tally {
  std::uint64_t cases = 0;
  std::uint64_t differences = 0;
  std::uint64_t pow_routes = 0;
  std::uint64_t flips = 0;
  void add(const Tally &other) {
    cases += other.cases;
    differences += other.differences;
    pow_routes += other.pow_routes;
    flips += other.flips;
  }
};

void report_difference(const char *what, int i, int n, float t, float got,
                       float expected) {
  std::printf("DIFFERENCE %s: i=%d n=%d t=%a (0x%08" PRIx32 "): %a, the pow "
              "route gives %a\n",
              what, i, n, static_cast<double>(t), to_bits(t),
              static_cast<double>(got), static_cast<double>(expected));
}

// Every (i, n) at one t: the row and, where asked, the single value, against
// the pow route. Calls `on_flip` where the plain product rounds otherwise.
// What check_parameter compares besides the row.
struct Checks {
  bool single_values = false; // bernstein_value too
  bool reference = false;     // the cheap reference against bernstein_basis
};

template <typename OnFlip>
void check_parameter(float t, const Binomials &binomials, Checks checks,
                     Tally &tally, OnFlip on_flip) {
  const PowRoute route(t);
  // The cheap reference must be the specified routine itself.
  if (checks.reference)
    for (int n = 0; n <= max_degree; ++n)
      for (int i = 0; i <= n; ++i)
        if (to_bits(route.value(i, n, binomials)) !=
            to_bits(*arcwright::bernstein_basis(i, n, t))) {
          ++tally.differences;
          report_difference("reference", i, n, t, route.value(i, n, binomials),
                            *arcwright::bernstein_basis(i, n, t));
        }
  for (int n = 0; n <= max_degree; ++n) {
    float row[max_degree + 1];
    tally.pow_routes += arcwright::basis_row(n, t, binomials.row[n], row);
    double plain[max_degree + 1];
    arcwright::multiplied_row(n, t, binomials.row[n], plain);
    for (int i = 0; i <= n; ++i) {
      const float expected = route.value(i, n, binomials);
      ++tally.cases;
      if (to_bits(row[i]) != to_bits(expected)) {
        ++tally.differences;
        report_difference("basis_row", i, n, t, row[i], expected);
      }
      if (checks.single_values) {
        const float value = *arcwright::bernstein_value(i, n, t);
        if (to_bits(value) != to_bits(expected)) {
          ++tally.differences;
          report_difference("bernstein_value", i, n, t, value, expected);
        }
      }
      const auto plain_value = static_cast<float>(plain[i]);
      if (arcwright::power_domain(t, 1.0f - t) ==
              arcwright::PowerDomain::bounded &&
          to_bits(plain_value) != to_bits(expected)) {
        ++tally.flips;
        on_flip(i, n, t);
      }
    }
  }
}

// The parameters of a quick run, as bit patterns.
std::vector<std::uint32_t> chosen_parameters() {
  std::vector<std::uint32_t> bits;
  const std::uint32_t one = to_bits(1.0f);
  // Every 1024th value in [0, 1], and every 16384th in [-1, 0].
  for (std::uint32_t pattern = 0; pattern <= one; pattern += 1024) {
    bits.push_back(pattern);
    if (pattern % 16384 == 0)
      bits.push_back(pattern | 0x80000000u);
  }
  // Powers of two from the smallest subnormal to the largest finite, with
  // their neighbours, of both signs.
  for (int exponent = -149; exponent <= 127; ++exponent)
    for (float sign : {1.0f, -1.0f}) {
      const float power = sign * std::ldexp(1.0f, exponent);
      for (std::uint32_t step = 0; step <= 2; ++step) {
        bits.push_back(to_bits(power) + step);
        bits.push_back(to_bits(power) - step);
      }
    }
  // 1 - 2**-k and its neighbours: s = 2**-k, the smallest s there is.
  for (int k = 1; k <= 24; ++k) {
    const float value = 1.0f - std::ldexp(1.0f, -k);
    for (std::uint32_t step = 0; step <= 2; ++step) {
      bits.push_back(to_bits(value) + step);
      bits.push_back(to_bits(value) - step);
    }
  }
  // Around 0.5, where many values are exact or halfway.
  for (std::uint32_t step = 0; step < 4096; ++step) {
    bits.push_back(to_bits(0.5f) + step);
    bits.push_back(to_bits(0.5f) - step);
  }
  // Above 1 and below -1 up to 2**20 in magnitude: every 4096th value.
  for (std::uint32_t pattern = one; pattern <= to_bits(0x1p20f);
       pattern += 4096) {
    bits.push_back(pattern);
    bits.push_back(pattern | 0x80000000u);
  }
  // Subnormals, zeros of both signs, infinities, NaN (quiet, with a payload
  // and negative), the largest finite values.
  for (std::uint32_t pattern = 1; pattern < 0x00800000u; pattern += 8191) {
    bits.push_back(pattern);
    bits.push_back(pattern | 0x80000000u);
  }
  for (std::uint32_t pattern :
       {0x00000000u, 0x80000000u, 0x7f800000u, 0xff800000u, 0x7fc00000u,
        0x7fc12345u, 0xffc00000u, 0x7f7fffffu, 0xff7fffffu})
    bits.push_back(pattern);
  for (const Flip &flip : flips)
    bits.push_back(flip.t);
  return bits;
}

// Runs work(begin, end, tally) over [0, count) in chunks on every thread.
template <typename Work>
Tally in_parallel(std::uint64_t count, unsigned threads, Work work) {
  std::atomic<std::uint64_t> next{0};
  std::mutex mutex;
  Tally total;
  auto run = [&]() {
    Tally tally;
    constexpr std::uint64_t chunk = 1u << 12;
    for (std::uint64_t begin; (begin = next.fetch_add(chunk)) < count;)
      work(begin, std::min(count, begin + chunk), tally);
    const std::lock_guard<std::mutex> lock(mutex);
    total.add(tally);
  };
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < threads; ++k)
    pool.emplace_back(run);
  for (std::thread &thread : pool)
    thread.join();
  return total;
}

int quick_run(unsigned threads) {
  const auto started = std::chrono::steady_clock::now();
  const Binomials binomials;
  const std::vector<std::uint32_t> parameters = chosen_parameters();
  Tally tally =
      in_parallel(parameters.size(), threads,
                  [&](std::uint64_t begin, std::uint64_t end, Tally &part) {
                    for (std::uint64_t index = begin; index < end; ++index) {
                      // The single value shares the powers and the test with
                      // the row, and the reference the specified routine's
                      // arithmetic: each is checked at a share of the
                      // parameters, and at the flips below.
                      Checks checks;
                      checks.single_values = index % 16 == 0;
                      checks.reference = index % 64 == 0;
                      check_parameter(from_bits(parameters[index]), binomials,
                                      checks, part, [](int, int, float) {});
                    }
                  });
  // Every listed flip must still be one where it was listed, and the
  // routines must agree there everywhere.
  int missing = 0;
  for (const Flip &flip : flips) {
    const float t = from_bits(flip.t);
    const float expected = PowRoute(t).value(flip.i, flip.n, binomials);
    const float plain = plain_value(flip.i, flip.n, t, binomials);
    if (to_bits(plain) == to_bits(expected)) {
      ++missing;
      if (flips_listed_here)
        std::printf("NOT A FLIP: i=%d n=%d t=%a\n", flip.i, flip.n,
                    static_cast<double>(t));
    }
    const float value = *arcwright::bernstein_value(flip.i, flip.n, t);
    if (to_bits(value) != to_bits(expected)) {
      ++tally.differences;
      report_difference("bernstein_value", flip.i, flip.n, t, value, expected);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();
  std::printf("parameters: %zu, cases: %" PRIu64 ", differences: %" PRIu64
              ", pow routes: %" PRIu64 ", plain-product flips among them: "
              "%" PRIu64 ", listed flips: %zu (not flips: %d%s), %.1f s\n",
              parameters.size(), tally.cases, tally.differences,
              tally.pow_routes, tally.flips, sizeof(flips) / sizeof(flips[0]),
              missing,
              flips_listed_here ? ""
                                : "; listed with x86-64 glibc's pow, not "
                                  "this platform's",
              seconds);
  if (tally.differences != 0)
    return 1;
  return !flips_listed_here || (missing == 0 && tally.flips > 0) ? 0 : 1;
}

int sweep(unsigned threads) {
  const auto started = std::chrono::steady_clock::now();
  const Binomials binomials;
  const std::uint32_t count = to_bits(1.0f) + 1;
  std::mutex mutex;
  std::vector<Flip> found;
  std::atomic<std::uint64_t> outside{0};
  const Tally total = in_parallel(
      count, threads, [&](std::uint64_t begin, std::uint64_t end, Tally &part) {
        std::vector<Flip> mine;
        for (std::uint64_t bits = begin; bits < end; ++bits) {
          const float t = from_bits(static_cast<std::uint32_t>(bits));
          // Outside the bounded domain basis_row is the specified routine
          // itself (the quick run checks that); counted, not recomputed.
          if (arcwright::power_domain(t, 1.0f - t) ==
              arcwright::PowerDomain::outside) {
            constexpr int row_values = (max_degree + 1) * (max_degree + 2) / 2;
            part.cases += row_values;
            part.pow_routes += row_values;
            ++outside;
            continue;
          }
          check_parameter(t, binomials, Checks{}, part,
                          [&mine](int i, int n, float flipped) {
                            mine.push_back(Flip{i, n, to_bits(flipped)});
                          });
        }
        const std::lock_guard<std::mutex> lock(mutex);
        found.insert(found.end(), mine.begin(), mine.end());
      });
  std::sort(found.begin(), found.end(), [](const Flip &a, const Flip &b) {
    return a.t != b.t ? a.t < b.t : (a.n != b.n ? a.n < b.n : a.i < b.i);
  });
  for (const Flip &flip : found)
    std::printf("    {%d, %d, 0x%08" PRIx32 "u}, // t = %a\n", flip.i, flip.n,
                flip.t, static_cast<double>(from_bits(flip.t)));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();
  std::printf("sweep of [0, 1] on %u threads: parameters: %" PRIu32
              " (outside the bounded domain: %" PRIu64 "), cases: %" PRIu64
              ", differences: %" PRIu64 ", pow routes: %" PRIu64
              ", plain-product flips: %" PRIu64 ", %.0f s\n",
              threads, count, outside.load(), total.cases, total.differences,
              total.pow_routes, total.flips, seconds);
  return total.differences == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  const bool sweeping = argc > 1 && std::strcmp(argv[1], "--sweep") == 0;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  if (argc > 1 + sweeping)
    threads = std::max(1, std::atoi(argv[1 + sweeping]));
  return sweeping ? sweep(threads) : quick_run(threads);
}
