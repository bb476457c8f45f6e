// The coding state of a stream written by the tuned encoder: for each block
// it chooses the values and tokens that minimise the squared error of the
// samples the decoder will write plus lambda times the bits they take.
//
// The format fixes only the decoder, so any values and any parse of them
// into tokens decode; this encoder tracks the decoder's running
// coefficients exactly and knows its output to the bit. For each block:
//
//   1. targets: the input samples, shifted by the half step the decoder's
//      rounding down takes off, minus the rounding error the decoder's
//      fixed-point inverse has shown at each sample position so far;
//   2. the change of every coefficient that would reach its target, by the
//      ideal inverse (decoder_model::basis);
//   3. a shortest-path search over the block's tokens: each coefficient
//      unchanged, at the nearest step to its target or one step either
//      side, as literals or large values, and every run and end token that
//      could cover the unchanged ones, each priced by its codeword lengths,
//      and each choice also by what the coefficient will cost in the next
//      block, whose targets are known, weighed as standing for the blocks
//      after it too (residue_price.h);
//   4. the first coefficient, which moves every sample alike, chosen again
//      on the decoder's exact 8-bit output, clipping included; in a pause,
//      also with every other coefficient cleared, so that held input can
//      always decode as held, whatever the learnt rounding makes of the
//      targets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "codec/decoder_model.h"
#include "codec/masking.h"
#include "codec/projection_kernels.h"
#include "coding/bit_writer.h"
#include "common/byte_stream.h"
#include "coding/token_costs.h"
#include "common/window.h"
#include "transform/fixed.h"

namespace zovik {

class tuned_block_encoder {
 public:
  // What one block cost.
  struct outcome {
    std::uint32_t bits;
    double squared_error;  // of the decoded 8-bit samples against the input, in 8-bit steps squared
  };

  // Codes blocks of model.size() samples as `model` decodes them, counting
  // the error as `weighting` says; the model, which may serve several
  // encoders, must outlive this one. Test ok() before coding.
  explicit tuned_block_encoder(const decoder_model& model, const error_weighting& weighting = {});

  bool ok() const { return model_.ok(); }
  std::uint16_t window_size() const { return model_.size(); }

  // Codes one block of window_size() samples (the caller completes a last
  // partial block with silence) for the trade-off `lambda`, in squared
  // 8-bit steps per bit (a pause's much less), and writes its tokens.
  // `next` is the block that follows (null for the last one): the choice
  // weighs what each coefficient will cost there too.
  outcome encode(const std::uint8_t* samples, const std::uint8_t* next, double lambda, bit_writer& out);

  // The fewest bits any block takes: an end token at the first coefficient.
  int least_block_bits() const { return costs_.end_bits(0); }

  // The 8-bit samples the decoder writes for the block coded last.
  const std::uint8_t* decoded() const { return decoded_.data(); }

 private:
  // One step of the token search: the token that starts at a coefficient.
  struct token {
    enum kind : std::uint8_t { value, run, end } what;
    std::uint8_t zeros;     // run: zeros covered
    std::int16_t change;    // value: the change in quantiser steps
  };

  using changes = std::array<std::int32_t, max_window_size>;
  using sample_block = std::array<std::uint8_t, max_window_size>;

  void project(const std::uint8_t* samples, std::array<float, max_window_size>& targets) const;
  void set_targets(const std::uint8_t* samples, const std::uint8_t* next);
  void set_error_weights();
  void set_prices(double lambda);
  double value_price(int i, std::int32_t change) const;
  double next_cost(int i, std::int32_t steps) const;
  void search_tokens(double lambda);
  int after(int i, const token& t) const;
  int bits_of(int i, const token& t) const;
  // The changes and bits of the block coded as `first` at coefficient 0 and
  // the search's choices after it; or of the search's choices from `from` on.
  std::uint32_t changes_with_first(const token& first, changes& out) const;
  std::uint32_t changes_from(int from, changes& out) const;
  void write(const token& first, bit_writer& out) const;
  int add_pause_trials(const std::uint8_t* samples, int count, token* firsts, std::uint32_t* bits);
  std::uint32_t row_bits(const std::int16_t* row);
  void set_trial(int t, const changes& change);
  double trial_error(int t, const std::uint8_t* samples) const;
  void learn_rounding();

  const decoder_model& model_;
  projection_kernel project_columns_;
  token_costs costs_;
  std::array<fixed, max_window_size> running_{};    // the decoder's running coefficients
  std::array<float, max_window_size> rounding_{};   // the inverse's mean rounding error per sample, 8-bit steps
  std::array<float, max_window_size> targets_{};    // this block's coefficients, quantiser steps
  std::array<float, max_window_size> wanted_{};     // wanted change per coefficient, quantiser steps
  std::optional<masking_model> masking_;            // when the error is weighed by audibility
  std::array<float, max_window_size> error_weight_{};  // squared sample error per squared step of each coefficient
  std::array<std::uint8_t, max_window_size> next_samples_{};
  std::array<float, max_window_size> next_targets_{};
  bool has_next_ = false;
  double ahead_weight_ = 1;  // of the next block's cost
  std::array<std::uint8_t, max_window_size> bands_{};  // band of each coefficient
  double priced_lambda_ = -1;                          // lambda of literal_price_
  double literal_price_[3][256] = {};                  // lambda x bits of each literal, by band
  // The best cost from each coefficient to the end, with three more (zero)
  // read past it by the runs the search tries four at once.
  std::array<double, max_window_size + 4> cost_{};
  std::array<token, max_window_size + 1> choice_{};
  token unchanged_first_{};  // the best first token that leaves coefficient 0 as it is
  // The blocks weighed on the exact output: the search's choice, the best
  // one that leaves the first coefficient as it is, and the first
  // coefficient within two steps either way of the search's value.
  static constexpr int first_reach = 2;
  static constexpr int cleared_trials = 2 * first_reach + 1;
  static constexpr int trials = 2 * first_reach + 3 + cleared_trials;
  // The cleared trials' rows, as the historical rules code them.
  std::array<std::array<std::int16_t, max_window_size>, cleared_trials> cleared_rows_{};
  class discarding_sink final : public byte_sink {
   public:
    bool write(const std::uint8_t*, std::size_t) override { return true; }
  };
  discarding_sink nowhere_;
  bit_writer counter_{nowhere_};  // counts the bits of a row
  std::array<fixed, trials * max_window_size> trial_{};
  std::array<fixed, trials * max_window_size> values_{};
  std::array<fixed, max_window_size> decoded_values_{};
  sample_block decoded_{};
};

}  // namespace zovik
