// The structured job's layout: the sheet geometry of the papers and
// switches, and the rows that the row layout cuts by glyph widths.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "job/layout/font_widths.h"
#include "job/layout/rows.h"
#include "job/layout/sheet_geometry.h"

namespace {

JobSettings settings_for(int width, int height, bool landscape, bool compressed = false,
                         int font = 1, float point_size = 0.0f) {
    JobSettings settings;
    settings.structured = true;
    settings.paper = {"", width, height};
    settings.landscape = landscape;
    settings.compressed = compressed;
    settings.font_number = static_cast<std::int16_t>(font);
    settings.point_size = point_size;
    return settings;
}

// Rows on a sheet: as many as keep the ink of Courier's tallest and
// deepest glyph (825 and 250 thousandths of an em, a tenth of a point
// more each) between the margins; widths: 80 Courier
// columns fit across both portrait papers exactly, the font narrowed for
// A4's; 132 with /C, more where the paper is wider than they need.
TEST(SheetGeometry, RowsAndWidthsOfThePapers) {
    struct Case {
        const char* what;
        JobSettings settings;
        std::uint32_t text_rows;
        std::uint32_t columns;  // Courier columns of a row
    };
    const Case cases[] = {
        {"Letter portrait", settings_for(612, 792, false), 62, 80},
        {"A4 portrait", settings_for(595, 842, false), 67, 80},
        {"Letter landscape", settings_for(612, 792, true), 47, 104},
        {"A4 landscape", settings_for(595, 842, true), 46, 111},
        {"Letter /C", settings_for(612, 792, false, true), 62, 136},
        {"A4 /C", settings_for(595, 842, false, true), 67, 132},
        {"A4 /C landscape", settings_for(595, 842, true, true), 46, 191},
        {"A4 Helvetica", settings_for(595, 842, false, false, 2), 67, 80},
        {"A4 Times /C", settings_for(595, 842, false, true, 3), 67, 132},
        // A smaller size takes the narrowing of 12 points and more columns.
        {"A4 P=10", settings_for(595, 842, false, false, 1, 10.0f), 80, 96},
        {"A4 P=24", settings_for(595, 842, false, false, 1, 24.0f), 33, 40},
        // 9.999 is written as 10.00, and the prolog lays out that.
        {"A4 P=9.999", settings_for(595, 842, false, false, 1, 9.999f), 80, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SheetGeometry g = sheet_geometry(c.settings);
        EXPECT_EQ(c.text_rows, g.text_rows);
        EXPECT_EQ(c.columns, g.row_units / 600);
        EXPECT_EQ(g.row_units - 600, g.wrapped_units);
    }
}

// Several columns: the size that nobody chose is the largest that fits
// 80 Courier characters (132 with /C), and the numbers beside them, into
// each column; the columns and the gaps between them fill the room
// between the margins. With P= the columns hold what the size allows.
TEST(SheetGeometry, ColumnsAndLineNumbers) {
    struct Case {
        const char* what;
        JobSettings settings;
        int columns;
        bool numbers;
        std::uint32_t characters;  // of a row
        double least_size;
        double most_size;
    };
    const Case cases[] = {
        {"Letter landscape, two", settings_for(612, 792, true), 2, false, 80, 7.6, 7.7},
        {"Letter landscape, two numbered", settings_for(612, 792, true), 2, true, 80, 7.0, 7.1},
        {"A4 landscape, two numbered", settings_for(595, 842, true), 2, true, 80, 7.5, 7.6},
        {"A4 portrait, four", settings_for(595, 842, false), 4, false, 80, 2.6, 2.7},
        {"Letter landscape, three /C", settings_for(612, 792, true, true), 3, false, 132, 5.1, 5.2},
        {"A4 numbered, one column of 12 points", settings_for(595, 842, false), 1, true, 80, 12,
         12},
        {"A4 landscape, two at P=10", settings_for(595, 842, true, false, 1, 10.0f), 2, false, 65,
         10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobSettings settings = c.settings;
        settings.columns = c.columns;
        settings.line_numbers = c.numbers;
        const SheetGeometry g = sheet_geometry(settings);
        EXPECT_EQ(SheetFault::none, g.fault);
        const double em = g.point_size * g.x_scale;
        EXPECT_EQ(c.characters, g.row_units / 600);
        EXPECT_GE(g.point_size, c.least_size);
        EXPECT_LE(g.point_size, c.most_size);
        EXPECT_EQ(static_cast<std::uint32_t>(c.columns), g.columns);
        // The last column ends at the limit; a row fits between its start
        // and the column's end; the numbers' six digits before it.
        EXPECT_NEAR(g.limit, g.left + (c.columns - 1) * g.column_pitch + g.text_limit, 1e-9);
        EXPECT_LE(g.text_start + g.row_units / 1000.0 * em, g.text_limit + 0.01);
        EXPECT_NEAR(c.numbers ? 6 * 0.6 * em : 0, g.number_end, 1e-9);
        EXPECT_EQ(c.numbers ? 1u : 0u, g.number_every);
    }
}

TEST(SheetGeometry, HeaderRowsAndPageLength) {
    JobSettings settings = settings_for(612, 792, false);
    settings.header = true;
    EXPECT_EQ(60u, sheet_geometry(settings).text_rows);
    settings.page_length_given = true;
    settings.page_length = 50;
    EXPECT_EQ(50u, sheet_geometry(settings).text_rows);
    settings.page_length = 128;  // more than fit: what fits
    EXPECT_EQ(60u, sheet_geometry(settings).text_rows);
}

// A layout that does not fit on its sheet is refused, whichever option
// led there: the paper, the margins, the size, the spacing, the column
// width or the header.
TEST(SheetGeometry, FaultsOfALayoutThatDoesNotFit) {
    struct Case {
        const char* what;
        JobSettings settings;
        SheetFault fault;
    };
    JobSettings written_out = settings_for(72, 72, false);
    written_out.margins = {18, 18, 18, 18};
    JobSettings wide_columns = settings_for(612, 792, false);
    wide_columns.column_width = 99.99f;
    wide_columns.margins = {18, 444, 18, 18};  // 150 points: one column, not the mark
    JobSettings wide_margins = settings_for(612, 792, false);
    wide_margins.margins = {270, 271, 18, 18};
    JobSettings tall_rows = settings_for(612, 136, false, false, 1, 99.99f);
    JobSettings header_only = settings_for(612, 36 + 72, false, false, 1, 30.0f);
    header_only.header = true;
    JobSettings one_row = header_only;
    one_row.header = false;
    JobSettings wide_box = settings_for(612, 792, false);
    wide_box.margins = {18, 521, 18, 18};  // 73 points: a wide box and the mark need more
    wide_box.column_width = 30.0f;
    wide_box.utf8 = true;
    JobSettings no_box = wide_box;
    no_box.utf8 = false;
    // Times's W is 944 wide, its bold W 1000: a row between them that
    // holds a regular W holds no bold one, which terminal text may print.
    JobSettings bold_times = settings_for(612, 792, false, false, 3);
    bold_times.column_width = 60.0f;
    bold_times.margins = {18, 433, 18, 18};
    JobSettings regular_times = bold_times;
    regular_times.margins.right = 432;
    const Case cases[] = {
        {"Letter", settings_for(612, 792, false), SheetFault::none},
        {"72 x 72", settings_for(72, 72, false), SheetFault::no_room},
        {"72 x 72, the margins written out", written_out, SheetFault::no_room},
        {"margins an inch apart less a point", wide_margins, SheetFault::no_room},
        {"612 x 136 at 99.99 points", tall_rows, SheetFault::row},
        {"a column of 99.99 points and the mark", wide_columns, SheetFault::character},
        {"one row of 30 points", one_row, SheetFault::none},
        {"one row of 30 points below a header", header_only, SheetFault::row},
        {"a wide box in 73 points", wide_box, SheetFault::character},
        {"73 points without wide boxes", no_box, SheetFault::none},
        {"Times, a regular W and the mark but no bold W", bold_times, SheetFault::character},
        {"Times, a bold W and the mark", regular_times, SheetFault::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(static_cast<int>(c.fault), static_cast<int>(sheet_geometry(c.settings).fault));
    }
}

// The first baseline lies below the top margin by the font's tallest ink:
// ASCII's, or the font sets' with UTF-8; the header's baseline is the
// first row's.
TEST(SheetGeometry, FirstBaselineByTheFontsInk) {
    struct Case {
        int font;
        bool utf8;
        double baseline;  // on Letter, in 12 points
    };
    const Case cases[] = {
        {1, false, 792 - 18 - 9.9 - 0.1},   {2, false, 792 - 18 - 9.24 - 0.1},
        {3, false, 792 - 18 - 8.988 - 0.1}, {1, true, 792 - 18 - 10.992 - 0.1},
        {2, true, 792 - 18 - 11.436 - 0.1}, {3, true, 792 - 18 - 11.076 - 0.1},
    };
    for (const Case& c : cases) {
        JobSettings settings = settings_for(612, 792, false, false, c.font);
        settings.utf8 = c.utf8;
        settings.header = c.font == 2;
        SCOPED_TRACE(c.font);
        EXPECT_NEAR(c.baseline, sheet_geometry(settings).first_baseline, 1e-9);
    }
}

// The layout options: margins move the rows' ends and the sheet's first
// and last rows, a column width of its own replaces the fit of 80 columns,
// a line spacing of its own the point size's.
TEST(SheetGeometry, MarginsColumnWidthAndLineSpacing) {
    JobSettings settings = settings_for(612, 792, false);
    settings.margins = {72, 36, 54, 90};
    SheetGeometry g = sheet_geometry(settings);
    EXPECT_EQ(53u, g.text_rows);
    EXPECT_EQ(80u, g.row_units / 600);  // narrowed to fit
    settings.margins = {};
    settings.column_width = 6.0f;  // 12 characters per inch
    g = sheet_geometry(settings);
    EXPECT_EQ(95u, g.row_units / 600);  // 575.28 / 6
    EXPECT_EQ(62u, g.text_rows);
    settings.line_spacing = 9.0f;  // 8 lines per inch
    EXPECT_EQ(83u, sheet_geometry(settings).text_rows);
    settings.landscape = true;  // the same across, whichever way it turns
    settings.turned_right = true;
    g = sheet_geometry(settings);
    EXPECT_EQ(63u, g.text_rows);
    EXPECT_EQ(125u, g.row_units / 600);  // 755.28 / 6
}

// What the layout gave its sink, as text: "[" at a sheet's start, each
// row's string without its parentheses and its command, "]" at its end.
struct Recorder {
    std::string out;
    void begin_sheet() { out += "["; }
    void row(std::span<const unsigned char> text) {
        const std::string row(text.begin(), text.end());
        out += row.substr(1, row.size() - 5) + row[row.size() - 3] + " ";
    }
    void end_sheet() { out += "]"; }
};

std::string lay_out(const SheetGeometry& geometry, int font, const std::string& text) {
    Recorder recorder;
    const RowGlyphs glyphs = row_glyphs(font);
    Rows<Recorder> layout(geometry, glyphs, recorder);
    for (const char c : text) {
        const unsigned char code[32] = {static_cast<unsigned char>(c)};  // read 32 at a time
        if (c == '\n')
            layout.end_line();
        else if (c == '\f')
            layout.form_feed();
        else
            layout.add_plain(code, 1);
    }
    layout.finish();
    return recorder.out;
}

SheetGeometry narrow(std::uint32_t row_units, std::uint32_t rows = 3) {
    SheetGeometry g;
    g.row_units = row_units;
    g.wrapped_units = row_units > 600 ? row_units - 600 : 0;
    g.text_rows = rows;
    return g;
}

TEST(Rows, CutsRowsByGlyphWidths) {
    struct Case {
        const char* what;
        SheetGeometry geometry;
        int font;
        std::string text;
        std::string rows;
    };
    const Case cases[] = {
        {"Courier: 5 columns fill a row", narrow(3000), 1, "abcde\n", "[abcdeR ]"},
        {"the sixth wraps before the mark", narrow(3000), 1, "abcdef", "[abcdW efR ]"},
        {"a long line goes on row after row", narrow(3000), 1, "abcdefghijk\n",
         "[abcdW efghW ijkR ]"},
        {"the units' last one counts", narrow(3001), 1, "abcde", "[abcdeR ]"},
        // Helvetica: i 222, m 833, W 944; 2000 units.
        {"narrow glyphs", narrow(2000), 2, "iiiiiiiii\n", "[iiiiiiiiiR ]"},
        {"narrow glyphs wrap", narrow(2000), 2, "iiiiiiiiii", "[iiiiiiW iiiiR ]"},
        {"wide glyphs", narrow(2000), 2, "mmmi", "[mW mmiR ]"},
        {"a glyph wider than the mark's room still goes", narrow(1000), 2, "WWW", "[WW WW WR ]"},
        {"Times", narrow(2000), 3, "iiiiiiiiiii", "[iiiiiW iiiiiiR ]"},
        {"a full sheet ends at once", narrow(3000, 2), 1, "a\nb\nc\n", "[aR bR ][cR ]"},
        {"a form feed ends the row and the sheet", narrow(3000), 1, "ab\fc\f\fd",
         "[abR ][cR ][dR ]"},
        {"an empty line is a row", narrow(3000), 1, "\n\n", "[R R ]"},
        // A spooler refuses a job without a page.
        {"nothing, one blank sheet", narrow(3000), 1, "", "[]"},
        {"form feeds only, one blank sheet", narrow(3000), 1, "\f\f", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rows, lay_out(c.geometry, c.font, c.text));
    }
}

// The table holds what the standard fonts' metrics say of a few glyphs
// of each half of the encoding.
TEST(FontWidths, StandardMetrics) {
    for (std::size_t code = 0; code < 256; ++code)
        EXPECT_EQ(600, kStyledFontWidths[0][kRegular][code]);
    EXPECT_EQ(278, kStyledFontWidths[1][kRegular][' ']);
    EXPECT_EQ(191, kStyledFontWidths[1][kRegular]['\'']);  // quotesingle, not quoteright
    EXPECT_EQ(1015, kStyledFontWidths[1][kRegular]['@']);
    EXPECT_EQ(556, kStyledFontWidths[1][kRegular][0x80]);  // Euro
    EXPECT_EQ(278, kStyledFontWidths[1][kRegular][0xED]);  // iacute, wider than i
    EXPECT_EQ(250, kStyledFontWidths[2][kRegular][' ']);
    EXPECT_EQ(180, kStyledFontWidths[2][kRegular]['\'']);
    EXPECT_EQ(980, kStyledFontWidths[2][kRegular][0x99]);  // trademark
    EXPECT_EQ(250, kStyledFontWidths[2][kRegular][0x7F]);  // .notdef
}

}  // namespace
