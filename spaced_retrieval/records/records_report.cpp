/*
 * Builds the printable report as one HTML string, with its style rules inside the page itself. The
 * summary's days become weekly bars through weekly_counts; the data sheets follow, and after them
 * the facts that no sheet already covers, worded by the summary's shared helpers. Catalogue texts,
 * sheet lines and questions all pass through html_escape on their way in. Nothing is kept between
 * calls, and the page is returned to the caller rather than written to disk.
 */
#include "records/records_report.h"

#include <algorithm>
#include <vector>

namespace hwirodam {

// Works byte by byte in a single pass, so an ampersand it has just written is not escaped again.
// The five characters are plain ASCII and never occur inside a multi-byte UTF-8 character, so
// Korean text passes through unchanged. Escape a text once only: a second call would turn the
// ampersand of each entity into another entity and show it to the reader.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

namespace {

// Sizes as the page's own print of the summary: 14 pt text, 20 pt title.
// On screen the sheet's width and margins, so no line runs to the edge.
// More facts than one column holds on the sheet go in two, a little smaller:
// the built-in ones and the family's eight still fit one page.
constexpr const char* STYLE = R"(
@page { size: A4; margin: 12mm; }
html { background: #fff; color: #000; }
body { margin: 0; font-family: "Noto Sans KR", "Noto Sans CJK KR", "Malgun Gothic", "NanumGothic", sans-serif; font-size: 14pt; line-height: 1.25; }
h1 { margin: 0 0 4pt; font-size: 20pt; }
h2 { margin: 8pt 0 3pt; font-size: 16pt; }
p { margin: 0 0 4pt; }
.weeks { list-style: none; margin: 0; padding: 0; columns: 2; column-gap: 10mm; }
.week { display: flex; align-items: center; gap: 4pt; padding: 1pt 0; font-size: 12pt; break-inside: avoid; }
.week-label { flex: 0 0 32mm; }
.week-track { flex: 1 1 auto; height: 8pt; border: 1px solid #444; }
.week-bar { display: block; height: 100%; background: #1f4fb4; print-color-adjust: exact; -webkit-print-color-adjust: exact; }
.week-count { flex: 0 0 12mm; text-align: right; }
.facts { list-style: none; margin: 0; padding: 0; }
.fact { padding: 2pt 0; border-bottom: 1px solid #ccc; break-inside: avoid; }
.fact-question { margin: 0; font-weight: 700; }
.fact-parts, .fact-change { margin: 0; font-size: 12pt; }
.fact-change { padding: 1pt 4pt; background: #fff4d6; print-color-adjust: exact; -webkit-print-color-adjust: exact; }
.facts.many { columns: 2; column-gap: 8mm; }
.facts.many .fact-question { font-size: 12pt; }
.facts.many .fact-parts, .facts.many .fact-change { font-size: 10.5pt; }
.fact-state { margin: 0; font-size: 12pt; font-weight: 700; }
.fact-sessions { margin: 0; padding-left: 16pt; font-size: 11pt; }
.note { margin-top: 8pt; }
@media screen { body { max-width: 186mm; margin: 12mm auto; } }
)";

// The largest number of facts still set in one column: nine stay in one, ten go in two. Only the
// facts in the figures list count towards it, not the data sheets above them.
constexpr std::size_t ONE_COLUMN_FACTS = 9;

}  // namespace

// Appends the page strictly from top to bottom, so the order of the statements is the order on
// paper.
std::string report_html(const AnswerSummary& summary, long long today, const LanguageManager& lang,
                        const std::vector<SheetFact>& sheets) {
    // The period line, the total and the bars all read this one vector, so they cannot disagree
    // about which weeks are meant.
    const std::vector<WeekCount> weeks = weekly_counts(summary.days, today);
    int most = 0;
    for (const WeekCount& w : weeks) most = std::max(most, w.count);
    // Any text added to the page from outside this function should go through this too; only fixed
    // markup, the style and numbers are appended bare.
    const auto e = [](const std::string& s) { return html_escape(s); };
    std::string h;
    h += "<!DOCTYPE html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"utf-8\">\n";
    h += "<title>" + e(lang.get_title() + " " + lang.get_text("records_title")) + "</title>\n";
    h += "<style>" + std::string(STYLE) + "</style>\n</head>\n<body>\n";
    h += "<h1>" + e(lang.get_title() + " " + lang.get_text("records_title")) + "</h1>\n";
    h += "<p class=\"period\">" + e(period_text(lang, weeks)) + " · " +
         e(fill_text(lang.get_text("records_report_made"),
                     {{"date", full_date_text(lang, today)}})) +
         "</p>\n";
    h += "<h2 id=\"weeks-title\">" + e(lang.get_text("records_weeks_title")) + "</h2>\n";
    h += "<p>" + e(weeks_total_text(lang, weeks)) + "</p>\n";
    h += "<ol class=\"weeks\" aria-labelledby=\"weeks-title\">\n";
    for (const WeekCount& w : weeks) {
        // Bars are relative to the busiest week, rounded down: 3 sessions against a busiest week
        // of 7 give 300 / 7 = 42 percent. With no sessions at all `most` is 0, and the test avoids
        // dividing by it.
        const int percent = most > 0 ? w.count * 100 / most : 0;
        // The track is hidden from screen readers because the count beside it says the same in
        // words.
        h += "<li class=\"week\"><span class=\"week-label\">" + e(week_text(lang, w.from)) +
             "</span><span class=\"week-track\" aria-hidden=\"true\">";
        if (w.count > 0) {
            h += "<span class=\"week-bar\" style=\"width: " + std::to_string(percent) +
                 "%\"></span>";
        }
        h += "</span><span class=\"week-count\">" + e(count_text(lang, w.count)) + "</span></li>\n";
    }
    h += "</ol>\n";
    h += "<h2 id=\"facts-title\">" + e(lang.get_text("records_facts_title")) + "</h2>\n";
    std::vector<const FactFigures*> facts;
    for (const FactFigures* f : fact_list(summary)) {
        // A family fact gives way to its sheet only when that sheet has sessions to show. With an
        // empty sheet its figures stay in the list below, and a built-in fact with the same
        // question is never dropped.
        const bool on_sheet = f->facts == "family" &&
                              std::any_of(sheets.begin(), sheets.end(), [&](const SheetFact& s) {
                                  return s.question == f->question && !s.sessions.empty();
                              });
        if (!on_sheet) facts.push_back(f);
    }
    if (!sheets.empty()) {
        h += "<ul class=\"facts sheet\">\n";
        for (const SheetFact& sheet : sheets) {
            h += "<li class=\"fact\"><p class=\"fact-question\">" + e(sheet.question) +
                 " <small>(" + e(lang.get_text("records_family")) + ")</small></p>";
            h += "<p class=\"fact-state\">" + e(sheet.state) + "</p>";
            if (!sheet.sessions.empty()) {
                h += "<ol class=\"fact-sessions\">";
                for (const std::string& line : sheet.sessions) h += "<li>" + e(line) + "</li>";
                h += "</ol>";
            }
            h += "</li>\n";
        }
        h += "</ul>\n";
    }
    // Three outcomes: with neither facts nor sheets the page says there are none; with sheets
    // alone no second list is opened; otherwise the list of figures follows.
    if (facts.empty() && sheets.empty()) {
        h += "<p>" + e(lang.get_text("records_none")) + "</p>\n";
    } else if (!facts.empty()) {
        const char* list_class = facts.size() > ONE_COLUMN_FACTS ? "facts many" : "facts";
        h += "<ul class=\"" + std::string(list_class) + "\" aria-labelledby=\"facts-title\">\n";
        for (const FactFigures* f : facts) {
            std::string parts;
            for (const std::string& part : fact_parts(lang, *f)) {
                // The separator goes before each part but the first, outside the escaping, so
                // three parts get two dots and none trails.
                parts += (parts.empty() ? "" : " · ") + e(part);
            }
            h += "<li class=\"fact\"><p class=\"fact-question\">" + e(f->question);
            if (f->facts == "family") {
                h += " <small>(" + e(lang.get_text("records_family")) + ")</small>";
            }
            h += "</p><p class=\"fact-parts\">" + parts + "</p>";
            // Depends on the run of missed first askings, not on the totals, so a fact with many
            // right answers can still carry this line.
            if (missed_in_a_row(*f)) {
                h += "<p class=\"fact-change\">" + e(lang.get_text("records_change")) + "</p>";
            }
            h += "</li>\n";
        }
        h += "</ul>\n";
    }
    h += "<p class=\"note\">" + e(lang.get_text("records_not_diagnosis")) + "</p>\n";
    h += "</body>\n</html>\n";
    return h;
}

}  // namespace hwirodam
