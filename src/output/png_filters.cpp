// png_filters.cpp: the filters, scalar and SSE2. The adaptive choice evaluates all five filters on every
// row, which in scalar code costs more than zlib's fastest level compressing the same row; 16 bytes at a
// time it is a small part of the encode.
#include "output/png_filters.h"

#include <array>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::png_filter {
namespace {

// Computes PNG's five row filters and picks the one with the smallest magnitude sum. The scalar
// function filtered defines the result; the fast versions use it for the first pixel and for
// leftover bytes, and handle 16 bytes at a time between them. Without SSE2 they forward to the
// reference versions. Nothing is kept between calls, so rows can be processed on several threads.
// Left neighbours are kBpp bytes back, the same channel of the previous pixel.
constexpr std::size_t kBpp = 4;

// A filtered byte is a difference modulo 256, so 255 means -1 and counts as 1, while 128 counts as
// 128.
inline unsigned magnitude(std::uint8_t v) { return v < 128 ? v : 256u - v; }

// Picks the neighbour closest to a + b - c. For a = 10, b = 20, c = 12 the distances are 8, 2 and
// 6, so b wins. Ties must go to a, then b, because a decoder repeats the same choice.
inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int pa = std::abs(int{b} - int{c});
    const int pb = std::abs(int{a} - int{c});
    const int pc = std::abs(int{a} + int{b} - 2 * int{c});
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Byte i of the filtered row; a, b, c are left, above and upper-left (0 outside the image).
inline std::uint8_t filtered(std::uint8_t type, std::uint8_t x, std::uint8_t a, std::uint8_t b,
                             std::uint8_t c) {
    // The subtractions wrap modulo 256 on purpose; a decoder adds the predictor back the same way.
    // The average is summed in unsigned, so 255 + 255 does not wrap before halving.
    switch (type) {
        case kSub:
            return static_cast<std::uint8_t>(x - a);
        case kUp:
            return static_cast<std::uint8_t>(x - b);
        case kAverage:
            return static_cast<std::uint8_t>(x - ((unsigned{a} + b) >> 1));
        case kPaeth:
            return static_cast<std::uint8_t>(x - paeth(a, b, c));
        default:
            return x;
    }
}

#if defined(__SSE2__)

// Unaligned access is required: the rows have no promised alignment, and the left neighbours sit 4
// bytes off the current ones.
inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// |v| of each byte read as signed, as an unsigned byte: min(v, -v).
inline __m128i magnitude16(__m128i v) { return _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v)); }

// For 3 and 4, pavgb gives 4; the xor has its low bit set, so 1 is taken off, leaving 3 as in the
// scalar code.
inline __m128i average_floor(__m128i a, __m128i b) {
    // pavgb rounds up; the carry of odd sums takes it back down.
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

inline __m128i select16(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The Paeth predictor of 8 pixels' bytes in 16-bit lanes.
inline __m128i paeth_half(__m128i a, __m128i b, __m128i c) {
    // With p = a + b - c, bc is p - a and ac is p - b, and their sum is p - c. These are the three
    // distances of the scalar paeth.
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(bc);
    const __m128i pb = abs16(ac);
    const __m128i pc = abs16(_mm_add_epi16(bc, ac));
    // The scalar tests are "less or equal", so the greater-than masks are inverted, which keeps
    // ties going to a and then b.
    const __m128i take_a =
        _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), _mm_set1_epi16(-1));
    const __m128i take_b = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), _mm_set1_epi16(-1));
    return select16(take_a, a, select16(take_b, b, c));
}

// Bytes are widened with zeros because the differences run from -510 to 510. The chosen predictors
// are again 0 to 255, so the saturating pack changes nothing.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = paeth_half(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z), _mm_unpacklo_epi8(c, z));
    const __m128i hi = paeth_half(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z), _mm_unpackhi_epi8(c, z));
    return _mm_packus_epi16(lo, hi);
}

// Adds the two 64-bit halves that the psadbw sums are kept in.
inline std::uint64_t lanes(__m128i v) {
    std::uint64_t two[2];
    std::memcpy(two, &v, 16);
    return two[0] + two[1];
}

#endif

}  // namespace

// The filter needs the unfiltered left neighbours, so out must not overlap cur.
void apply_reference(std::uint8_t type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                     std::uint8_t* out) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = i >= kBpp ? cur[i - kBpp] : 0;
        const std::uint8_t c = i >= kBpp ? prev[i - kBpp] : 0;
        out[i] = filtered(type, cur[i], a, prev[i], c);
    }
}

