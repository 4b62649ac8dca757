#include "core/fetch/MarkerSearch.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvex {
namespace {

// Pages run to megabytes and a probe searches each one several times (the charset
// declaration, both markers, the verification signatures), so the search is a SIMD scan that
// compares the marker's first and last character at every position at once and checks the rest only
// where both agree; the engines' pages are full of the first character alone ('<', '"', common
// Chinese characters), rarely of both at the right distance. Checking costs are budgeted: a page
// built to defeat the filter falls back to Knuth-Morris-Pratt, which is linear whatever the text.

// Knuth-Morris-Pratt from position from; linear in haystack + needle.
qsizetype FindKmp(const char16_t* h, qsizetype n, const char16_t* nd, qsizetype m, qsizetype from) {
    std::vector<qsizetype> border(size_t(m), 0);
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && nd[i] != nd[k]) k = border[size_t(k - 1)];
        if (nd[i] == nd[k]) ++k;
        border[size_t(i)] = k;
    }
    for (qsizetype i = from, k = 0; i < n; ++i) {
        while (k > 0 && h[i] != nd[k]) k = border[size_t(k - 1)];
        if (h[i] == nd[k]) ++k;
        if (k == m) return i - m + 1;
    }
    return -1;
}

// Scans candidates in blocks of kLanes positions; Block(i) gives the bit mask of
// positions i..i+kLanes-1 where first and last character match (2 bits per position).
struct Budget {
    qsizetype left;
    bool spent() const { return left < 0; }
};

inline bool Verify(const char16_t* h, qsizetype pos, const char16_t* nd, qsizetype m, Budget& b) {
    if (m <= 2) return true;
    b.left -= m;
    return std::memcmp(h + pos + 1, nd + 1, size_t(m - 2) * sizeof(char16_t)) == 0;
}

#if defined(__x86_64__) && defined(__SSE2__)
#define ORVEX_SIMD_FIND 1

// Returns the match, -1 for none, or -2 when the budget ran out at *resume.
__attribute__((target("avx2"))) qsizetype ScanAvx2(const char16_t* h, qsizetype n,
                                                   const char16_t* nd, qsizetype m, qsizetype from,
                                                   Budget& budget, qsizetype* resume) {
    const __m256i first = _mm256_set1_epi16(short(nd[0]));
    const __m256i last = _mm256_set1_epi16(short(nd[m - 1]));
    qsizetype i = from;
    for (; i + (m - 1) + 32 <= n; i += 32) {
        const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i));
        const __m256i f1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + 16));
        const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + m - 1));
        const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + m - 1 + 16));
        const __m256i e0 =
            _mm256_and_si256(_mm256_cmpeq_epi16(f0, first), _mm256_cmpeq_epi16(l0, last));
        const __m256i e1 =
            _mm256_and_si256(_mm256_cmpeq_epi16(f1, first), _mm256_cmpeq_epi16(l1, last));
        if (_mm256_testz_si256(_mm256_or_si256(e0, e1), _mm256_or_si256(e0, e1))) continue;
        const __m256i both[2] = {e0, e1};
        for (int half = 0; half < 2; ++half) {
            auto mask = uint32_t(_mm256_movemask_epi8(both[half]));
            while (mask) {
                const int bit = __builtin_ctz(mask);
                const qsizetype pos = i + half * 16 + bit / 2;
                if (Verify(h, pos, nd, m, budget)) return pos;
                mask &= ~(3u << bit);
            }
        }
        if (budget.spent()) {
            *resume = i + 32;
            return -2;
        }
    }
    *resume = i;
    return -1;
}

qsizetype ScanSse2(const char16_t* h, qsizetype n, const char16_t* nd, qsizetype m, qsizetype from,
                   Budget& budget, qsizetype* resume) {
    const __m128i first = _mm_set1_epi16(short(nd[0]));
    const __m128i last = _mm_set1_epi16(short(nd[m - 1]));
    qsizetype i = from;
    for (; i + (m - 1) + 8 <= n; i += 8) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
        auto mask = uint32_t(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(f, first), _mm_cmpeq_epi16(l, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype pos = i + bit / 2;
            if (Verify(h, pos, nd, m, budget)) return pos;
            mask &= ~(3u << bit);
        }
        if (budget.spent()) {
            *resume = i + 8;
            return -2;
        }
    }
    *resume = i;
    return -1;
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

qsizetype FindMarker(QStringView haystack, QStringView needle, qsizetype from) {
    const qsizetype n = haystack.size();
    const qsizetype m = needle.size();
    if (from < 0) from = 0;
    if (m == 0) return from <= n ? from : -1;
    if (from > n - m) return -1;
    const auto* h = reinterpret_cast<const char16_t*>(haystack.data());
    const auto* nd = reinterpret_cast<const char16_t*>(needle.data());
    // Verification may cost as much as a few passes over the page before the search
    // turns to the linear method.
    Budget budget{4 * (n - from) + 4096};
    qsizetype i = from;
#ifdef ORVEX_SIMD_FIND
    qsizetype resume = from;
    const qsizetype r = HaveAvx2() ? ScanAvx2(h, n, nd, m, from, budget, &resume)
                                   : ScanSse2(h, n, nd, m, from, budget, &resume);
    if (r >= 0) return r;
    if (r == -2) return FindKmp(h, n, nd, m, resume);
    i = resume;
#endif
    // The tail the blocks did not reach (or the whole text without SIMD).
    for (; i + m <= n; ++i) {
        if (h[i] == nd[0] && h[i + m - 1] == nd[m - 1]) {
            if (Verify(h, i, nd, m, budget)) return i;
            if (budget.spent()) return FindKmp(h, n, nd, m, i + 1);
        }
    }
    return -1;
}

}  // namespace orvex
