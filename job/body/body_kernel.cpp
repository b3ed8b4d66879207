#include "job/body/body_kernel.h"

#include <cstring>

#include "job/text/code_page_1252.h"
#include "job/text/tab_stops.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define VANTREL_X86 1
#else
#define VANTREL_X86 0
#endif

namespace {

// Input bytes that one pass of the body loop takes: one bit each in a mask.
constexpr std::size_t kChunk = 64;

// From this many bytes that need work in a chunk on, every byte of it goes
// through the table: the search for the next one would cost more.
constexpr std::uint32_t kDenseChunk = 32;

// The body loop stores up to 16 bytes of a table entry for each byte of a
// chunk, and then up to one chunk of plain bytes past where it stands; it
// checks for room in the output buffer once per chunk.
static_assert(TextModeWriter::kDirectBytes >= kChunk * sizeof(ByteText::bytes) + kChunk);
static_assert(sizeof(std::uint64_t) * 8 == kChunk);

// What comes between two strings, written in one piece: the close and
// "show", the line or page command, if any, and the next open.
constexpr std::string_view kNextLine = ")show\nCRLF\n(";
constexpr std::string_view kNextPage = ")show\nFF \n(";
constexpr std::string_view kNextString = ")show\n(";

// Blanks enough for the widest tab stop, stored 16 at a time.
constexpr unsigned char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr unsigned char kByteOrderMarkBytes[3] = {0xEF, 0xBB, 0xBF};

// How a byte of code page 1252 goes into a string with UTF-8 text: from
// 0x80 as an octal escape ("\\351"), so that the job stays 7-bit; 0, a
// character that the code page lacks, as "*".
struct alignas(8) CharacterText {  // 8 bytes, so that the index is a shift
    unsigned char bytes[4];
    unsigned char size;
};

constexpr std::array<CharacterText, 256> make_character_texts() {
    std::array<CharacterText, 256> texts{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        CharacterText& text = texts[byte];
        if (byte == 0) {
            text = {{'*'}, 1};
        } else if (byte < 0x80) {
            text = {{static_cast<unsigned char>(byte)}, 1};
        } else {
            text = {{'\\', static_cast<unsigned char>('0' + (byte >> 6)),
                     static_cast<unsigned char>('0' + (byte >> 3 & 7)),
                     static_cast<unsigned char>('0' + (byte & 7))},
                    4};
        }
    }
    return texts;
}
constexpr std::array<CharacterText, 256> kCharacterTexts = make_character_texts();

// The lead bytes of UTF-8 text in a chunk (0xC0 and above), and the
// continuation bytes that they call for: the fast loop takes those with
// their sequence, which it checks whole.
struct Utf8Masks {
    std::uint64_t called = 0;
    std::uint64_t leads = 0;
};

// One bit per byte of a chunk, bit i for byte i.
struct Masks {
    std::uint64_t special;  // needs work: below 0x20, above 0x7F, a backslash or parenthesis
    std::uint64_t lf;
    std::uint64_t pair;  // a CR whose next byte, the one after the chunk too, is an LF
};

}  // namespace

// ---------------------------------------------------------------------------
// The portable path: the masks one byte at a time.
namespace portable {
namespace {

void copy_chunk(unsigned char* to, const unsigned char* from) {
    std::memcpy(to, from, kChunk);
}

Masks chunk_masks(const unsigned char* bytes) {
    Masks masks{};
    for (std::size_t i = 0; i < kChunk; ++i) {
        const unsigned char c = bytes[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c < 0x20 || c > 0x7F || c == '\\' || c == '(' || c == ')') masks.special |= bit;
        if (c == '\n') masks.lf |= bit;
        if (c == '\r' && bytes[i + 1] == '\n') masks.pair |= bit;
    }
    return masks;
}

Utf8Masks utf8_masks(const unsigned char* bytes) {
    std::uint64_t continuation = 0;
    Utf8Masks masks;
    for (std::size_t i = 0; i < kChunk; ++i) {
        const unsigned char c = bytes[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((c & 0xC0) == 0x80) continuation |= bit;
        if (c >= 0xC0) {
            masks.leads |= bit;
            masks.called |= bit << 1;
        }
        if (c >= 0xE0) masks.called |= bit << 2;
        if (c >= 0xF0) masks.called |= bit << 3;
    }
    masks.called &= continuation;
    return masks;
}

#include "job/body/body_kernel.inc"  // NOLINT(readability-duplicate-include): once per target

}  // namespace
}  // namespace portable

#if VANTREL_X86
// ---------------------------------------------------------------------------
// SSE2, which every x86-64 has: four times 16 bytes.
namespace sse2 {
namespace {

void copy_chunk(unsigned char* to, const unsigned char* from) {
    std::memcpy(to, from, kChunk);
}

std::uint64_t bits(__m128i marks) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(marks)));
}

