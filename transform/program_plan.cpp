#include "transform/program_plan.h"

#include <algorithm>
#include <array>

#include "transform/male_cos.h"
#include "transform/program_ops.h"

// The steps run in one function that x86 GCC and clang compile twice, for
// AVX2 and for the baseline, choosing the version once when the program
// loads; the kernels are plain loops that either version vectorises.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__ELF__)
#define ZOVIK_PLAN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZOVIK_PLAN_CLONES
#endif

#if defined(__GNUC__)
#define ZOVIK_PLAN_INLINE [[gnu::always_inline]] inline
// An empty statement that claims to change x: it keeps the compiler from
// vectorising a loop across the repetitions of a nest, whose steps are known
// only at run time (that would take gathers and run-time overlap checks);
// the runs inside each repetition still vectorise.
#define ZOVIK_PLAN_SERIAL(x) __asm__("" : "+r"(x))
#else
#define ZOVIK_PLAN_INLINE inline
#define ZOVIK_PLAN_SERIAL(x) static_cast<void>(x)
#endif

namespace zovik::detail {

namespace {

// What a step does. A nest's routine also names its kind of operation, its
// shape (which sources fall: bit 0 the first, bit 1 the second) and the form
// of its inner loop.
enum routine : std::uint8_t {
  r_end,
  r_sync,
  r_bad_code,
  r_move_list,
  r_add_list,
  r_sub_list,
  r_rotate_list,
  r_nest,  // first of the nest routines, see nest_routine
};

enum nest_kind { k_move, k_add, k_sub, k_rotate };

// Inner loops: one operation, two, four, a multiple of eight, any length.
enum inner_form { i_one, i_two, i_four, i_eights, i_any, inner_forms };

constexpr int nest_routine(int kind, int shape, int inner) { return r_nest + (kind * 4 + shape) * inner_forms + inner; }

constexpr std::int16_t grouped_codes[] = {op_move, op_add, op_sub, op_rotate};

bool is_element(int index) { return index >= 0 && index < 256; }
bool is_cosine(int index) { return index >= 0 && index < 4 * 256 + 4; }

int kind_of(std::int16_t code) {
  switch (code) {
    case op_move: return k_move;
    case op_add: return k_add;
    case op_sub: return k_sub;
    default: return k_rotate;
  }
}

int inner_of(int length) {
  if (length == 1) return i_one;
  if (length == 2) return i_two;
  if (length == 4) return i_four;
  if (length % 8 == 0) return i_eights;
  return i_any;
}

// The offsets and counts stored in a step are 16-bit.
constexpr std::size_t offset_limit = 0xFFFF;

// Candidates tried as the second member of a nest.
constexpr int nest_candidates = 16;

}  // namespace

program_plan::program_plan(const std::int16_t* program) {
  std::vector<operation> pass;
  std::array<bool, 256> written{};  // destinations of the operations in `pass`
  std::array<bool, 256> agrees{};   // D[e] is known to equal S[e] (rule 4)
  const auto close_group = [&] {
    flush(pass);
    written.fill(false);
  };
  for (const std::int16_t* word = program; *word > op_end && usable_; word += 1 + operand_words(*word)) {
    const std::int16_t code = *word;
    step s{};
    if (code == op_sync_range || code == op_sync_all) {
      close_group();
      const int first = code == op_sync_all ? 0 : word[1], last = code == op_sync_all ? 255 : word[2];
      if (last >= first) {
        if (!is_element(first) || !is_element(last)) {
          usable_ = false;
          break;
        }
        add_sync(first, last, agrees);
      }
    } else if (code != op_copy && code != op_move && code != op_add && code != op_sub && code != op_rotate) {
      close_group();
      s.routine = r_bad_code;
      s.code = code;
      steps_.push_back(s);
    } else {
      const int words = operand_words(code);
      for (int k = 1; k <= words && k <= 3; ++k)
        if (!is_element(word[k])) usable_ = false;
      if (code == op_rotate && (!is_cosine(word[4]) || !is_cosine(word[5]))) usable_ = false;
      if (!usable_) break;
      operation op{code, std::uint8_t(word[1]), std::uint8_t(word[1]), std::uint8_t(word[1]), 0, 0};
      if (code != op_copy) op.a = op.b = std::uint8_t(word[2]);
      if (code == op_add || code == op_sub || code == op_rotate) op.b = std::uint8_t(word[3]);
      if (code == op_rotate) op.i = std::uint16_t(word[4]), op.j = std::uint16_t(word[5]);
      if (code == op_copy) op.code = op_move;  // D[d] = S[d]
      const int d = op.d;
      const bool copies = op.code == op_move && op.a == d;
      if (copies && agrees[d]) continue;  // rule 4: changes nothing
      if (written[d]) close_group();
      written[d] = true;
      agrees[d] = copies;
      pass.push_back(op);
    }
  }
  close_group();
  steps_.push_back(step{});  // r_end
  if (steps_.size() > offset_limit || list_d_.size() > offset_limit || cosine_i_.size() > offset_limit)
    usable_ = false;
  resolve_cosines();
}

// Synchronises entries first to last. An entry whose D is known to equal its
// S (rule 4) needs no copy; the copies left are gathered into ranges, and a
// gap of fewer than sync_gap entries that need none is copied along with
// them rather than split off, a copy of equal values being harmless.
void program_plan::add_sync(int first, int last, std::array<bool, 256>& agrees) {
  for (int e = first; e <= last;) {
    if (agrees[std::size_t(e)]) {
      ++e;
      continue;
    }
    int end = e + 1;  // one past the last entry to copy
    for (int gap = 0, f = end; f <= last && gap < sync_gap; ++f) {
      if (agrees[std::size_t(f)]) {
        ++gap;
      } else {
        gap = 0;
        end = f + 1;
      }
    }
    step s{};
    s.routine = r_sync;
    s.d = std::uint8_t(e);
    s.count = std::uint16_t(end - e);
    steps_.push_back(s);
    e = end;
  }
  std::fill(agrees.begin() + first, agrees.begin() + last + 1, true);
}

void program_plan::add_cosines(const operation& op) {
  cosine_i_.push_back(op.i);
  cosine_j_.push_back(op.j);
}

// Emits the operations of one group, code by code.
void program_plan::flush(std::vector<operation>& pass) {
  std::vector<operation> ops;
  for (const std::int16_t code : grouped_codes) {
    ops.clear();
    for (const operation& op : pass)
      if (op.code == code) ops.push_back(op);
    if (!ops.empty()) emit(ops, code);
  }
  pass.clear();
}

// Splits operations of one code with distinct destinations into runs (rule
// 2), gathers the runs into nests (rule 3) and emits the nests and one list
// of the operations that fit no nest.
void program_plan::emit(std::vector<operation>& ops, std::int16_t code) {
  std::sort(ops.begin(), ops.end(), [](const operation& x, const operation& y) { return x.d < y.d; });
  operations_ += ops.size();

  struct run {
    std::size_t first;  // in ops
    int length;
    int shape;          // bit 0: the first source falls; bit 1: the second
    bool taken = false;
  };
  std::vector<run> runs;
  const auto unit = [](int stride) { return stride == 1 || stride == -1; };
  for (std::size_t k = 0; k < ops.size();) {
    std::size_t end = k + 1;
    int shape = 0;
    if (end < ops.size() && ops[end].d == ops[k].d + 1) {
      const int sa = ops[end].a - ops[k].a, sb = ops[end].b - ops[k].b;
      if (unit(sa) && unit(sb)) {
        shape = (sa < 0 ? 1 : 0) | (sb < 0 ? 2 : 0);
        while (end < ops.size() && ops[end].d == ops[end - 1].d + 1 && ops[end].a - ops[end - 1].a == sa &&
               ops[end].b - ops[end - 1].b == sb)
          ++end;
      }
    }
    runs.push_back({k, int(end - k), shape});
    k = end;
  }

  // The run starting at each destination, if any.
  std::array<int, 256> run_at;
  run_at.fill(-1);
  for (std::size_t r = 0; r < runs.size(); ++r) run_at[ops[runs[r].first].d] = int(r);
  const auto alike = [&](const run& x, const run& y) { return x.length == y.length && x.shape == y.shape; };

  // The run that follows `r` in a nest with steps (dd, da, db), or -1.
  const auto follower = [&](const run& r, int dd, int da, int db) {
    const operation& o = ops[r.first];
    const int d = o.d + dd, a = o.a + da, b = o.b + db;
    if (!is_element(d) || !is_element(a) || !is_element(b) || run_at[d] < 0) return -1;
    const run& next = runs[std::size_t(run_at[d])];
    const operation& n = ops[next.first];
    return !next.taken && alike(next, r) && n.a == a && n.b == b ? run_at[d] : -1;
  };

  std::vector<operation> rest;
  std::vector<int> chain, best;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].taken) continue;
    runs[r].taken = true;
    const operation& o = ops[runs[r].first];
    // The second member that gives the longest nest.
    best.assign(1, int(r));
    int tried = 0;
    for (std::size_t c = r + 1; c < runs.size() && tried < nest_candidates; ++c) {
      if (runs[c].taken || !alike(runs[c], runs[r])) continue;
      ++tried;
      const operation& n = ops[runs[c].first];
      const int dd = n.d - o.d, da = n.a - o.a, db = n.b - o.b;
      chain.assign(1, int(r));
      for (int next = int(c); next >= 0; next = follower(runs[std::size_t(next)], dd, da, db)) {
        chain.push_back(next);
        runs[std::size_t(next)].taken = true;  // for now: a nest visits each run once
      }
      for (std::size_t m = 1; m < chain.size(); ++m) runs[std::size_t(chain[m])].taken = false;
      if (chain.size() > best.size()) best = chain;
    }
    for (const int m : best) runs[std::size_t(m)].taken = true;

    const int length = runs[r].length;
    const std::size_t count = best.size();
    if (count * std::size_t(length) < std::size_t(shortest_nest)) {
      for (const int m : best)
        rest.insert(rest.end(), ops.begin() + long(runs[std::size_t(m)].first),
                    ops.begin() + long(runs[std::size_t(m)].first) + length);
      continue;
    }
    step s{};
    const int shape = length == 1 ? 0 : runs[r].shape;
    s.routine = std::uint8_t(nest_routine(kind_of(code), shape, inner_of(length)));
    s.d = o.d, s.a = o.a, s.b = o.b;
    s.count = std::uint16_t(count);
    s.length = std::uint16_t(length);
    if (count > 1) {
      const operation& n = ops[runs[std::size_t(best[1])].first];
      s.step_d = std::int16_t(n.d - o.d), s.step_a = std::int16_t(n.a - o.a), s.step_b = std::int16_t(n.b - o.b);
    }
    s.cosines = std::uint16_t(cosine_i_.size());
    if (code == op_rotate)
      for (const int m : best)
        for (int k = 0; k < length; ++k) add_cosines(ops[runs[std::size_t(m)].first + std::size_t(k)]);
    steps_.push_back(s);
    operations_in_nests_ += count * std::size_t(length);
  }
  if (rest.empty()) return;
  step s{};
  s.routine = std::uint8_t(r_move_list + kind_of(code));
  s.count = std::uint16_t(rest.size());
  s.list = std::uint16_t(list_d_.size());
  s.cosines = std::uint16_t(cosine_i_.size());
  for (const operation& op : rest) {
    list_d_.push_back(op.d);
    list_a_.push_back(op.a);
    list_b_.push_back(op.b);
    if (code == op_rotate) add_cosines(op);
  }
  steps_.push_back(s);
}

