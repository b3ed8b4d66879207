// The fast loop and `convert`, written once over the instruction set's
// chunk (job/body/<set>/chunk.h), its masks (generic/masks.h) and the
// exact routine (generic/exact.h); included inside each kernel's
// namespace after them.

// Input bytes that one pass of the fast loop takes: one bit each in a mask.
constexpr std::size_t kChunk = 64;
static_assert(sizeof(std::uint64_t) * 8 == kChunk);

// From this many bytes that need work in a chunk on, every byte of it goes
// through the table: the search for the next one would cost more.
constexpr std::uint32_t kDenseChunk = 32;

// The most that the fast loop stores for one chunk: up to 16 bytes of a
// table entry for each byte, then up to one chunk of plain bytes past
// where it stands. It reserves room for a few chunks at once, within the
// writer's spare room, and checks the room once per chunk.
constexpr std::size_t kChunkRoom = kChunk * sizeof(ByteText::bytes) + kChunk;
constexpr std::size_t kRoom = 4 * kChunkRoom;

inline std::uint32_t count_of(std::uint64_t bits) {
    return static_cast<std::uint32_t>(__builtin_popcountll(bits));
}

// Whether no string can fill up in a chunk.
inline bool string_fits(const BodyTables& tables, std::uint32_t chars) {
    return chars + kChunk * tables.widest <= kStringCharLimit;
}

// The place of the line end in `lf` that ends the page, when `lines`
// lines stand on it: 64 when no page ends, and 65, for the exact routine,
// when a second one would or a form feed stands among the lines.
inline std::size_t page_end_in(const BodyTables& tables, std::uint32_t lines, std::uint64_t lf,
                               const unsigned char* chunk, std::size_t size) {
    if (lines + count_of(lf) < tables.page_length) return kChunk;
    if (std::memchr(chunk, '\f', size) != nullptr) return kChunk + 1;
    for (std::uint32_t n = lines + 1; n < tables.page_length; ++n) lf &= lf - 1;
    const auto at = static_cast<std::size_t>(__builtin_ctzll(lf));
    const std::uint64_t after = at == kChunk - 1 ? 0 : lf >> (at + 1);
    return count_of(after) < tables.page_length ? at : kChunk + 1;
}

// Where the fast loop stands: kept in locals and handed on by value, so
// that the compiler keeps them in registers (a store into the output
// could alias any member of the state, which it would then reload after
// every store). `counts` holds the string's characters in its low half
// and the page's lines in its high half, as the table's masks do, and in
// its top byte the font set of the open string, which a line end keeps and
// a page end clears with the rest; `line_chars` the characters of the
// line in the strings before the open one. The bytes from the writer's
// reserved room on up to `out` are the loop's own until it commits them.
struct Position {
    unsigned char* out;
    std::uint64_t counts;
    std::uint64_t line_chars;
};

constexpr unsigned kSetShift = 56;
constexpr std::uint32_t kLineCountMask = 0xFFFFFF;

inline Position position_of(const BodyState& state, TextModeWriter& output) {
    return {output.reserve(kRoom),
            state.string_chars | std::uint64_t{state.line_count} << 32 |
                std::uint64_t{state.set} << kSetShift,
            state.line_chars};
}

// Hands the bytes stored to the writer and the counts to the state.
inline void commit_position(BodyState& state, TextModeWriter& output, Position p) {
    output.commit(p.out);
    state.string_chars = static_cast<std::uint32_t>(p.counts);
    state.line_count = static_cast<std::uint32_t>(p.counts >> 32) & kLineCountMask;
    state.set = static_cast<unsigned char>(p.counts >> kSetShift);
    state.line_chars = p.line_chars;
}

struct ExactEnd {
    Position position;
    const unsigned char* stop;  // where the bytes taken end: `to` or past it
};

// The exact routine from `from` to `to`, where the fast loop leaves a
// chunk: the position goes to the state and comes back from it.
ExactEnd finish_exactly(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                        Position position, const unsigned char* from, const unsigned char* to,
                        const unsigned char* end) {
    commit_position(state, output, position);
    const unsigned char* const stop = convert_exact(tables, state, output, from, to, end);
    return {position_of(state, output), stop};
}

// A tab at tab stops, which the fast loop writes itself: no string fills
// up within a chunk, so none splits here.
inline void tab_in_place(const BodyTables& tables, Position& p) {
    const std::uint64_t column = p.line_chars + static_cast<std::uint32_t>(p.counts);
    const std::size_t blanks = blanks_to_tab_stop(column, tables.tab_stop_width);
    std::memcpy(p.out, kBlanks, 16);
    p.out += blanks;
    p.counts += blanks;
}