Masks chunk_masks(const unsigned char* bytes) {
    Masks masks{};
    for (std::size_t i = 0; i < kChunk; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // As signed bytes, 0x80 to 0xFF are negative: one comparison finds
        // the control bytes and the high bytes at once.
        const __m128i outside = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
        const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
        // '(' is 0x28 and ')' 0x29: with the low bit set, both are ')'.
        const __m128i paren = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(')'));
        const __m128i special = _mm_or_si128(_mm_or_si128(outside, backslash), paren);
        masks.special |= bits(special) << i;
        masks.lf |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << i;
        // The pairs from the same bytes one place on: a CR here, an LF there.
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
        masks.pair |= bits(_mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                         _mm_cmpeq_epi8(next, _mm_set1_epi8('\n'))))
                      << i;
    }
    return masks;
}

// As in the portable path, with signed comparisons: from 0xC0, 0xE0 and
// 0xF0 are the high bytes above -65, -33 and -17, and the other high
// bytes are the continuation bytes.
Utf8Masks utf8_masks(const unsigned char* bytes) {
    // Most chunks of most text have no high byte: one test for all four.
    const auto* vectors = reinterpret_cast<const __m128i*>(bytes);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_loadu_si128(vectors), _mm_loadu_si128(vectors + 1)),
                     _mm_or_si128(_mm_loadu_si128(vectors + 2), _mm_loadu_si128(vectors + 3)));
    if (_mm_movemask_epi8(any) == 0) return {};
    std::uint64_t continuation = 0;
    Utf8Masks masks;
    for (std::size_t i = 0; i < kChunk; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const std::uint64_t high = bits(v);
        const std::uint64_t two = high & bits(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65)));
        continuation |= (high & ~two) << i;
        masks.leads |= two << i;
        masks.called |= two << (i + 1);
        masks.called |= (high & bits(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33)))) << (i + 2);
        masks.called |= (high & bits(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)))) << (i + 3);
    }
    masks.called &= continuation;
    return masks;
}

#include "job/body/body_kernel.inc"  // NOLINT(readability-duplicate-include): once per target

}  // namespace
}  // namespace sse2

// ---------------------------------------------------------------------------
// AVX2 with BMI: twice 32 bytes, and the bit loop in tzcnt and blsr. All
// of it, the exact routine too, is built for that target; the program
// takes it only where the processor has those instructions.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif
namespace avx2 {
namespace {

// Two 32-byte moves; the compiler's own copy would take four of 16.
void copy_chunk(unsigned char* to, const unsigned char* from) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
}

std::uint64_t bits(__m256i marks) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(marks)));
}

Masks chunk_masks(const unsigned char* bytes) {
    Masks masks{};
    for (std::size_t i = 0; i < kChunk; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        // As in the SSE2 path: one signed comparison for both ends, and
        // the low bit set to match both parentheses.
        const __m256i outside = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v);
        const __m256i backslash = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'));
        const __m256i paren =
            _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(1)), _mm256_set1_epi8(')'));
        const __m256i special = _mm256_or_si256(_mm256_or_si256(outside, backslash), paren);
        masks.special |= bits(special) << i;
        masks.lf |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))) << i;
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 1));
        masks.pair |= bits(_mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')),
                                            _mm256_cmpeq_epi8(next, _mm256_set1_epi8('\n'))))
                      << i;
    }
    return masks;
}

// As in the SSE2 path.
Utf8Masks utf8_masks(const unsigned char* bytes) {
    const auto* vectors = reinterpret_cast<const __m256i*>(bytes);
    const __m256i any =
        _mm256_or_si256(_mm256_loadu_si256(vectors), _mm256_loadu_si256(vectors + 1));
    if (_mm256_movemask_epi8(any) == 0) return {};
    std::uint64_t continuation = 0;
    Utf8Masks masks;
    for (std::size_t i = 0; i < kChunk; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const std::uint64_t high = bits(v);
        const std::uint64_t two = high & bits(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-65)));
        continuation |= (high & ~two) << i;
        masks.leads |= two << i;
        masks.called |= two << (i + 1);
        masks.called |= (high & bits(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-33)))) << (i + 2);
        masks.called |= (high & bits(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-17)))) << (i + 3);
    }
    masks.called &= continuation;
    return masks;
}