void program_plan::resolve_cosines() {
  for (std::size_t k = 0; k < cosine_i_.size(); ++k) {
    value_i_.push_back(male_cos[cosine_i_[k]].raw);
    value_j_.push_back(male_cos[cosine_j_[k]].raw);
  }
}

namespace {

using step = program_plan::step;

// What the steps read besides S and D.
struct plan_view {
  const step* steps;
  const std::uint8_t* list_d;
  const std::uint8_t* list_a;
  const std::uint8_t* list_b;
  const std::int32_t* value_i;
  const std::int32_t* value_j;
};

// c * x as `fixed`: the low 32 bits of the raw product shifted right by 10.
ZOVIK_PLAN_INLINE std::int32_t product(std::int32_t c, std::int32_t x) { return asr(wrap_mul(c, x), 10); }

// One operation of a nest: D[d + k] from S[a +- k], S[b +- k] and, for a
// rotation, the k-th cosines at ci and cj.
template <int Kind, bool FallA, bool FallB>
ZOVIK_PLAN_INLINE void operate(fixed* __restrict D, const fixed* __restrict S, int d, int a, int b,
                               const std::int32_t* __restrict ci, const std::int32_t* __restrict cj, int k) {
  const std::int32_t x = S[FallA ? a - k : a + k].raw;
  if constexpr (Kind == k_move) {
    D[d + k].raw = x;
  } else {
    const std::int32_t y = S[FallB ? b - k : b + k].raw;
    if constexpr (Kind == k_add) D[d + k].raw = wrap_add(x, y);
    if constexpr (Kind == k_sub) D[d + k].raw = wrap_sub(x, y);
    if constexpr (Kind == k_rotate) D[d + k].raw = wrap_add(product(ci[k], x), product(cj[k], y));
  }
}

// A nest: `count` repetitions of a run of `length` operations, each
// repetition moving the run's first destination and sources by the steps.
// The inner loop has a fixed trip count where the form allows, so that it
// becomes straight vector code.
template <int Kind, int Shape, int Inner>
ZOVIK_PLAN_INLINE void nest(fixed* __restrict D, const fixed* __restrict S, const plan_view& plan, const step& s) {
  constexpr bool fall_a = (Shape & 1) != 0, fall_b = (Shape & 2) != 0;
  const int length = Inner == i_one ? 1 : Inner == i_two ? 2 : Inner == i_four ? 4 : s.length;
  const int count = s.count;
  int d = s.d, a = s.a, b = s.b;
  const std::int32_t* ci = plan.value_i + s.cosines;
  const std::int32_t* cj = plan.value_j + s.cosines;
  for (int r = 0; r < count; ++r) {
    if constexpr (Inner == i_eights) {
      for (int e = 0; e < length; e += 8)
        for (int k = 0; k < 8; ++k)
          operate<Kind, fall_a, fall_b>(D, S, d + e, fall_a ? a - e : a + e, fall_b ? b - e : b + e, ci + e, cj + e, k);
    } else {
      for (int k = 0; k < length; ++k) operate<Kind, fall_a, fall_b>(D, S, d, a, b, ci, cj, k);
    }
    d += s.step_d, a += s.step_a, b += s.step_b;
    ZOVIK_PLAN_SERIAL(d);
    if constexpr (Kind == k_rotate) ci += length, cj += length;
  }
}

// A list: `count` operations with their own byte indices.
template <int Kind>
ZOVIK_PLAN_INLINE void list(fixed* __restrict D, const fixed* __restrict S, const plan_view& plan, const step& s) {
  const std::uint8_t* const ld = plan.list_d + s.list;
  const std::uint8_t* const la = plan.list_a + s.list;
  const std::uint8_t* const lb = plan.list_b + s.list;
  const std::int32_t* const ci = plan.value_i + s.cosines;
  const std::int32_t* const cj = plan.value_j + s.cosines;
  const int n = s.count;
  for (int k = 0; k < n; ++k) {
    const std::int32_t x = S[la[k]].raw;
    if constexpr (Kind == k_move) {
      D[ld[k]].raw = x;
    } else {
      const std::int32_t y = S[lb[k]].raw;
      if constexpr (Kind == k_add) D[ld[k]].raw = wrap_add(x, y);
      if constexpr (Kind == k_sub) D[ld[k]].raw = wrap_sub(x, y);
      if constexpr (Kind == k_rotate) D[ld[k]].raw = wrap_add(product(ci[k], x), product(cj[k], y));
    }
  }
}

// to[k] = from[k] for k < n, eight entries at a time.
ZOVIK_PLAN_INLINE void copy_entries(fixed* __restrict to, const fixed* __restrict from, int n) {
  int k = 0;
  for (; k + 8 <= n; k += 8)
    for (int e = 0; e < 8; ++e) to[k + e].raw = from[k + e].raw;
  for (; k < n; ++k) to[k].raw = from[k].raw;
}

#define ZOVIK_NEST_CASE(kind, shape, inner) \
  case nest_routine(kind, shape, inner): nest<kind, shape, inner>(D, S, plan, *s); break;
#define ZOVIK_NEST_SHAPE(kind, shape)                                                                  \
  ZOVIK_NEST_CASE(kind, shape, i_one)                                                                  \
  ZOVIK_NEST_CASE(kind, shape, i_two)                                                                  \
  ZOVIK_NEST_CASE(kind, shape, i_four) ZOVIK_NEST_CASE(kind, shape, i_eights) ZOVIK_NEST_CASE(kind, shape, i_any)
#define ZOVIK_NEST_KIND(kind) \
  ZOVIK_NEST_SHAPE(kind, 0) ZOVIK_NEST_SHAPE(kind, 1) ZOVIK_NEST_SHAPE(kind, 2) ZOVIK_NEST_SHAPE(kind, 3)

// Each case reads only the fields of the step it needs, so that the
// dispatch itself stays a load and an indirect jump.
ZOVIK_PLAN_CLONES void execute(const plan_view& plan, fixed* __restrict S, fixed* __restrict D) {
  for (const step* s = plan.steps;; ++s) {
    switch (s->routine) {
      case r_end: return;
      case r_sync: copy_entries(S + s->d, D + s->d, s->count); break;
      case r_bad_code: report_bad_code(s->code); break;
      case r_move_list: list<k_move>(D, S, plan, *s); break;
      case r_add_list: list<k_add>(D, S, plan, *s); break;
      case r_sub_list: list<k_sub>(D, S, plan, *s); break;
      case r_rotate_list: list<k_rotate>(D, S, plan, *s); break;
      ZOVIK_NEST_KIND(k_move)
      ZOVIK_NEST_KIND(k_add)
      ZOVIK_NEST_KIND(k_sub)
      ZOVIK_NEST_KIND(k_rotate)
    }
  }
}

#undef ZOVIK_NEST_KIND
#undef ZOVIK_NEST_SHAPE
#undef ZOVIK_NEST_CASE

}  // namespace

void program_plan::run(fixed* S, fixed* D) const {
  const plan_view view{steps_.data(), list_d_.data(), list_a_.data(), list_b_.data(), value_i_.data(),
                       value_j_.data()};
  execute(view, S, D);
}

}  // namespace zovik::detail