// The strings from here on are of font set `set`: the open one ends and
// the next begins in the set's font, on the same printed line, whose
// column goes on from the strings before.
inline void select_set_in_place(const BodyTables& tables, Position& p, std::uint64_t set) {
    const ByteText& text = tables.select_set[set];
    std::memcpy(p.out, text.bytes, sizeof text.bytes);
    p.out += text.size();
    p.line_chars += static_cast<std::uint32_t>(p.counts);
    p.counts = (p.counts & std::uint64_t{kLineCountMask} << 32) | set << kSetShift;
}

// A well-formed UTF-8 sequence that the fast loop writes itself, read
// from `bytes`, its place in the chunk, which stays readable four bytes
// on; a sequence that the span's end cuts fails there on the padding.
// A character of another set than the open string's begins a string of
// its set: text may change sets every few words. Returns the bytes taken;
// 0 leaves the rest of the chunk to the exact routine: bytes that are not
// one, a combining mark, which may change the letter before it, and a
// character of no set. A byte-order mark here is not the text's first
// character (`convert` takes that one), so it prints as a box.
inline std::size_t utf8_in_place(const BodyTables& tables, Position& p,
                                 const unsigned char* bytes) {
    char32_t code_point = 0;
    std::size_t length = short_utf8_sequence(little_endian_word(bytes), code_point);
    if (length == 0) [[unlikely]] {
        length = whole_utf8_sequence(bytes, code_point);
        if (length == 0 || is_combining_mark(code_point)) return 0;
    }
    // A code point past the table is masked to 0, which has no glyph,
    // rather than tested, since signs outside come at random.
    const char32_t inside = 0u - static_cast<char32_t>(code_point < kGlyphPoints);
    const CharacterText& text = kPointTexts[code_point & inside];
    const std::uint64_t set = text.set;
    if (set != p.counts >> kSetShift) {
        if (set >= tables.select_set.size()) return 0;  // a box, or two halves of one
        select_set_in_place(tables, p, set);
    }
    std::memcpy(p.out, text.bytes, sizeof text.bytes);
    p.out += text.size;
    p.counts += 1;
    return length;
}

// A byte at `i` of a chunk whose text depends on the settings, which the
// table marks exact, and which the fast loop still writes itself: a tab
// to its stop or a whole UTF-8 sequence, so that one such byte does not
// send the rest of its chunk through the exact routine. Returns the bytes
// taken, 0 when it leaves them to the exact routine.
inline std::size_t settings_byte_in_place(const BodyTables& tables, Position& p,
                                          const unsigned char* bytes) {
    if (*bytes >= 0x80) return utf8_in_place(tables, p, bytes);
    if (tables.tab_stop_width == 0) return 0;  // a fill too long for the table
    tab_in_place(tables, p);
    return 1;
}

// A byte of the table's plain texts, stored 16 bytes at a time; an LF
// steps back over the CR of its pair, which went with the plain bytes.
// Without a branch: a line end zeroes the string's count through the
// keep mask and adds a line, a form feed zeroes both; either ends the
// line, whose strings before the open one (line_chars) no longer count.
// Only the mask that keeps all has its low bit set.
inline void text_in_place(const ByteText& text, Position& p, std::uint64_t after_cr,
                          std::size_t i) {
    p.out -= (after_cr >> i) & 1;
    std::memcpy(p.out, text.bytes, sizeof text.bytes);
    p.out += text.size();
    p.counts = (p.counts & text.keep) + text.add;
    p.line_chars &= std::uint64_t{0} - (text.keep & 1);
}

// The chunk at `at`, or, for the last bytes of the span, a copy of them
// in `last`, padded with plain bytes, so that every chunk may be read two
// chunks far (the CR LF pair across its end, and the sequence at its end).
struct ChunkView {
    const unsigned char* bytes;
    std::size_t size;
};

// The bits of one chunk that the fast loop reads.
struct ChunkBits {
    std::uint64_t special;      // the bytes that need work
    std::uint64_t leads;        // UTF-8 lead bytes among them
    std::uint64_t after_cr;     // the LFs of CR LF pairs
    std::uint64_t before_mark;  // bytes that the exact routine takes: a mark may follow
};

