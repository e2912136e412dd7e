/*
 * Measures a fact's texts with the fonts and boxes of each window and reports the fields that do
 * not fit. The constructor loads two fonts per window once; check() then looks for characters
 * without a glyph, picks the photo or the plain windows, and runs check_on() for each. Problems
 * are merged so that a field is reported once, with the first problem found, and are sorted into
 * field order at the end.
 */
#include "family/fact_fit.h"

#include "../shared/senior_helpers.h"
#include "../shared/utf8.h"
#include "platform_utils.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <utility>

namespace hwirodam {

namespace {

// The gap draw_wrapped_text leaves between wrapped lines.
constexpr int WRAP_LINE_GAP = 8;

}  // namespace

FactFit::FactFit(const std::vector<FactFitBoxes>& windows,
                 const std::vector<FactFitBoxes>& photo_windows) {
    for (const FactFitBoxes& boxes : windows) {
        windows_.push_back(Window{boxes, load_ui_font(boxes.sentence_font_size),
                                  load_ui_font(boxes.medium_font_size)});
    }
    for (const FactFitBoxes& boxes : photo_windows) {
        photo_windows_.push_back(Window{boxes, load_ui_font(boxes.sentence_font_size),
                                        load_ui_font(boxes.medium_font_size)});
    }
}

namespace {

// Every wrapped line within `width`: a word wider than that stands alone
// on its line and sticks out.
bool lines_fit(const std::vector<std::string>& lines, const Font& font, int width) {
    return std::all_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return font.measure(line) <= width; });
}

// Placed as the study screen places it: wrapped to the row, centred in it,
// running down from the row's top when taller, never into the row of the
// next text.
bool sentence_fits(const std::string& text, const FactFitBoxes& boxes, const Font& font) {
    const std::vector<std::string> lines = wrap_text(text, font, boxes.sentence_width);
    const Rect row{0, 0, boxes.sentence_width, boxes.sentence_row_height};
    const std::vector<int> tops =
        wrapped_line_tops(row, static_cast<int>(lines.size()), font.line_size(), WRAP_LINE_GAP);
    // The last line's lower edge, counted from the row's top at 0. With two rows of 60 pixels the
    // limit is 120: a last line at 70 with a line size of 40 ends at 110 and fits, while one at 90
    // ends at 130 and does not.
    const int bottom = tops.back() + font.line_size();
    return lines_fit(lines, font, boxes.sentence_width) &&
           bottom <= boxes.sentence_rows * boxes.sentence_row_height;
}

}  // namespace

std::vector<char32_t> FactFit::missing_glyphs(const std::string& text) const {
    std::vector<char32_t> missing;
    if (windows_.empty()) return missing;
    // Glyph coverage is asked of the first window's medium font alone; the other fonts come from
    // the same loader at their own sizes.
    TTF_Font* font = windows_.front().medium_font.raw();
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(text, i, cp);
        // A byte that does not decode is stepped over singly and not reported, so the loop moves
        // on even in broken UTF-8.
        i += length == 0 ? 1 : length;
        if (length == 0 || cp == U' ') continue;
        if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)) &&
            std::find(missing.begin(), missing.end(), cp) == missing.end()) {
            missing.push_back(cp);
        }
    }
    return missing;
}

std::vector<FactProblem> FactFit::check_on(const Window& window, const FamilyFact& fact) const {
    const FactFitBoxes& boxes = window.boxes;
    std::vector<FactProblem> problems;
    if (!sentence_fits(fact.fact, boxes, window.sentence_font)) {
        problems.push_back({FactField::FACT, 0, "family_sentence_too_long"});
    }
    const std::vector<std::string> lines =
        wrap_text(fact.question, window.medium_font, boxes.prompt_width);
    // Both tests are needed: a single overlong word may make just one line and still be wider than
    // the prompt.
    if (static_cast<int>(lines.size()) > boxes.prompt_lines ||
        !lines_fit(lines, window.medium_font, boxes.prompt_width)) {
        problems.push_back({FactField::QUESTION, 0, "family_question_too_long"});
    }
    // The inset is taken from both ends: a button 300 pixels wide leaves 300 - 2 * 24 = 252 for
    // the text.
    const int option_room = boxes.option_width - 2 * OPTION_TEXT_INSET;
    if (window.medium_font.measure(fact.answer) > option_room) {
        problems.push_back({FactField::ANSWER, 0, "family_option_too_long"});
    }
    for (std::size_t i = 0; i < fact.wrong.size(); ++i) {
        if (window.medium_font.measure(fact.wrong[i]) > option_room) {
            problems.push_back({FactField::WRONG, static_cast<int>(i), "family_option_too_long"});
        }
    }
    return problems;
}

std::vector<FactProblem> FactFit::check(const FamilyFact& fact) const {
    std::vector<FactProblem> problems;
    // The index is compared too, since the wrong options share one field: a problem with wrong
    // option 0 must not hide one with option 1.
    const auto has_field = [&](const FactProblem& p) {
        return std::any_of(problems.begin(), problems.end(), [&](const FactProblem& q) {
            return q.field == p.field && q.index == p.index;
        });
    };
    // A character the font cannot draw cannot be measured either.
    auto glyphs = [&](FactField field, int index, const std::string& text) {
        if (!missing_glyphs(text).empty())
            problems.push_back({field, index, "family_missing_glyph"});
    };
    glyphs(FactField::FACT, 0, fact.fact);
    glyphs(FactField::QUESTION, 0, fact.question);
    glyphs(FactField::ANSWER, 0, fact.answer);
    for (std::size_t i = 0; i < fact.wrong.size(); ++i) {
        glyphs(FactField::WRONG, static_cast<int>(i), fact.wrong[i]);
    }
    // A fact with a photo falls back to the plain windows when no photo windows were given.
    const std::vector<Window>& windows =
        fact.photo.empty() || photo_windows_.empty() ? windows_ : photo_windows_;
    for (const Window& window : windows) {
        for (const FactProblem& p : check_on(window, fact)) {
            // The glyph findings are already in the list, so a field with a missing glyph gets no
            // length problem as well.
            if (!has_field(p)) problems.push_back(p);
        }
    }
    // In the order of the fields on the entry screen.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const FactProblem& a, const FactProblem& b) {
                         return std::make_pair(static_cast<int>(a.field), a.index) <
                                std::make_pair(static_cast<int>(b.field), b.index);
                     });
    return problems;
}

}  // namespace hwirodam
