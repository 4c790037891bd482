/*
 * Turns sequence codes into bit planes and counts how often each pair of bases meets in two
 * sequences. Each counter ANDs the planes of one sequence with those of the other and adds up the
 * set bits; the portable and popcnt counters share one loop, while the 512-bit one takes a plane's
 * group per register. The processor is asked which units it has, and counter_of turns a unit into
 * its function.
 */
#include "base_planes.hpp"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HELIXOR_X86_PLANES 1
#include <immintrin.h>
#endif

namespace phylokit::detail {

void set_planes(const unsigned char* codes, unsigned long sites, std::uint64_t* planes)
{
    // The loop below only sets bits, so old contents must go first; this also leaves the bits past
    // the last site at 0.
    std::fill(planes, planes + plane_groups(sites) * plane_group_size, std::uint64_t(0));
    // Site 600 with code 2, for example, lies in group 1 at word 32 + 16 + 1 = 49, bit 24.
    for (unsigned long s = 0; s < sites; ++s)
        if (codes[s] < 4)
            planes[plane_word(s, codes[s])] |= plane_bit(s);
}

namespace {

// The count a word at a time. Inlined into each caller, so that the population count is the
// instruction where the caller is compiled for it.
inline __attribute__((always_inline)) void count_words(const std::uint64_t* a,
                                                       const std::uint64_t* b, std::size_t groups,
                                                       std::uint64_t counts[16])
{
    // Summed locally and copied out at the end, so the caller need not clear counts.
    std::uint64_t sum[16] = {};
    for (std::size_t g = 0; g < groups; ++g, a += plane_group_size, b += plane_group_size)
        for (std::size_t k = 0; k < plane_group_words; ++k)
            for (unsigned x = 0; x < 4; ++x) {
                const std::uint64_t ax = a[x * plane_group_words + k];
                for (unsigned y = 0; y < 4; ++y)
                    sum[x * 4 + y] += static_cast<std::uint64_t>(
                        __builtin_popcountll(ax & b[y * plane_group_words + k]));
            }
    std::copy(sum, sum + 16, counts);
}

void count_portable(const std::uint64_t* a, const std::uint64_t* b, std::size_t groups,
                    std::uint64_t counts[16])
{
    count_words(a, b, groups, counts);
}

#ifdef HELIXOR_X86_PLANES
__attribute__((target("popcnt"))) void count_popcnt(const std::uint64_t* a, const std::uint64_t* b,
                                                    std::size_t groups, std::uint64_t counts[16])
{
    count_words(a, b, groups, counts);
}

// A group of a plane is one 512-bit register.
__attribute__((target("avx512f,avx512vpopcntdq"))) void count_avx512(const std::uint64_t* a,
                                                                     const std::uint64_t* b,
                                                                     std::size_t groups,
                                                                     std::uint64_t counts[16])
{
    // Each sum holds eight separate 64-bit counts, one per lane, which are added together only
    // after the last group.
    __m512i sum[16];
    for (__m512i& s : sum)
        s = _mm512_setzero_si512();
    for (std::size_t g = 0; g < groups; ++g, a += plane_group_size, b += plane_group_size) {
        // The four planes of b are loaded once per group and reused for each base of a. The loads
        // are the unaligned kind, so the planes need no special alignment.
        __m512i by[4];
        for (unsigned y = 0; y < 4; ++y)
            by[y] = _mm512_loadu_si512(b + y * plane_group_words);
        for (unsigned x = 0; x < 4; ++x) {
            const __m512i ax = _mm512_loadu_si512(a + x * plane_group_words);
            for (unsigned y = 0; y < 4; ++y)
                sum[x * 4 + y] = _mm512_add_epi64(sum[x * 4 + y],
                                                  _mm512_popcnt_epi64(_mm512_and_si512(ax, by[y])));
        }
    }
    for (unsigned i = 0; i < 16; ++i) {
        // The aligned store below needs a 64-byte boundary.
        alignas(64) std::uint64_t lanes[plane_group_words];
        _mm512_store_si512(lanes, sum[i]);
        counts[i] = 0;
        for (const std::uint64_t lane : lanes)
            counts[i] += lane;
    }
}
#endif

using plane_counter = void (*)(const std::uint64_t*, const std::uint64_t*, std::size_t,
                               std::uint64_t*);

// Doesn't ask the processor: the caller must know that it has the unit. Where the x86 counters are
// not compiled in, every unit gets the portable one.
plane_counter counter_of(plane_unit unit)
{
#ifdef HELIXOR_X86_PLANES
    if (unit == plane_unit::avx512)
        return count_avx512;
    if (unit == plane_unit::popcnt)
        return count_popcnt;
#endif
    (void)unit;
    return count_portable;
}

} // namespace

bool has_plane_unit(plane_unit unit)
{
    switch (unit) {
    case plane_unit::portable:
        return true;
#ifdef HELIXOR_X86_PLANES
    case plane_unit::popcnt:
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt");
    case plane_unit::avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq");
#endif
    // Also reached by popcnt and avx512 where their counters are not compiled in, so
    // best_plane_unit then settles on portable.
    default:
        return false;
    }
}

plane_unit best_plane_unit()
{
    // Tried from fastest to slowest, once per process; later calls return the stored answer.
    static const plane_unit best = has_plane_unit(plane_unit::avx512)   ? plane_unit::avx512
                                   : has_plane_unit(plane_unit::popcnt) ? plane_unit::popcnt
                                                                        : plane_unit::portable;
    return best;
}

double list_entries_per_plane_group(plane_unit unit)
{
    // Measured on one core of an AMD EPYC (Zen 4): an entry of a difference list costs about
    // 1.35 ns to count (distance_bench, pair_counts_by_counter), a group of planes about 9 ns in
    // 512-bit vectors, 39 ns with the population count instruction and 330 ns in plain code.
    switch (unit) {
    // The values are close to the quotients of these times: 9 / 1.35 is about 6.7, 39 / 1.35 about
    // 29 and 330 / 1.35 about 244.
    case plane_unit::avx512:
        return 6.5;
    case plane_unit::popcnt:
        return 29;
    case plane_unit::portable:
        break;
    }
    return 250;
}

void count_plane_pairs(const std::uint64_t* a, const std::uint64_t* b, std::size_t groups,
                       std::uint64_t counts[16])
{
    // Chosen at the first call, so later calls cost only a call through the pointer.
    static const plane_counter counter = counter_of(best_plane_unit());
    counter(a, b, groups, counts);
}

void count_plane_pairs(plane_unit unit, const std::uint64_t* a, const std::uint64_t* b,
                       std::size_t groups, std::uint64_t counts[16])
{
    counter_of(unit)(a, b, groups, counts);
}

} // namespace phylokit::detail