// The fast loop over the bytes that need work: the plain bytes before
// each are stored 64 at a time and kept as far as they reach, then the
// byte's text. Returns where it stopped: before `size` at a byte that it
// leaves to the exact routine, else past the chunk's last byte, as far as
// a UTF-8 sequence there reaches. With `kMarks` the bits of `leads` among
// them are UTF-8 lead bytes, and those of `before_mark` go to the exact
// routine.
template <bool kMarks>
inline std::size_t convert_special_bytes(const BodyTables& tables, Position& p,
                                         const unsigned char* chunk, std::size_t size,
                                         const ChunkBits& bits) {
    std::size_t done = 0;  // bytes of the chunk written
    // In locals, so that the stores into the output cannot make the
    // compiler read them again.
    std::uint64_t special = bits.special;
    const std::uint64_t leads = bits.leads;
    const std::uint64_t before_mark = bits.before_mark;
    const std::uint64_t after_cr = bits.after_cr;
    while (special != 0) {
        const auto i = static_cast<std::size_t>(__builtin_ctzll(special));
        special &= special - 1;  // the lowest set bit goes
        copy_chunk(p.out, chunk + done);
        const std::size_t run = i - done;
        p.out += run;
        p.counts += run;
        // A byte that is not in the table's plain texts is taken in place,
        // or left to the exact routine. In UTF-8 text most bytes here are
        // lead bytes: they skip the table.
        std::size_t taken = 1;
        if (kMarks && ((before_mark >> i) & 1) != 0) {
            taken = 0;
        } else if (kMarks && ((leads >> i) & 1) != 0) {
            taken = utf8_in_place(tables, p, chunk + i);
        } else if (const ByteText& text = tables.texts[chunk[i]];
                   (text.add & ByteText::kExact) == 0) {
            text_in_place(text, p, after_cr, i);
        } else {
            taken = settings_byte_in_place(tables, p, chunk + i);
        }
        if (taken == 0) [[unlikely]]
            return i;
        // A sequence's own bytes are no bits of `special`; the last of them
        // may lie past the chunk.
        done = i + taken;
    }
    const std::size_t rest = done < size ? size - done : 0;
    copy_chunk(p.out, chunk + (done < size ? done : 0));
    p.out += rest;
    p.counts += rest;
    return done + rest;
}

// The same for a chunk made mostly of bytes that need work: every byte
// goes through the table, with no search for the next one.
inline std::size_t convert_every_byte(const BodyTables& tables, Position& p,
                                      const unsigned char* chunk, std::size_t size,
                                      const ChunkBits& bits) {
    const std::uint64_t after_cr = bits.after_cr;
    std::size_t i = 0;
    while (i < size) {
        const ByteText& text = tables.texts[chunk[i]];
        if ((text.add & ByteText::kExact) != 0) [[unlikely]] {
            const std::size_t taken = settings_byte_in_place(tables, p, chunk + i);
            if (taken == 0) return i;
            i += taken;
            continue;
        }
        text_in_place(text, p, after_cr, i);
        ++i;
    }
    return i;
}

// The fast loop for one chunk. A chunk without lead bytes or marks, as
// in most text, takes the loops that do not look for them.
inline std::size_t convert_chunk(const BodyTables& tables, Position& p, ChunkView chunk,
                                 const ChunkBits& bits) {
    // A dense chunk with a byte that a mark may follow is rare: it takes
    // the loop that stops there.
    if (count_of(bits.special) >= kDenseChunk && bits.before_mark == 0)
        return convert_every_byte(tables, p, chunk.bytes, chunk.size, bits);
    const bool marks = (bits.leads | bits.before_mark) != 0;
    return marks ? convert_special_bytes<true>(tables, p, chunk.bytes, chunk.size, bits)
                 : convert_special_bytes<false>(tables, p, chunk.bytes, chunk.size, bits);
}

// The span that `convert` works on, after what the last span left and
// what the next one decides.
struct Span {
    const unsigned char* at;
    const unsigned char* end;
};

// A CR held back from the last span goes when this one begins with its
// LF, and is a lone CR else; a byte-order mark at the start of the text
// prints nothing (when the first span cuts it, the decoder tells it);
// and a CR that ends this span waits for the next.
inline Span begin_span(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                       std::span<const unsigned char> bytes) {
    Span span{bytes.data(), bytes.data() + bytes.size()};
    if (state.held_cr) {
        state.held_cr = false;
        if (*span.at != '\n') {
            add_to_string(tables, state, output, 1);
            write_stored(output, tables.texts['\r']);
        }
    }
    if (tables.utf8 && state.text_end == 0 && bytes.size() >= 3 &&
        std::memcmp(span.at, kByteOrderMarkBytes, 3) == 0)
        span.at += 3;
    state.text_end += bytes.size();
    if (span.end[-1] == '\r' && span.at != span.end) {
        state.held_cr = true;
        --span.end;
        --state.text_end;  // the CR counts when it is decided
    }
    return span;
}

// A CR held back is an ASCII byte: it ends a UTF-8 sequence left open,
// and no mark can follow the letter before it.
inline void end_span(const BodyTables& tables, BodyState& state, TextModeWriter& output) {
    if (!state.held_cr) return;
    write_stars(tables, state, output, state.decoder.interrupt());
    if (state.held_letter != 0) release_letter(tables, state, output);
    ++state.text_end;
}