std::uint8_t choose_reference(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    std::array<std::uint64_t, 5> sum{};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = i >= kBpp ? cur[i - kBpp] : 0;
        const std::uint8_t c = i >= kBpp ? prev[i - kBpp] : 0;
        for (std::uint8_t t = 0; t < 5; ++t) sum[t] += magnitude(filtered(t, cur[i], a, prev[i], c));
    }
    std::uint8_t best = 0;
    for (std::uint8_t t = 1; t < 5; ++t)
        if (sum[t] < sum[best]) best = t;
    return best;
}

#if defined(__SSE2__)

void apply_fast(std::uint8_t type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                std::uint8_t* out) {
    // With kNone gone here, the default branch of the vector switch stands for kPaeth.
    if (type == kNone) {
        std::memcpy(out, cur, n);
        return;
    }
    // The first pixel has no left neighbour; from byte 4 on every load of i - 4 is inside the row.
    const std::size_t head = n < kBpp ? n : kBpp;
    apply_reference(type, cur, prev, head, out);
    // Starts at 4 even for a shorter row, in which case neither loop runs. For 7680 bytes, 479
    // blocks reach byte 7668 and the last 12 go through the scalar loop.
    std::size_t i = kBpp;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = load(cur + i), b = load(prev + i);
        __m128i v;
        switch (type) {
            case kSub:
                v = _mm_sub_epi8(x, load(cur + i - kBpp));
                break;
            case kUp:
                v = _mm_sub_epi8(x, b);
                break;
            case kAverage:
                v = _mm_sub_epi8(x, average_floor(load(cur + i - kBpp), b));
                break;
            default:
                v = _mm_sub_epi8(x, paeth16(load(cur + i - kBpp), b, load(prev + i - kBpp)));
                break;
        }
        store(out + i, v);
    }
    for (; i < n; ++i) out[i] = filtered(type, cur[i], cur[i - kBpp], prev[i], prev[i - kBpp]);
}

// Must choose the same type as choose_reference for the same row, so a change to the scoring or
// the tie rule belongs in both.
std::uint8_t choose_fast(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    std::array<std::uint64_t, 5> sum{};
    const std::size_t head = n < kBpp ? n : kBpp;
    // Left and upper-left count as 0 for the first pixel, as they lie outside the image.
    for (std::size_t i = 0; i < head; ++i)
        for (std::uint8_t t = 0; t < 5; ++t) sum[t] += magnitude(filtered(t, cur[i], 0, prev[i], 0));
    const __m128i z = _mm_setzero_si128();
    __m128i s0 = z, s1 = z, s2 = z, s3 = z, s4 = z;
    std::size_t i = kBpp;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = load(cur + i), a = load(cur + i - kBpp);
        const __m128i b = load(prev + i), c = load(prev + i - kBpp);
        // psadbw against zero adds each group of 8 magnitudes into a 64-bit lane, so long rows
        // cannot overflow the totals.
        s0 = _mm_add_epi64(s0, _mm_sad_epu8(magnitude16(x), z));
        s1 = _mm_add_epi64(s1, _mm_sad_epu8(magnitude16(_mm_sub_epi8(x, a)), z));
        s2 = _mm_add_epi64(s2, _mm_sad_epu8(magnitude16(_mm_sub_epi8(x, b)), z));
        s3 = _mm_add_epi64(s3, _mm_sad_epu8(magnitude16(_mm_sub_epi8(x, average_floor(a, b))), z));
        s4 = _mm_add_epi64(s4, _mm_sad_epu8(magnitude16(_mm_sub_epi8(x, paeth16(a, b, c))), z));
    }
    sum[0] += lanes(s0);
    sum[1] += lanes(s1);
    sum[2] += lanes(s2);
    sum[3] += lanes(s3);
    sum[4] += lanes(s4);
    for (; i < n; ++i)
        for (std::uint8_t t = 0; t < 5; ++t)
            sum[t] += magnitude(filtered(t, cur[i], cur[i - kBpp], prev[i], prev[i - kBpp]));
    std::uint8_t best = 0;
    // The strict comparison in ascending order keeps the lower type on a tie.
    for (std::uint8_t t = 1; t < 5; ++t)
        if (sum[t] < sum[best]) best = t;
    return best;
}

#else

// Without SSE2 the scalar loop does all the work, with the same output.
void apply_fast(std::uint8_t type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                std::uint8_t* out) {
    apply_reference(type, cur, prev, n, out);
}

std::uint8_t choose_fast(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    return choose_reference(cur, prev, n);
}

#endif

}  // namespace velmora::png_filter
