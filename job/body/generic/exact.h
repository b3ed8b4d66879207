// The exact routine: every rule, one byte at a time, through the writer.
// The fast loop hands it the bytes near the end of a string or a page and
// the bytes that the table marks exact. Included inside each kernel's
// namespace, so that it is built for the kernel's target: calls from the
// fast loop into code built for another target cost more than the
// routine saves.

inline void write_stored(TextModeWriter& output, const ByteText& text) {
    output.write_plain(text.bytes, text.size());
}

inline void add_to_string(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                          std::uint32_t chars);

// A letter held back goes out as it is: what came after it is no mark
// that composes with it.
inline void release_letter(const BodyTables& tables, BodyState& state, TextModeWriter& output) {
    const unsigned char letter = state.held_letter;
    state.held_letter = 0;
    add_to_string(tables, state, output, 1);
    output.write_plain(&letter, 1);
}

// Makes room in the open string for `chars` more characters, after the
// letter held back, which comes first. The rest of a line too long for
// one string goes on in a new string on the same printed line: no line
// end, no page count.
inline void add_to_string(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                          std::uint32_t chars) {
    if (state.held_letter != 0) release_letter(tables, state, output);
    if (state.string_chars + chars > kStringCharLimit) {
        write_stored(output, tables.next_string);
        state.line_chars += state.string_chars;
        state.string_chars = 0;
    }
    state.string_chars += chars;
}

inline void end_line(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                     const ByteText& between) {
    if (state.held_letter != 0) release_letter(tables, state, output);
    write_stored(output, between);
    state.string_chars = 0;
    state.line_chars = 0;
}

inline void write_glyph(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                        Glyph glyph);

// Bytes that are not well-formed UTF-8: a box each.
inline void write_stars(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                        std::size_t count) {
    for (; count > 0; --count) write_glyph(tables, state, output, kBox);
}

// Whether the byte at `at`, in a span that ends at `end`, is the text's
// byte number `offset`: a byte-order mark prints only inside the text.
inline bool at_text_offset(const BodyState& state, const unsigned char* at,
                           const unsigned char* end, std::uint64_t offset) {
    return state.text_end - static_cast<std::uint64_t>(end - at) == offset;
}

inline bool is_mark_lead(unsigned char c) {
    return (c | 1) == 0xCD;  // 0xCC or 0xCD: U+0300 to U+036F
}

// The strings from here on are of `set`: the open one ends, and the next
// one goes on on the same printed line in the set's font.
inline void select_set(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                       unsigned set) {
    write_stored(output, tables.select_set[set]);
    state.line_chars += state.string_chars;
    state.string_chars = 0;
    state.set = static_cast<unsigned char>(set);
}

// One glyph, in a string of its set; a letter held back goes first, into
// the string before, where ASCII prints as in every set.
inline void write_glyph(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                        Glyph glyph) {
    if (state.held_letter != 0) release_letter(tables, state, output);
    if (set_of(glyph) != state.set) select_set(tables, state, output, set_of(glyph));
    const CharacterText& text = kGlyphTexts[glyph];
    add_to_string(tables, state, output, 1);
    output.write_plain(text.bytes, text.size);
}

// A character: its glyph, or a hollow box, two columns wide for a wide
// character. A combining mark right after a letter of the same string
// makes it the composed letter where a set has one; the letter was held
// back for the mark to decide.
inline void write_character(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                            char32_t code_point) {
    if (state.held_letter != 0 && is_combining_mark(code_point)) {
        const char32_t composed = composed_letter(state.held_letter, code_point);
        if (composed != 0) {
            state.held_letter = 0;
            code_point = composed;
        }
    }
    Glyph glyphs[2];
    const unsigned count = glyphs_of(code_point, glyphs);
    for (unsigned i = 0; i < count; ++i) write_glyph(tables, state, output, glyphs[i]);
}

