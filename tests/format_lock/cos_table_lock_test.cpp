// The cosine tables, pinned entry by entry: any change of evaluation order,
// precision or conversion in building them changes the files ZOVIK writes.
//
// Every expected value here comes from tests/format_lock/reference_model.py,
// which builds the tables on its own in Python (IEEE doubles and the C
// library's cos, the angle ((2j + 1) k pi) / (2N) evaluated in exactly that
// order, truncation toward zero); run "reference_model.py lock-values" to
// print them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lock_digest.h"
#include "table_access.h"

namespace zovik::format_lock {
namespace {

// FNV-1a 64 of each table's raw values as little-endian int32, row j by row
// and k within a row; entry N - 1 is the table of window size N.
constexpr std::uint64_t cos_table_digests[256] = {
    0x2a7f8a7f8a2e1949ull, 0xd44316703c289c8eull, 0xe4ad85d210436008ull, 0x1abbb1968dc36755ull,  // N = 1
    0xddf489bc295c0597ull, 0xd40d1cdeebf1dd58ull, 0x963ec7758f248f6eull, 0xeb1855a19ba8a555ull,  // N = 5
    0x15dae804a7018824ull, 0x06bc0002800dd932ull, 0x18ecc1d04bbe7098ull, 0xca73db5a6b2a43a7ull,  // N = 9
    0x1956c5cceec3ae4bull, 0x15e2cdbbd15eec6aull, 0x9f9e3f36eabb804cull, 0x1d4c0e1e3f21e37dull,  // N = 13
    0x22c34b1638d0af71ull, 0x488f3b0225dc96deull, 0xf318ccee46929fbcull, 0x00188cfed3097739ull,  // N = 17
    0x24556a77950fbb53ull, 0xc48ae36cfbef328eull, 0xd5cd17d6cf4571f6ull, 0xb06e27b05b70341full,  // N = 21
    0xad9e6b9ed916a599ull, 0xcf0446c87deccdaeull, 0x9a213a1e8213665full, 0x048a2877c6fe2fb5ull,  // N = 25
    0x13e28c8ea89ab443ull, 0x85bf786bb8dde21cull, 0xd134eff842de82dcull, 0x9ccbdf98bbec9151ull,  // N = 29
    0x49b506296ce69289ull, 0x40f827566bc0fa7eull, 0xb911f14f4ce796d8ull, 0xbb5616f82e89cdc1ull,  // N = 33
    0x26983fb0444e263bull, 0x575972b3589b89c6ull, 0x0de46b2e96741602ull, 0x19585027051a5769ull,  // N = 37
    0x72363508ef5209a1ull, 0xbb9dd85a4d2c47f1ull, 0x0e429dfef48b24dcull, 0x26d7083f8eda55a5ull,  // N = 41
    0xff5c63ecf2e3dc51ull, 0x5c458214451feafeull, 0x450e9f2a6899840eull, 0x51083667f1363f35ull,  // N = 45
    0x70a1c9cf914fca32ull, 0xbe4b1f40f2a8d7e6ull, 0x987482cd0607b09eull, 0xd3f8b0634349e8a5ull,  // N = 49
    0xc63d8d26f9b4f1f7ull, 0x244fa1aedff6905dull, 0x9e57c412fd6a7752ull, 0x7fad25c1e57b84ddull,  // N = 53
    0xaef44221d5f4b1e2ull, 0x722963d9755340d2ull, 0x475f4a75801a8d84ull, 0xaf07a30445f178f3ull,  // N = 57
    0x988a8864984ec50bull, 0xea24f12227900b2aull, 0x5d65e170c57f4a4full, 0x273a11b04fdea565ull,  // N = 61
    0xcab70a81d669c415ull, 0xc898d3ea41e4fbe4ull, 0xcd145dfb430c85d6ull, 0xb13f6999109d637dull,  // N = 65
    0x49cf9d079f28890cull, 0x8b61b262aa6491e6ull, 0x7e465c9993a888b0ull, 0xa1069d6729055683ull,  // N = 69
    0xf199a8e412fe13f5ull, 0x024b11720da16c6aull, 0x1d7c04157c8ab081ull, 0xd0900fbb764522bdull,  // N = 73
    0xdbe4ab50fd7aef1full, 0x22279ebbd4f40bbbull, 0x7d04b7ddabe5df7aull, 0x6daa8098483143c1ull,  // N = 77
    0x070e12ffa8aacb24ull, 0x99ab825ebcb937e6ull, 0x275b31314a0e23d4ull, 0xea41c72a4e4b5cbfull,  // N = 81
    0x2cbda4627154aab7ull, 0x163df14aa27d1feaull, 0x88a4f77f191ca0ebull, 0x6348fad76177ea3dull,  // N = 85
    0x87246670816f823dull, 0x018759b17ab4963full, 0x87bf5693979869b4ull, 0x5429d37d37028c15ull,  // N = 89
    0x97d743c839784849ull, 0xe1c167d52c00958aull, 0x2cf065e4ea4e2adeull, 0xcb51520409711d7bull,  // N = 93
    0x27dd278370cadd65ull, 0x43a4e318b63b42a2ull, 0x878d2f48dccff202ull, 0xa3a029cd579824e1ull,  // N = 97
    0x19c219d4a9786667ull, 0x3da077a7a1821845ull, 0xaae8d95979dc8ad2ull, 0x2734eb8e242e0579ull,  // N = 101
    0xabd8488565c0f4ddull, 0xeb93a3a25d16597aull, 0x2644767ae324efacull, 0x74220a41fbfbf6adull,  // N = 105
    0xf3a9b6281f80f0a7ull, 0x40e1fbceb473c222ull, 0xfd6a092f9f147d38ull, 0x1e17dd6443ff304dull,  // N = 109
    0x3f1ae83cfff7b851ull, 0x496d60ee8a9688c8ull, 0xde2aba088490c560ull, 0x1097ef44e73eddbdull,  // N = 113
    0x08593e04c08cc519ull, 0x16d9d816fa0a03e6ull, 0x01004de90cc385baull, 0xc95d82ac8b7e3321ull,  // N = 117
    0xdd7a91fed025c1e0ull, 0x9adaebe94e7ae666ull, 0xf6d4e264e189600cull, 0xafa67d64cc771addull,  // N = 121
    0xea7930483d5be95full, 0x65ac6bbe97e40dd8ull, 0x7dd11e4b89204dc4ull, 0xa711c3d7cffa3a29ull,  // N = 125
    0x3126d9dff9e8cdbdull, 0x1254020fa74ff112ull, 0xe60d2f65cdebb71aull, 0xccdfc6f6b5b4ca09ull,  // N = 129
    0x2faf356e04bdc5cfull, 0x8dbc347029277282ull, 0x9f00addd51118246ull, 0x53e98b4e1dd9d415ull,  // N = 133
    0x954385e9369b1ff9ull, 0x72b740c5347fccdaull, 0xf6c0785074dd9442ull, 0x89678bf0237c4ad9ull,  // N = 137
    0xfb0a9851495a0b9bull, 0x698132827837c656ull, 0x9ba37ce8b5713746ull, 0xd7c1909175658c5full,  // N = 141
    0x24ad90dfe7880aedull, 0x96a986c38d409caeull, 0xfd257673a7336ce9ull, 0xd3ca99397dba79b1ull,  // N = 145
    0x3262e84d0fc37ef3ull, 0x39c6af88fc41f189ull, 0xfba525e554601ac4ull, 0xe369e6275079c6d9ull,  // N = 149
    0x2c8ef1fe28adc61bull, 0x487cdcb7e62415daull, 0xba313c201c465ec6ull, 0x2390d40de3f7a1a2ull,  // N = 153
    0x7e6f2f01a8d84013ull, 0x4f234920ca11224eull, 0xb907198eb10605c9ull, 0x9ca1f7c688d3783dull,  // N = 157
    0x128ebd07219cadb1ull, 0x935de673821facd4ull, 0x0e081bc82f0acb08ull, 0x91d3f0f45016dc05ull,  // N = 161
    0xa0d20dc78abf1f7bull, 0x0b3d19b0ab7dd8feull, 0x1a22ea93ab5bfad4ull, 0x6d390960f8b79104ull,  // N = 165
    0x95d4e5e87314baf9ull, 0x4f03c7e26aa732caull, 0x7a6587423351dd2cull, 0x1b6bb8af4f1df0b5ull,  // N = 169
    0x4c37db9cd10b00d3ull, 0x22b646f7f3e1f678ull, 0xc082a2a712292d5eull, 0x7368a9c46e1dcb69ull,  // N = 173
    0x66c19ca15e915e49ull, 0xc2604ed43764f18eull, 0x424e25512f6c2d56ull, 0x14038c0d8d49bb39ull,  // N = 177
    0x9422c72ab35d5b7bull, 0xfae789abef1950c2ull, 0x2dbd852633490008ull, 0x62eb5583b768ffcdull,  // N = 181
    0x430591ee9ca69e21ull, 0x025021944f62b11bull, 0xff623951e7f172f8ull, 0x4eb8874ac4d680fdull,  // N = 185
    0x87ae9a143cf81ed0ull, 0xaee9e0a10e47eb1aull, 0xaf6eb1d4022950c0ull, 0x8845563ca87aec4dull,  // N = 189
    0x4d486ab017ea9e6dull, 0x552ea9f3126360b6ull, 0x0ebbd7eb19e83d0full, 0x0d4f2d361d678b7dull,  // N = 193
    0x60f4fc4228d4f2f3ull, 0x6c2834a453f87810ull, 0x894749eacd78ce1cull, 0xe0b2b0b18a614f3dull,  // N = 197
    0x891be0312daafa34ull, 0xcdf9d5470e17f09aull, 0x11099693d4bc0de8ull, 0x696507fdeab7e49cull,  // N = 201
    0xa9106aa83aea6267ull, 0x696e33a5b3fbc0d6ull, 0x93f90d71096cac9cull, 0x912952c8eafdac4dull,  // N = 205
    0x1eba5330a51b2229ull, 0x33333b8038020984ull, 0x5e519d5f46100f16ull, 0x1ef1ceb50f69c501ull,  // N = 209
    0x89e4efc68e085dabull, 0x76f79727f77d5cdaull, 0x6a67695ccf6aa1f2ull, 0x78917211a82bdbafull,  // N = 213
    0x0d3d7e34bda9aa07ull, 0x2ad4e25ad26f102aull, 0xec3d2e086ab967aeull, 0x6f9a1f408d837489ull,  // N = 217
    0x705a6d5d7a537663ull, 0x1d7548c34cbd7511ull, 0xa8fca35a3a425b19ull, 0x4439536b02cf50ddull,  // N = 221
    0x81a366f6fa685d02ull, 0x50f2bed0f9cedab6ull, 0x2b2f4b8040499e80ull, 0xa1be10b984ab20a2ull,  // N = 225
    0x8bf76fe5bff11cfbull, 0x1d5d86de93f299b6ull, 0x9aedf72841d90175ull, 0x98056f21175e1c75ull,  // N = 229
    0x76743c8c92563e95ull, 0x6006ae91e2fafdb6ull, 0x1025669178f35b08ull, 0x000b10bba4c3a385ull,  // N = 233
    0x9558ef1c485c10bfull, 0x8e9d6ad853d96ddaull, 0xcb6e4082587258f0ull, 0x42374f53be56b45dull,  // N = 237
    0xa50c3c80ea606b0dull, 0x51ab963f16b2cbf6ull, 0x5556b0cf6f5ce5cbull, 0x138432b5865a44d9ull,  // N = 241
    0x269144cb51193558ull, 0xe9bf871eb5eaf9c5ull, 0x0f916fd598128f9eull, 0x8b7a770be41c757dull,  // N = 245
    0x6b5d7dcbf9ec69f1ull, 0x06bcee566c753feeull, 0xec74ce5f1c0d3ae2ull, 0xf7286a6a10c2605full,  // N = 249
    0xc3f009e8a4adbfefull, 0x205b0518936a4ac6ull, 0xb724a59ada76fc85ull, 0x11511293604da60dull,  // N = 253
};

TEST(CosTableLock, EveryTableOfEveryWindowSizeKeepsItsValues) {
  for (int n = 1; n <= 256; ++n) {
    const std::vector<std::int32_t> raw = cos_table_raw(static_cast<std::uint16_t>(n));
    ASSERT_EQ(raw.size(), std::size_t(n) * std::size_t(n)) << "N = " << n;
    EXPECT_EQ(digest_of(raw), cos_table_digests[n - 1]) << "N = " << n;
  }
}

// For N divisible by 3 some angles are exact multiples of pi/3, where the
// cosine is exactly +-1/2, and some are odd multiples of pi/2, where it is
// exactly 0. Whether a half comes out as 512 or 511 hangs on the last bit of
// the double angle and cosine, so these are the entries a change of
// evaluation order moves first. The angle is (2j + 1) k steps of pi/(2N);
// modulo a whole turn of 4N steps, +1/2 lies at 2N/3 and 10N/3 steps, -1/2
// at 4N/3 and 8N/3, and 0 at N and 3N.
struct exact_entries {
  int n;
  int count;
  std::uint64_t digest;  // of their raw values, in table order
};

constexpr exact_entries exact_entry_locks[] = {
    {3, 3, 0x0447e2e9e48bddd5ull}, {6, 6, 0x1d6f254bfe8be6ebull}, {9, 18, 0x5c240636c44b8befull},
    {12, 12, 0x3a7bd7edc58c238bull}, {15, 33, 0xa727a21a813dcebbull}, {18, 36, 0xd088aa1480955a65ull},
    {21, 48, 0x79aa132f34288c91ull}, {24, 24, 0xb13838bb30af29b7ull}, {27, 81, 0x52acd73be3045009ull},
    {30, 66, 0x8d31a347031e6733ull}, {33, 78, 0xf903103787e6e1d5ull}, {36, 72, 0x01a4424c9d69b5adull},
    {39, 93, 0xc06a17ea28d35cf1ull}, {42, 96, 0x4f44095b6617c256ull}, {45, 180, 0x014fb504a046a51cull},
    {48, 48, 0x0df3cdb16b0e1061ull}, {51, 123, 0x71b9c5060580f927ull}, {54, 162, 0x1ba0685d0f9bfbc6ull},
    {57, 138, 0x3a767a3a09a357c2ull}, {60, 132, 0x98e701cacaf6d72bull}, {63, 261, 0xfc7c28997392cc13ull},
    {66, 156, 0xf29ee0df416cd8cbull}, {69, 168, 0x798b8bf508adc266ull}, {72, 144, 0x3c41381197267057ull},
    {75, 255, 0x66d5fe22462225b4ull}, {78, 186, 0x5294aaf256642770ull}, {81, 324, 0x9fd4830b297d1356ull},
    {84, 192, 0x92775076605e9e03ull}, {87, 213, 0x7f9e0dbb4ac2630cull}, {90, 360, 0x88a686158d9a1d68ull},
    {93, 228, 0xe11f17b88f72b889ull}, {96, 96, 0xd3dfa19627318513ull}, {99, 423, 0x4f87d74a7344c0a8ull},
    {102, 246, 0xd23a3b7f3d32e7c2ull}, {105, 474, 0x45c15908c3bbdd6dull}, {108, 324, 0x2cb2815de9a849fdull},
    {111, 273, 0x0a33728a600e1e4full}, {114, 276, 0x10c502c34d0ebca7ull}, {117, 504, 0x30180eea0ef9a68cull},
    {120, 264, 0xf9421153162603f5ull}, {123, 303, 0x426744c501ccbafdull}, {126, 522, 0xd2809f6c0493559bull},
    {129, 318, 0xca20ec1bc6be7681ull}, {132, 312, 0xbf698616dd4f3115ull}, {135, 783, 0xd1ad015835815b52ull},
    {138, 336, 0x302c8f825322e931ull}, {141, 348, 0xa3b7aa12a31d67bdull}, {144, 288, 0x2fc941c23ee6cb13ull},
    {147, 525, 0x3614124b1fbd52ffull}, {150, 510, 0xde7ba78fdec9e022ull}, {153, 666, 0x69658a0950bfcf18ull},
    {156, 372, 0xd1ee3b520d2f9b2eull}, {159, 393, 0x89c68cb6ea4612e2ull}, {162, 648, 0xa6d15148676c2a83ull},
    {165, 768, 0xbaec3ee40bc58b2dull}, {168, 384, 0x53c91c12c0dc43acull}, {171, 747, 0x79dea53dcbb1b502ull},
    {174, 426, 0x09de0086a3d7d11full}, {177, 438, 0x38261d89d98627a1ull}, {180, 720, 0xb069aefb35dd76a1ull},
    {183, 453, 0xdb526c60aa12768full}, {186, 456, 0x276fa7b792c9532cull}, {189, 1134, 0x3aa5a1cb5dd134c9ull},
    {192, 192, 0x9b2c5e58da037c69ull}, {195, 915, 0xbcceef208d2c8bf2ull}, {198, 846, 0x6e39b81fd491e61full},
    {201, 498, 0x1d7975e89ea94b46ull}, {204, 492, 0x05f6f51570110c80ull}, {207, 909, 0x50d7118add21f3b0ull},
    {210, 948, 0x3b96ff51355df763ull}, {213, 528, 0xf74fc8062ab4fa03ull}, {216, 648, 0xb445528db746e6e7ull},
    {219, 543, 0xd98af3cbda3a62efull}, {222, 546, 0xa7bf5437cbe83502ull}, {225, 1350, 0x58bad7f295e6bf2dull},
    {228, 552, 0xceea1e4cb9d40b72ull}, {231, 1113, 0x65b3e759827587feull}, {234, 1008, 0x3bfcb262935b1ea5ull},
    {237, 588, 0x8872d47fbecc3b39ull}, {240, 528, 0x947eb82d4564ed69ull}, {243, 1215, 0xb943d901b03976c0ull},
    {246, 606, 0xdc04b15cda9de842ull}, {249, 618, 0x6bdf44415b060649ull}, {252, 1044, 0x205191193fcb108bull},
    {255, 1209, 0xd545731ed5024a2aull},
};

enum class exact_value { none, plus_half, minus_half, zero };

exact_value exact_value_at(int n, int j, int k) {
  const int steps = (2 * j + 1) * k % (4 * n);
  if (3 * steps == 2 * n || 3 * steps == 10 * n) return exact_value::plus_half;
  if (3 * steps == 4 * n || 3 * steps == 8 * n) return exact_value::minus_half;
  if (steps == n || steps == 3 * n) return exact_value::zero;
  return exact_value::none;
}

bool is_truncation_of(exact_value exact, std::int32_t raw) {
  switch (exact) {
    case exact_value::plus_half: return raw == 512 || raw == 511;
    case exact_value::minus_half: return raw == -512 || raw == -511;
    case exact_value::zero: return raw == 0;
    case exact_value::none: break;
  }
  return false;
}

TEST(CosTableLock, TheExactHalvesAndZerosKeepTheirLastBit) {
  ASSERT_EQ(std::size(exact_entry_locks), 85u);
  for (const exact_entries& lock : exact_entry_locks) {
    const std::vector<std::int32_t> raw = cos_table_raw(static_cast<std::uint16_t>(lock.n));
    ASSERT_EQ(raw.size(), std::size_t(lock.n) * std::size_t(lock.n));
    std::vector<std::int32_t> exact;
    for (int j = 0; j < lock.n; ++j) {
      for (int k = 0; k < lock.n; ++k) {
        const exact_value value = exact_value_at(lock.n, j, k);
        if (value == exact_value::none) continue;
        const std::int32_t entry = raw[std::size_t(j) * std::size_t(lock.n) + std::size_t(k)];
        EXPECT_TRUE(is_truncation_of(value, entry)) << "N = " << lock.n << ", cos[" << j << "][" << k << "] = " << entry;
        exact.push_back(entry);
      }
    }
    EXPECT_EQ(int(exact.size()), lock.count) << "N = " << lock.n;
    EXPECT_EQ(digest_of(exact), lock.digest) << "N = " << lock.n;
  }
}

TEST(CosTableLock, TheFastTransformsTableKeepsItsValues) {
  const std::vector<std::int32_t> raw = male_cos_raw();
  ASSERT_EQ(raw.size(), 1025u);
  // Worked by hand: cos(j pi / 512) times 1024, truncated toward zero; at
  // j = 256 and 768 the double cosine is about +-6e-17, which truncates to 0.
  const struct {
    int j;
    std::int32_t raw;
  } worked[] = {{0, 1024}, {1, 1023}, {128, 724}, {255, 6},   {256, 0},
                {257, -6}, {384, -724}, {512, -1024}, {768, 0}, {1024, 1024}};
  for (const auto& entry : worked) EXPECT_EQ(raw[std::size_t(entry.j)], entry.raw) << "male_cos[" << entry.j << "]";
  EXPECT_EQ(digest_of(raw), 0x2b7a97e336ff7057ull);
}

}  // namespace
}  // namespace zovik::format_lock