#include "job/body/body_kernel.inc"  // NOLINT(readability-duplicate-include): once per target

}  // namespace
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // VANTREL_X86

namespace {

// Line and page ends as the fast loop stores them, LFs already CR LF.
constexpr std::string_view kStoredNextLine = ")show\r\nCRLF\r\n(";
constexpr std::string_view kStoredNextPage = ")show\r\nFF \r\n(";
static_assert(kStoredNextLine.size() <= ByteText::kSizeAt);

constexpr std::uint64_t kLineOne = std::uint64_t{1} << 32;
constexpr std::uint64_t kKeepLines = ~std::uint64_t{0} << 32;

ByteText text_of(std::string_view bytes, std::uint64_t keep, std::uint64_t add) {
    ByteText text{};
    bytes.copy(reinterpret_cast<char*>(text.bytes), bytes.size());
    text.bytes[ByteText::kSizeAt] = static_cast<unsigned char>(bytes.size());
    text.keep = keep;
    text.add = add;
    return text;
}

}  // namespace

// A printable byte is itself, a backslash or parenthesis gets a backslash
// before it, a tab its blanks (exact when they do not fit), an LF the line
// end and a form feed the page end; every other byte is "*".
// With UTF-8 text the bytes from 0x80, and with tab stops the tab, are
// exact: the fast loop hands each to the exact routine's rules.
BodyTables make_body_tables(std::string_view tab_fill, std::int16_t page_length, bool utf8,
                            std::int16_t tab_stop_width) {
    BodyTables tables{};
    tables.tab_fill = tab_fill;
    tables.page_length = static_cast<std::uint32_t>(page_length);
    tables.utf8 = utf8;
    tables.tab_stop_width = static_cast<std::uint32_t>(tab_stop_width);
    // A tab to a stop, which the fast loop writes itself, adds up to that many.
    tables.widest = tab_stop_width > 1 ? tables.tab_stop_width : 1;
    constexpr std::uint64_t kKeepAll = ~std::uint64_t{0};
    for (std::size_t c = 0; c < tables.texts.size(); ++c) {
        ByteText& text = tables.texts[c];
        const auto byte = static_cast<char>(c);
        const bool exact_tab =
            byte == '\t' && (tab_stop_width != 0 || tab_fill.size() > ByteText::kSizeAt);
        if ((utf8 && c >= 0x80) || exact_tab) {
            text = text_of("", kKeepAll, ByteText::kExact);
        } else if (byte == '\\' || byte == '(' || byte == ')') {
            text = text_of(std::string{'\\', byte}, kKeepAll, 1);
        } else if (c >= 0x20 && c <= 0x7F) {
            text = text_of(std::string(1, byte), kKeepAll, 1);
        } else if (byte == '\t') {
            text = text_of(tab_fill, kKeepAll, tab_fill.size());
            if (tab_fill.size() > tables.widest) tables.widest = tab_fill.size();
        } else if (byte == '\n') {
            text = text_of(kStoredNextLine, kKeepLines, kLineOne);
        } else if (byte == '\f') {
            text = text_of(kStoredNextPage, 0, 0);
        } else {
            text = text_of("*", kKeepAll, 1);
        }
    }
    return tables;
}

void finish_body(BodyState& state, TextModeWriter& output) {
    portable::write_stars(state, output, state.decoder.interrupt());
}

std::span<const KernelPath> kernel_paths_here() {
#if VANTREL_X86
    static constexpr KernelPath kWithAvx2[] = {KernelPath::portable, KernelPath::sse2,
                                               KernelPath::avx2};
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return std::span<const KernelPath>(kWithAvx2, avx2 ? 3 : 2);
#else
    static constexpr KernelPath kPortable[] = {KernelPath::portable};
    return kPortable;
#endif
}

KernelPath best_kernel_path() {
    return kernel_paths_here().back();
}

BodyKernel body_kernel(KernelPath path) {
    switch (path) {
#if VANTREL_X86
        case KernelPath::avx2:
            return avx2::convert;
        case KernelPath::sse2:
            return sse2::convert;
#endif
        default:
            return portable::convert;
    }
}

const char* kernel_path_name(KernelPath path) {
    switch (path) {
        case KernelPath::avx2:
            return "avx2";
        case KernelPath::sse2:
            return "sse2";
        default:
            return "portable";
    }
}