inline ChunkView view_chunk(const unsigned char* at, const unsigned char* end,
                            unsigned char* last) {
    const auto left = static_cast<std::size_t>(end - at);
    if (left >= 2 * kChunk) return {at, kChunk};
    std::memcpy(last, at, left);
    std::memset(last + left, 'a', 2 * kChunk - left);
    return {last, left < kChunk ? left : kChunk};
}

// Whether the exact routine takes the whole chunk: a string that may
// fill up, more than one page end or a form feed beside one, a UTF-8
// sequence that the last span's end cut, or a letter held back.
inline bool whole_chunk_exact(const BodyTables& tables, const BodyState& state,
                              std::uint64_t counts, std::size_t page_end) {
    return !string_fits(tables, static_cast<std::uint32_t>(counts)) || page_end > kChunk ||
           state.decoder.pending() != 0 || state.held_letter != 0;
}

// The bits of the chunk for the fast loop. Each set bit of `special` is
// a byte that needs work. The CR of a pair is none: it goes with the
// plain bytes, and its LF steps back over it. With UTF-8 text the
// continuation bytes that a lead byte calls for are none either: each
// lead byte takes its whole sequence, or leaves the chunk to the exact
// routine when it is not one. The bytes before a mark's lead byte, and
// the span's last byte, go to the exact routine, which holds a letter
// back for a mark that may follow.
inline ChunkBits chunk_bits(const BodyTables& tables, const Masks& masks, ChunkView chunk,
                            bool span_ends) {
    ChunkBits bits{masks.special & ~masks.pair, 0, masks.pair << 1, 0};
    if (!tables.utf8) return bits;
    const Utf8Masks utf8 = utf8_masks(chunk.bytes);
    bits.before_mark = utf8.before_mark;
    if (span_ends) bits.before_mark |= std::uint64_t{1} << (chunk.size - 1);
    // Letters only matter; an LF, which may end a CR LF pair, never waits.
    bits.before_mark &= ~(utf8.called | masks.lf);
    bits.special = (bits.special | bits.before_mark) & ~utf8.called;
    bits.leads = utf8.leads;
    return bits;
}

void convert(const BodyTables& tables, BodyState& state, TextModeWriter& output,
             std::span<const unsigned char> bytes) {
    if (bytes.empty()) return;
    Span span = begin_span(tables, state, output, bytes);
    const unsigned char* at = span.at;
    const unsigned char* const end = span.end;
    Position p = position_of(state, output);
    unsigned char* room_end = p.out + kRoom;  // the end of the room reserved
    alignas(64) unsigned char last[2 * kChunk];
    while (at < end) {
        if (static_cast<std::size_t>(room_end - p.out) < kChunkRoom) {
            commit_position(state, output, p);
            p = position_of(state, output);
            room_end = p.out + kRoom;
        }
        ChunkView chunk = view_chunk(at, end, last);
        const Masks masks = chunk_masks(chunk.bytes);
        const auto lines = static_cast<std::uint32_t>(p.counts >> 32) & kLineCountMask;
        const std::size_t page_end = page_end_in(tables, lines, masks.lf, chunk.bytes, chunk.size);
        if (whole_chunk_exact(tables, state, p.counts, page_end)) {
            const ExactEnd exact =
                finish_exactly(tables, state, output, p, at, at + chunk.size, end);
            p = exact.position;
            room_end = p.out + kRoom;
            at = exact.stop;
            continue;
        }
        if (page_end < kChunk) {
            // The line end that fills the page does what a form feed does:
            // in a copy of the chunk it becomes one.
            if (chunk.bytes != last) std::memcpy(last, chunk.bytes, sizeof last);
            last[page_end] = '\f';
            chunk.bytes = last;
        }
        const ChunkBits bits = chunk_bits(tables, masks, chunk, at + chunk.size == end);
        const std::size_t stop = convert_chunk(tables, p, chunk, bits);
        if (stop < chunk.size) {
            // A character of no font set costs the exact routine that
            // character only, not the rest of the chunk.
            const unsigned char* const from = at + stop;
            const unsigned char* const to = *from >= 0xC0 ? from + 1 : at + chunk.size;
            const ExactEnd exact = finish_exactly(tables, state, output, p, from, to, end);
            p = exact.position;
            room_end = p.out + kRoom;
            at = exact.stop;
            continue;
        }
        // A CR whose LF begins the next chunk goes again at once.
        p.out -= masks.pair >> 63;
        p.counts -= masks.pair >> 63;
        at += stop;
    }
    commit_position(state, output, p);
    end_span(tables, state, output);
}
