/*
 * Lays out and draws the caregiver's records screen in two steps. build_records_model turns the
 * summary and sheets into wrapped lines, panel heights and page ranges; draw_records then paints
 * one page of that model, the weeks on page 0 and the facts from page 1 on. Both steps take their
 * geometry from records_layout_for, and the heights measured in the first must match what the
 * second paints. A model is therefore good only for the fonts and language it was built with.
 */
#include "records/records_view.h"

#include "../shared/keyboard_nav.h"
#include "../shared/senior_helpers.h"
#include "../shared/surface_draw.h"
#include "constants.h"

#include <algorithm>

namespace hwirodam {

namespace {

int half(int v) { return v / 2; }

// Used both when heights are measured and when panels are drawn, so the two stay in step: the
// padding inside a panel on each side, and the space between two panels.
constexpr int PANEL_PAD = 14;
constexpr int PANEL_GAP = 12;

// The heading of a page and the gap under it.
int heading_height(int medium_line) { return medium_line + 12; }

// `parts` joined by " · " into as few lines as fit `width`.
std::vector<std::string> join_parts(const std::vector<std::string>& parts, const Font& font,
                                    int width) {
    // Greedy: a part joins the last line if the line, the separator and the part together still
    // fit, else it starts a new one. A part is never broken, so one wider than `width` stands
    // alone and runs over.
    std::vector<std::string> lines;
    for (const std::string& part : parts) {
        if (!lines.empty() && font.measure(lines.back() + " · " + part) <= width) {
            lines.back() += " · " + part;
        } else {
            lines.push_back(part);
        }
    }
    return lines;
}

// `x` and `top` are the text's upper left corner, unlike the centred title and status line. When
// rendering yields no image, as it may for an empty text, nothing is drawn.
void draw_text_at(SDL_Surface* screen, const Font& font, const std::string& text, int x, int top,
                  Color color) {
    SurfacePtr image = font.render(text, color);
    if (image) {
        blit_at(screen, image.get(), x, top);
    }
}

}  // namespace

// Works inwards from both edges: the title from the top, the buttons and status line from the
// bottom, and what is left between `top` and `bottom` is the content. With a height of 1080 and
// lines of 60, 40 and 30, the title centres on 58, the buttons start at 1000, the status centres
// on 975, and the content runs from 102 to 950.
RecordsLayout records_layout(int large_line, int medium_line, int small_line, int screen_width,
                             int screen_height, const std::vector<int>& label_widths) {
    RecordsLayout l;
    l.title_y = 28 + half(large_line);
    l.page_label_y = l.title_y;
    l.width = std::min(1480, screen_width - 80);
    l.left = half(screen_width) - half(l.width);
    const int button_h = medium_line + 20;
    const int button_top = screen_height - 20 - button_h;
    constexpr int gap = 16;
    // Steps down by 8 to no less than 16. Four labels totalling 400 on a 600 wide screen need 640
    // at 48 but may take 560; 40 and 32 are still too wide, and 24 gives 544. If even 16 is too
    // wide, the row runs past that margin.
    int pad = 48;
    int total = 0;
    for (int w : label_widths) total += w;
    const int count = static_cast<int>(label_widths.size());
    // Narrow windows take the labels' room from the padding first.
    while (pad > 16 && total + count * pad + gap * (count - 1) > screen_width - 40) pad -= 8;
    // The gaps lie between buttons, so there is one fewer than buttons; the max keeps an empty
    // list from giving a negative width.
    const int row_w = total + count * pad + gap * std::max(0, count - 1);
    int x = half(screen_width) - half(row_w);
    for (int w : label_widths) {
        l.buttons.push_back(Rect{x, button_top, w + pad, button_h});
        x += w + pad + gap;
    }
    l.status_y = button_top - 10 - half(small_line);
    l.top = l.title_y + half(large_line) + 14;
    l.bottom = l.status_y - half(small_line) - 10;
    return l;
}

// The order matters: draw_records finds the Previous and Next buttons by their position here, and
// the layout makes its rectangles in the same order.
std::vector<std::string> records_button_labels(const LanguageManager& lang) {
    return {lang.get_text("records_prev"), lang.get_text("records_next"),
            lang.get_text("records_report"), lang.get_text("records_back")};
}

// Measures the labels in the medium font, the one draw_records gives the buttons, so the
// rectangles fit the text in the current language.
RecordsLayout records_layout_for(const UIRenderer& ui) {
    std::vector<int> widths;
    for (const std::string& label : records_button_labels(ui.lang)) {
        widths.push_back(ui.font_medium.measure(label));
    }
    return records_layout(ui.large_line, ui.medium_line, ui.small_line, SCREEN_WIDTH, SCREEN_HEIGHT,
                          widths);
}

// All measuring and wrapping happens here, so drawing only has to step down by line heights. The
// sheets come first, then the facts in fact_list's order.
RecordsModel build_records_model(const AnswerSummary& summary, long long today,
                                 const UIRenderer& ui, const std::vector<SheetFact>& sheets) {
    const LanguageManager& lang = ui.lang;
    RecordsModel m;
    m.weeks = weekly_counts(summary.days, today);
    m.period = period_text(lang, m.weeks);
    m.weeks_total = weeks_total_text(lang, m.weeks);
    for (const WeekCount& w : m.weeks) {
        m.week_labels.push_back(week_text(lang, w.from));
        m.week_counts.push_back(count_text(lang, w.count));
    }
    const RecordsLayout l = records_layout_for(ui);
    const int inner = l.width - 2 * PANEL_PAD;
    const std::string change = lang.get_text("records_change");
    const std::string family = " (" + lang.get_text("records_family") + ")";
    // The same rule as the printed report's: only a family fact whose sheet has sessions is left
    // out of the figures, so the screen and the paper list the same facts.
    const auto sheet_has = [&](const FactFigures& f) {
        return f.facts == "family" &&
               std::any_of(sheets.begin(), sheets.end(), [&](const SheetFact& s) {
                   return s.question == f.question && !s.sessions.empty();
               });
    };
    for (const SheetFact& sheet : sheets) {
        RecordsFact fact;
        fact.question = fit_line(sheet.question + family, [&](const std::string& t) {
            return ui.font_medium.measure(t) <= inner;
        });
        // Where it stands, then a line a session, each wrapped on its own:
        // the newest sessions, as many as a page holds.
        const int page_room = l.bottom - l.top - heading_height(ui.medium_line);
        // Lines that fit in one panel filling a whole page: with 500 of room, a medium line of 40
        // and a small one of 30, (500 - 28 - 40) / 30 = 14.
        const int most_lines = (page_room - 2 * PANEL_PAD - ui.medium_line) / ui.small_line;
        std::vector<std::string> lines{sheet.state};
        lines.insert(lines.end(), sheet.sessions.begin(), sheet.sessions.end());
        for (const std::string& line : lines) {
            std::vector<std::string> wrapped = wrap_text(line, ui.font_small, inner);
            // The first entry, the state, is kept however long it is. After that, an entry whose
            // wrapped lines do not all fit ends the list, so no session is cut halfway and none is
            // skipped in the middle.
            if (!fact.parts.empty() &&
                static_cast<int>(fact.parts.size() + wrapped.size()) > most_lines) {
                break;
            }
            for (std::string& part : wrapped) fact.parts.push_back(std::move(part));
        }
        fact.height =
            2 * PANEL_PAD + ui.medium_line + static_cast<int>(fact.parts.size()) * ui.small_line;
        m.facts.push_back(std::move(fact));
    }
    for (const FactFigures* f : fact_list(summary)) {
        if (sheet_has(*f)) continue;
        RecordsFact fact;
        const std::string tag = f->facts == "family" ? family : std::string();
        fact.question = fit_line(f->question + tag, [&](const std::string& t) {
            return ui.font_medium.measure(t) <= inner;
        });
        fact.parts = join_parts(fact_parts(lang, *f), ui.font_small, inner);
        if (missed_in_a_row(*f)) {
            // The note's text sits 8 further in on each side of its band, hence 16 less than the
            // panel's inner width.
            fact.change = wrap_text(change, ui.font_small, inner - 16);
        }
        fact.height =
            2 * PANEL_PAD + ui.medium_line + static_cast<int>(fact.parts.size()) * ui.small_line;
        if (!fact.change.empty()) {
            // The 16 is 8 above the band and 4 inside it above and below the text; draw_facts uses
            // the same numbers. With lines of 40 and 30, two parts and a one-line note make 28 +
            // 40 + 60 + 46 = 174.
            fact.height += 16 + static_cast<int>(fact.change.size()) * ui.small_line;
        }
        m.facts.push_back(std::move(fact));
    }
    // Each page as full as it holds, a fact never split; one too tall for a
    // page still gets one of its own.
    const int room = l.bottom - l.top - heading_height(ui.medium_line);
    int first = 0;
    while (first < static_cast<int>(m.facts.size())) {
        int end = first;
        int used = 0;
        while (end < static_cast<int>(m.facts.size())) {
            // The gap counts only from the page's second fact on. With 500 of room and three facts
            // 200 high, two take 412 and a third would make 624, so it opens the next page. The
            // `end > first` test lets a first fact through at any height, without which the outer
            // loop would never advance.
            const int h = m.facts[static_cast<size_t>(end)].height + (end > first ? PANEL_GAP : 0);
            if (end > first && used + h > room) break;
            used += h;
            ++end;
        }
        m.fact_pages.emplace_back(first, end);
        first = end;
    }
    // With no facts, one empty range still gives a page, on which draw_facts says there are none.
    if (m.fact_pages.empty()) {
        m.fact_pages.emplace_back(0, 0);
    }
    return m;
}

namespace {

void draw_weeks(UIRenderer& ui, const RecordsModel& m, const RecordsLayout& l) {
    SDL_Surface* screen = ui.screen;
    int y = l.top;
    draw_text_at(screen, ui.font_medium, ui.lang.get_text("records_weeks_title"), l.left, y,
                 COLORS.BLACK);
    y += heading_height(ui.medium_line);
    draw_text_at(screen, ui.font_small, m.period, l.left, y, COLORS.BLACK);
    y += ui.small_line;
    // The bars' numbers in words, for whoever does not read the bars.
    draw_text_at(screen, ui.font_small, m.weeks_total, l.left, y, COLORS.BLACK);
    y += ui.small_line + 10;
    const int count = static_cast<int>(m.weeks.size());
    const int avail = l.bottom - y;
    // One column while the rows keep a line each, else two.
    const int columns = count > 0 && avail / count >= ui.small_line + 2 ? 1 : 2;
    const int rows = (count + columns - 1) / std::max(1, columns);
    const int row_h = rows > 0 ? std::min(ui.small_line + 12, avail / rows) : 0;
    const int column_gap = 40;
    const int column_w = (l.width - column_gap * (columns - 1)) / columns;
    int label_w = 0;
    int count_w = 0;
    for (const std::string& s : m.week_labels)
        label_w = std::max(label_w, ui.font_small.measure(s));
    for (const std::string& s : m.week_counts)
        count_w = std::max(count_w, ui.font_small.measure(s));
    int most = 0;
    for (const WeekCount& w : m.weeks) most = std::max(most, w.count);
    for (int i = 0; i < count; ++i) {
        // Fills the first column downwards before the second, so the weeks read in date order.
        // `rows` is at least 1 whenever this loop runs.
        const int col = i / rows;
        const int row = i % rows;
        const int x = l.left + col * (column_w + column_gap);
        const int top = y + row * row_h;
        const int text_top = top + half(row_h - ui.small_line);
        const std::string& label = m.week_labels[static_cast<size_t>(i)];
        // Labels end at a common right edge, so every track starts at the same distance from its
        // label.
        draw_text_at(screen, ui.font_small, label, x + label_w - ui.font_small.measure(label),
                     text_top, COLORS.BLACK);
        const int track_x = x + label_w + 16;
        // Of the 40, 16 goes before the track and 16 after it; the other 8 stays free at the
        // column's end. The max holds the width at zero when the labels take all the room.
        const int track_w = std::max(0, column_w - label_w - count_w - 40);
        const int track_h = std::max(8, row_h - 14);
        const Rect track{track_x, top + half(row_h - track_h), track_w, track_h};
        draw_panel(screen, track, COLORS.WHITE, COLORS.PANEL_BORDER, std::min(8, half(track_h)), 2);
        const int n = m.weeks[static_cast<size_t>(i)].count;
        if (n > 0 && most > 0) {
            // The bar lies 4 inside the track on each side: in a track 400 wide, 3 sessions of at
            // most 4 give 392 * 3 / 4 = 294. The lower limit keeps a week with few sessions
            // visible.
            const int bar_w = std::max(track_h, (track_w - 8) * n / most);
            fill_rounded_rect(screen, Rect{track.x + 4, track.y + 4, bar_w, track_h - 8},
                              COLORS.HEADER, std::min(6, half(track_h - 8)));
        }
        draw_text_at(screen, ui.font_small, m.week_counts[static_cast<size_t>(i)],
                     track_x + track_w + 16, text_top, COLORS.BLACK);
    }
}

// `page` counts the weeks as page 0, so it must be at least 1 here; the ranges in `fact_pages`
// start one lower and leave out their end.
void draw_facts(UIRenderer& ui, const RecordsModel& m, const RecordsLayout& l, int page) {
    SDL_Surface* screen = ui.screen;
    int y = l.top;
    draw_text_at(screen, ui.font_medium, ui.lang.get_text("records_facts_title"), l.left, y,
                 COLORS.BLACK);
    y += heading_height(ui.medium_line);
    const auto [first, end] = m.fact_pages[static_cast<size_t>(page - 1)];
    if (first == end) {
        draw_text_at(screen, ui.font_small, ui.lang.get_text("records_none"), l.left, y,
                     COLORS.BLACK);
        return;
    }
    for (int i = first; i < end; ++i) {
        const RecordsFact& f = m.facts[static_cast<size_t>(i)];
        const Rect panel{l.left, y, l.width, f.height};
        draw_panel(screen, panel, COLORS.WHITE, COLORS.PANEL_BORDER, 16, 2);
        int line = y + PANEL_PAD;
        draw_text_at(screen, ui.font_medium, f.question, l.left + PANEL_PAD, line, COLORS.BLACK);
        line += ui.medium_line;
        for (const std::string& part : f.parts) {
            draw_text_at(screen, ui.font_small, part, l.left + PANEL_PAD, line, COLORS.BLACK);
            line += ui.small_line;
        }
        if (!f.change.empty()) {
            // A calm note, in the panel's own ink on a soft band.
            const int band_h = 8 + static_cast<int>(f.change.size()) * ui.small_line;
            fill_rounded_rect(screen,
                              Rect{l.left + PANEL_PAD, line + 8, l.width - 2 * PANEL_PAD, band_h},
                              COLORS.SOFT_BLUE, 10);
            // Puts the text 4 below the top of the band, which began at 8.
            line += 12;
            for (const std::string& text : f.change) {
                draw_text_at(screen, ui.font_small, text, l.left + PANEL_PAD + 8, line,
                             COLORS.BLACK);
                line += ui.small_line;
            }
        }
        y += f.height + PANEL_GAP;
    }
}

}  // namespace

void draw_records(UIRenderer& ui, const RecordsModel& model, int page, int focus,
                  const std::string& status) {
    const RecordsLayout l = records_layout_for(ui);
    const LanguageManager& lang = ui.lang;
    ui._center_text(ui.font_large, lang.get_text("records_title"), l.title_y, COLORS.BLACK);
    const int pages = model.page_count();
    // Brings a stale page number, such as one from a longer list, back into range before it is
    // used as an index.
    page = std::clamp(page, 0, pages - 1);
    const std::string page_label =
        fill_text(lang.get_text("records_page"),
                  {{"page", std::to_string(page + 1)}, {"pages", std::to_string(pages)}});
    SurfacePtr label = ui.font_small.render(page_label, COLORS.BLACK);
    if (label) {
        blit_at(ui.screen, label.get(), l.left + l.width - label->w,
                l.page_label_y - half(label->h));
    }
    if (page == 0) {
        draw_weeks(ui, model, l);
    } else {
        draw_facts(ui, model, l, page);
    }
    if (!status.empty()) {
        const std::string line = fit_line(
            status, [&](const std::string& t) { return ui.font_small.measure(t) <= l.width; });
        ui._center_text(ui.font_small, line, l.status_y, COLORS.BLACK);
    }
    const std::vector<std::string> labels = records_button_labels(lang);
    for (size_t i = 0; i < labels.size() && i < l.buttons.size(); ++i) {
        // Greyed at the first and last page. This changes only the look; whether a press does
        // anything is for the caller to decide.
        const bool off = (i == static_cast<size_t>(RecordsButton::Previous) && page == 0) ||
                         (i == static_cast<size_t>(RecordsButton::Next) && page == pages - 1);
        draw_button(ui.screen, l.buttons[i], labels[i], ui.font_medium,
                    off ? COLORS.LIGHT_GRAY : COLORS.WHITE, COLORS.PANEL_BORDER,
                    off ? COLORS.DARK_GRAY : COLORS.BLACK);
    }
    // Drawn after the buttons so that none covers the outline. A focus outside the row, such as
    // -1, draws none.
    if (focus >= 0 && focus < static_cast<int>(l.buttons.size())) {
        draw_rect_focus(ui.screen, l.buttons[static_cast<size_t>(focus)], COLORS.ACCENT);
    }
}

}  // namespace hwirodam