// A byte from 0x80 of UTF-8 text: a whole well-formed sequence at once
// where four bytes are left to read, else the byte through the decoder,
// which keeps a sequence that the span's end cuts. Returns the bytes taken.
inline std::size_t convert_utf8_exactly(const BodyTables& tables, BodyState& state,
                                        TextModeWriter& output, const unsigned char* at,
                                        const unsigned char* end) {
    char32_t code_point = 0;
    const std::size_t length =
        state.decoder.pending() == 0 && end - at >= 4 ? whole_utf8_sequence(at, code_point) : 0;
    // The byte-order mark at the start of the text is never here: `convert`
    // takes it, or the decoder when the first span cuts it.
    if (length != 0) {
        write_character(tables, state, output, code_point);
        return length;
    }
    const Utf8Step step = state.decoder.feed(*at);
    write_stars(tables, state, output, step.stars);
    // The last of the three bytes of a byte-order mark at the start is the text's third.
    if (step.code_point != Utf8Step::kNone &&
        (step.code_point != kByteOrderMark || !at_text_offset(state, at, end, 2)))
        write_character(tables, state, output, step.code_point);
    return 1;
}

// A tab at tab stops: the blanks to the next stop, in one string.
inline void write_tab_stop(const BodyTables& tables, BodyState& state, TextModeWriter& output) {
    if (state.held_letter != 0) release_letter(tables, state, output);
    const auto blanks = static_cast<std::uint32_t>(
        blanks_to_tab_stop(state.line_chars + state.string_chars, tables.tab_stop_width));
    add_to_string(tables, state, output, blanks);
    output.write_plain(kBlanks, blanks);
}

// A byte that the table marks exact, but a UTF-8 one: a tab at tab stops,
// or one whose blanks do not fit the table.
inline void write_exact_tab(const BodyTables& tables, BodyState& state, TextModeWriter& output) {
    if (tables.tab_stop_width != 0) {
        write_tab_stop(tables, state, output);
        return;
    }
    const std::string_view fill = tables.tab_fill;
    add_to_string(tables, state, output, static_cast<std::uint32_t>(fill.size()));
    output.write_plain(reinterpret_cast<const unsigned char*>(fill.data()), fill.size());
}

// Every rule, one byte at a time, for the bytes from `at` to `to` of a
// span that ends at `end`, in which a CR is never the last byte. A UTF-8
// sequence begun before `to` is taken whole; returns where the bytes taken
// end, `to` or past it.
const unsigned char* convert_exact(const BodyTables& tables, BodyState& state,
                                   TextModeWriter& output, const unsigned char* at,
                                   const unsigned char* to, const unsigned char* end) {
    while (at < to) {
        const unsigned char c = *at;
        // Any ASCII byte ends a sequence left open.
        if (c < 0x80 && state.decoder.pending() != 0)
            write_stars(tables, state, output, state.decoder.interrupt());
        if (c == '\r' && at + 1 != end && at[1] == '\n') {
            ++at;  // the LF ends the line
            continue;
        }
        const ByteText& text = tables.texts[c];
        if (c == '\n' && ++state.line_count != tables.page_length) {
            end_line(tables, state, output, text);
        } else if (c == '\n' || c == '\f') {
            end_line(tables, state, output, tables.texts['\f']);
            state.line_count = 0;
            state.set = 0;
        } else if ((text.add & ByteText::kExact) != 0 && c >= 0x80) {
            at += convert_utf8_exactly(tables, state, output, at, end);
            continue;
        } else if ((text.add & ByteText::kExact) != 0) {
            write_exact_tab(tables, state, output);
        } else if (tables.utf8 && is_ascii_letter(c) && (at + 1 == end || is_mark_lead(at[1]))) {
            // A mark may follow: the letter waits for it.
            if (state.held_letter != 0) release_letter(tables, state, output);
            state.held_letter = c;
        } else {
            add_to_string(tables, state, output, static_cast<std::uint32_t>(text.add));
            write_stored(output, text);
        }
        ++at;
    }
    return at;
}

// After the last span: a CR held back is a lone CR, the bytes of a
// sequence that the end cut are one "*" each, and a letter held back goes
// out as it is.
void finish(const BodyTables& tables, BodyState& state, TextModeWriter& output) {
    if (state.held_cr) {
        state.held_cr = false;
        add_to_string(tables, state, output, 1);
        write_stored(output, tables.texts['\r']);
    }
    write_stars(tables, state, output, state.decoder.interrupt());
    if (state.held_letter != 0) release_letter(tables, state, output);
}
