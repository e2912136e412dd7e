/*
 * Runs the caregiver's screens as a small state machine: one value says which screen is open, and
 * the widgets of that screen are laid out afresh from the current state for each drawing, key and
 * press. The focus is a number counted over the widgets that can take it, so drawing and input
 * must see the same order. Keys and presses end in one action handler, which changes the screen,
 * the draft or the store, or hands an outcome to the owner for what lies outside. A fact being
 * written lives in a draft of text fields, photo and recordings, and reaches the store when it is
 * saved. Failures come back as message keys and are shown as one message at a time.
 */
#include "family/caregiver_area.h"
#include "../shared/data_files.h"

#include "../shared/keyboard_nav.h"
#include "../shared/senior_helpers.h"
#include "../shared/surface_draw.h"
#include "constants.h"
#include "family/fact_photo.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

namespace hwirodam {

namespace fs = std::filesystem;

// One row a line, so that a row is added or moved on its own.
// clang-format off
const std::vector<AreaRow> CAREGIVER_MAIN_ROWS = {
    {"caregiver_add_fact", AreaAction::ADD_FACT},
    {"caregiver_show_facts", AreaAction::SHOW_FACTS},
    {"caregiver_transfer", AreaAction::TRANSFER},
    {"caregiver_erase_all", AreaAction::ERASE_ALL},
    {"caregiver_training", AreaAction::TRAINING},
    {"caregiver_method", AreaAction::METHOD_SETTINGS},
    {"caregiver_start_game", AreaAction::START_GAME},
    {"caregiver_records", AreaAction::RECORDS},
    {"caregiver_close", AreaAction::CLOSE},
};
// clang-format on

namespace {

constexpr int MARGIN = 24;
constexpr int GAP = 12;
constexpr int BUTTON_RADIUS = 18;
// As many files as the list shows on the lowest window.
constexpr std::size_t MAX_LISTED_FILES = 6;

int half(int v) { return v / 2; }

// Fills the first place where the mark stands and no further one. A text without the mark comes
// back as it was, so callers may try a mark on texts that do not have it.
std::string replaced(std::string text, const std::string& name, const std::string& value) {
    const std::string mark = "{" + name + "}";
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

// Paths and field texts are exchanged as UTF-8, here and back in path_of. Going through the
// system's own narrow encoding instead could spoil Korean file names where that is not UTF-8.
std::string path_text(const fs::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

fs::path path_of(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The button has no place yet: the caller sets rect, or stack_buttons does. What index means
// depends on the action, for example the digit itself, a fact's position or the part of a
// recording.
AreaWidget button(std::string text, AreaAction action, int index = 0) {
    AreaWidget w;
    w.kind = AreaWidget::Kind::BUTTON;
    w.text = std::move(text);
    w.action = action;
    w.index = index;
    return w;
}

AreaWidget line(const Rect& rect, std::string text, bool small) {
    AreaWidget w;
    w.kind = AreaWidget::Kind::LINE;
    w.rect = rect;
    w.text = std::move(text);
    w.small = small;
    return w;
}

std::size_t index_of(int index) { return static_cast<std::size_t>(index); }

bool is_confirm_key(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

// The fields of a form, by kind: which hold the wrong answers.
constexpr int WRONG_FIELDS = static_cast<int>(FAMILY_WRONG_COUNT);
// The order of fields_ for each kind: a free fact has sentence 0, question 1, answer 2 and wrong
// answers 3 to 5; a template has subject 0, answer 1 and wrong answers 2 to 4. open_form makes six
// or five fields to match, so these numbers and those sizes change together.
int first_wrong_field(FactKind kind) { return kind == FactKind::FREE ? 3 : 2; }
int answer_field(FactKind kind) { return kind == FactKind::FREE ? 2 : 1; }

}  // namespace

// The path field starts with the suggested export file, so exporting works without typing. A
// notice from the store's load is shown at once, before any number has been entered.
CaregiverArea::CaregiverArea(FamilyStore& store, std::mt19937_64& engine, PinTries& tries,
                             FactChecker fits, const UIRenderer& ui, fs::path export_file,
                             FileChooser chooser, fs::path home)
    : store_(store),
      engine_(engine),
      fits_(std::move(fits)),
      ui_(ui),
      gate_(store, engine, tries),
      path_field_(path_text(export_file)),
      chooser_(std::move(chooser)),
      home_(std::move(home)) {
    if (store_.notice_key()) set_message(family_notice_text(store_, ui_.lang, true), false);
}

std::string CaregiverArea::text(const std::string& key) const { return ui_.lang.get_text(key); }

// One message stands at a time and an empty text takes it away. It outlives a change of screen, so
// an action can set its result first and then call go.
void CaregiverArea::set_message(const std::string& message, bool good) {
    message_ = message;
    message_good_ = good;
}

void CaregiverArea::set_message_key(const std::string& key, bool good) {
    set_message(text(key), good);
}

// The screen is set before the focus is looked for, because widgets() lays out whatever screen_
// says. On the erase question the erase button counts as 0 and the no button as 1, so the focus
// becomes 1. Screens not named here start at their first focusable widget. The draft and the
// message are left alone, which is how a form comes back unchanged from its question or its
// preview.
void CaregiverArea::go(Screen next) {
    screen_ = next;
    focus_ = 0;
    if (next == Screen::FORGOT || next == Screen::LEAVE_FORM || next == Screen::DELETE_FACT ||
        next == Screen::ERASE || next == Screen::IMPORT_ASK) {
        // A question's safe answer has the focus, so a Return in haste loses nothing.
        int index = 0;
        for (const AreaWidget& w : widgets()) {
            if (!w.focusable()) continue;
            if (w.action == AreaAction::BACK || w.action == AreaAction::KEEP_WRITING) break;
            ++index;
        }
        focus_ = index;
    } else if (next == Screen::FORM) {
        // The first field, where the typing starts.
        const std::vector<AreaWidget> all = widgets();
        int index = 0;
        for (const AreaWidget& w : all) {
            if (!w.focusable()) continue;
            if (w.kind == AreaWidget::Kind::FIELD) break;
            ++index;
        }
        focus_ = index;
    }
}

// ---- Layout ------------------------------------------------------------------

void CaregiverArea::stack_buttons(Page& page, int top, int bottom,
                                  const std::vector<AreaWidget>& buttons, int columns) const {
    // With no buttons there would be no rows, and the height of a row is a division by them.
    if (buttons.empty()) return;
    const int count = static_cast<int>(buttons.size());
    // Rounded up, so that a last row that is not full counts: five buttons in two columns make
    // three rows.
    const int rows = (count + columns - 1) / columns;
    const int width = std::min(1120, SCREEN_WIDTH - 2 * MARGIN);
    const int x = half(SCREEN_WIDTH - width);
    const int room = (bottom - top - GAP * (rows - 1)) / rows;
    // Rows that do not fit a low window in the medium type take the small one.
    const bool small = room < ui_.font_medium.height() + 8;
    const Font& font = small ? ui_.font_small : ui_.font_medium;
    // A row takes its comfortable height, or its share of the room when that is less, but never
    // less than the letters need. That lower limit can make the rows too tall together, which the
    // loops below then take back.
    int h = std::max(font.height() + 8, std::min(ui_.medium_line + 32, room));
    // In the lowest windows the gaps give way first, then the rows' margins,
    // so that no row runs into the messages' band below.
    int gap = GAP;
    // Nine rows in 400 pixels with letters 36 high start at 44 each and need 492 with gaps of 12.
    // Gaps of 4 bring it to 428, rows of 40 to 392, and the last loop has nothing left to do. When
    // all three limits are reached the rows stay at those sizes, whatever the room.
    const auto fits = [&] { return rows * h + (rows - 1) * gap <= bottom - top; };
    while (!fits() && gap > 4) --gap;
    while (!fits() && h > font.height() + 4) --h;
    while (!fits() && gap > 2) --gap;
    // Between columns the gap stays GAP; just the gap between rows shrinks. A width of 1120 in two
    // columns gives 554 each, the second starting 566 to the right of the first.
    const int w = (width - GAP * (columns - 1)) / columns;
    for (int i = 0; i < count; ++i) {
        AreaWidget b = buttons[static_cast<std::size_t>(i)];
        // A button that asked for the small type keeps it even where the rows have room for the
        // medium one, as the file names do.
        b.small = b.small || small;
        b.rect = Rect{x + (i % columns) * (w + GAP), top + (i / columns) * (h + gap), w, h};
        page.widgets.push_back(std::move(b));
    }
}

// Lays out the page for typing the number: the gate's question on top, the keypad at the right,
// and at the left the typed digits. A question too wide for one medium line gets room for two
// small ones, and the rest moves down by what it took.
void CaregiverArea::build_number(Page& page, int top) const {
    const bool ask = gate_.step() == CaregiverGate::Step::ASK;
    const int width = std::min(1120, SCREEN_WIDTH - 2 * MARGIN);
    const int x = half(SCREEN_WIDTH - width);
    const std::string prompt = text(gate_.prompt_key());
    const bool medium = ui_.font_medium.measure(prompt) <= width;
    const int prompt_h = medium ? ui_.medium_line : 2 * ui_.small_line + 8;
    page.widgets.push_back(line(Rect{x, top, width, prompt_h}, prompt, !medium));
    top += prompt_h + GAP;

    // The keypad on the right, the number and its other buttons on the left.
    const int bottom = SCREEN_HEIGHT - MARGIN;
    // Four rows of keys share the height down to the margin, less the three gaps between them. In
    // a low window the letters' height wins, so a key is never lower than its digit.
    const int key_h = std::max(ui_.font_medium.height() + 4,
                               std::min(ui_.medium_line + 24, (bottom - top - 3 * GAP) / 4));
    // As wide as the widest of the keypad's words needs, wider where there is room.
    const int word_w = std::max(ui_.font_medium.measure(text("caregiver_pin_delete")),
                                ui_.font_medium.measure(text("caregiver_pin_ok")));
    // With a width of 1120 and short words a key is 178 wide, from (560 - 24) / 3. The pad is then
    // 558 and the left side has 538 after its gap. Long words in another language widen all the
    // keys alike and narrow the left side.
    const int key_w = std::max(word_w + 2 * MARGIN, std::min(200, (width / 2 - 2 * GAP) / 3));
    const int pad_w = 3 * key_w + 2 * GAP;
    const int pad_x = x + width - pad_w;
    static const char* const KEYS[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int i = 0; i < 9; ++i) {
        // The digit travels in index, and act turns it back into a character.
        AreaWidget key = button(KEYS[i], AreaAction::DIGIT, i + 1);
        key.rect =
            Rect{pad_x + (i % 3) * (key_w + GAP), top + (i / 3) * (key_h + GAP), key_w, key_h};
        page.widgets.push_back(std::move(key));
    }
    const int last_y = top + 3 * (key_h + GAP);
    AreaWidget del = button(text("caregiver_pin_delete"), AreaAction::PIN_DELETE);
    del.rect = Rect{pad_x, last_y, key_w, key_h};
    AreaWidget zero = button("0", AreaAction::DIGIT, 0);
    zero.rect = Rect{pad_x + key_w + GAP, last_y, key_w, key_h};
    AreaWidget ok = button(text("caregiver_pin_ok"), AreaAction::PIN_OK);
    ok.rect = Rect{pad_x + 2 * (key_w + GAP), last_y, key_w, key_h};
    page.widgets.push_back(std::move(del));
    page.widgets.push_back(std::move(zero));
    page.widgets.push_back(std::move(ok));

    const int left_w = pad_x - x - 2 * GAP;
    // This line carries how many digits are typed, never the digits. Its text is a mark that draw
    // looks for to paint the four boxes, not words to show, so the two places must agree on it.
    AreaWidget pin;
    pin.kind = AreaWidget::Kind::LINE;
    pin.index = static_cast<int>(pin_.size());
    pin.text = "PIN";
    pin.rect = Rect{x, top, left_w, key_h + 16};
    page.widgets.push_back(std::move(pin));
    // Starting over is offered just while an existing number is asked for; when a new one is being
    // chosen or repeated there is none to forget.
    if (ask) {
        AreaWidget forgot = button(text("caregiver_forgot_button"), AreaAction::FORGOT);
        forgot.rect = Rect{x, last_y, left_w, key_h};
        forgot.small = ui_.font_medium.measure(forgot.text) + 2 * MARGIN > left_w;
        page.widgets.push_back(std::move(forgot));
    }
}

// Lays out the form, its fields in the order they are filled in, which is also the order Tab goes
// through. From a width of 1200 the messages get a panel beside the form; below that the form
// takes the whole width and leaves two small lines free at the bottom for them.
void CaregiverArea::build_form(Page& page, int top) const {
    const bool wide = SCREEN_WIDTH >= 1200;
    const int all_w = std::min(1700, SCREEN_WIDTH - 2 * MARGIN);
    const int x = half(SCREEN_WIDTH - all_w);
    // At a width of 1440 the whole is 1392 wide, the form 863 of it and the message panel 505,
    // with a double gap of 24 between.
    const int form_w = wide ? all_w * 62 / 100 : all_w;
    if (wide) {
        page.message_panel =
            Rect{x + form_w + 2 * GAP, top, all_w - form_w - 2 * GAP, SCREEN_HEIGHT - MARGIN - top};
    }
    const bool free = kind_ == FactKind::FREE;
    const std::vector<std::string> labels =
        free ? std::vector<std::string>{text("caregiver_field_fact"),
                                        text("caregiver_field_question"),
                                        text("caregiver_field_answer"),
                                        text("caregiver_field_wrong")}
             : std::vector<std::string>{text("caregiver_field_subject"),
                                        text("caregiver_field_answer"),
                                        text("caregiver_field_wrong")};
    int label_w = 0;
    // The fields start after the widest label, so they stand in one column in any language.
    for (const std::string& l : labels) label_w = std::max(label_w, ui_.font_small.measure(l));
    label_w += GAP;
    const int field_x = x + label_w + GAP;
    const int field_w = x + form_w - field_x;

    // Rows: the fields, a template's sentence and question as they come
    // out, the three wrong answers side by side, the buttons.
    // One more row for the photo.
    const int field_rows = free ? 5 : 4;
    // Counts the rows of full height: for a free fact sentence, question, answer, wrong answers
    // and photo; for a template subject, answer, wrong answers and photo. With the two rows added
    // below that makes seven or six, and a row added to the layout must be counted here or the
    // last ones leave the window.
    const int text_lines = free ? 0 : 2;
    const int bottom = SCREEN_HEIGHT - MARGIN - (wide ? 0 : 2 * ui_.small_line + GAP);
    const int lines_h = text_lines * ui_.small_line;
    // The last two rows: her recordings, then preview and save.
    const int rows = field_rows + 2;
    const int gaps = (rows + text_lines) * GAP;
    const int field_h =
        std::max(ui_.font_medium.height() + 6,
                 std::min(ui_.medium_line + 20, (bottom - top - lines_h - gaps) / rows));

    // For a template this is the only source of the sentence and the question shown, since they
    // have no fields of their own.
    const FamilyFact draft = draft_fact();
    // The index counts just for the wrong answers, where it says which of the three is meant. For
    // the other fields it is ignored.
    const auto problem_in = [&](FactField field, int index) {
        return std::any_of(problems_.begin(), problems_.end(), [&](const FactProblem& p) {
            return p.field == field && (field != FactField::WRONG || p.index == index);
        });
    };
    const auto add_field = [&](int field, const std::string& label_text, const Rect& rect,
                               bool problem) {
        page.widgets.push_back(line(Rect{x, rect.y, label_w, rect.h}, label_text, true));
        AreaWidget f;
        f.kind = AreaWidget::Kind::FIELD;
        f.rect = rect;
        // This number is the position in fields_ by which draw and key_event find the real field.
        // The text copied here serves the layout; typing goes to the field itself.
        f.index = field;
        f.text = fields_[static_cast<std::size_t>(field)].text();
        f.problem = problem;
        page.widgets.push_back(std::move(f));
    };
    int y = top;
    if (free) {
        add_field(0, labels[0], Rect{field_x, y, field_w, field_h}, problem_in(FactField::FACT, 0));
        y += field_h + GAP;
        add_field(1, labels[1], Rect{field_x, y, field_w, field_h},
                  problem_in(FactField::QUESTION, 0));
        y += field_h + GAP;
        add_field(2, labels[2], Rect{field_x, y, field_w, field_h},
                  problem_in(FactField::ANSWER, 0));
        y += field_h + GAP;
    } else {
        // The subject is never marked: the checks speak of the sentence and the question made from
        // it, and those lines below turn red instead.
        add_field(0, labels[0], Rect{field_x, y, field_w, field_h}, false);
        y += field_h + GAP;
        add_field(1, labels[1], Rect{field_x, y, field_w, field_h},
                  problem_in(FactField::ANSWER, 0));
        y += field_h + GAP;
        // What the template makes of them, as the player will read it.
        AreaWidget sentence = line(Rect{field_x, y, field_w, ui_.small_line},
                                   text("caregiver_field_fact") + ": " + draft.fact, true);
        sentence.problem = problem_in(FactField::FACT, 0);
        page.widgets.push_back(std::move(sentence));
        y += ui_.small_line + GAP;
        AreaWidget question = line(Rect{field_x, y, field_w, ui_.small_line},
                                   text("caregiver_field_question") + ": " + draft.question, true);
        question.problem = problem_in(FactField::QUESTION, 0);
        page.widgets.push_back(std::move(question));
        y += ui_.small_line + GAP;
    }
    const int first = first_wrong_field(kind_);
    const int wrong_w = (field_w - GAP * (WRONG_FIELDS - 1)) / WRONG_FIELDS;
    page.widgets.push_back(line(Rect{x, y, label_w, field_h}, labels.back(), true));
    // The problem's index runs from 0 to 2 while the field's runs from first, so field 3 of a
    // template is wrong answer 1.
    for (int i = 0; i < WRONG_FIELDS; ++i) {
        AreaWidget f;
        f.kind = AreaWidget::Kind::FIELD;
        f.rect = Rect{field_x + i * (wrong_w + GAP), y, wrong_w, field_h};
        f.index = first + i;
        f.text = fields_[index_of(first + i)].text();
        f.problem = problem_in(FactField::WRONG, i);
        page.widgets.push_back(std::move(f));
    }
    y += field_h + GAP;
    // The photo as the player will see it, small, and what can be done with it.
    page.widgets.push_back(line(Rect{x, y, label_w, field_h}, text("caregiver_field_photo"), true));
    // The frame is four to three. With a photo the text stays empty and the flag makes draw paint
    // the small picture; without one the line says so in words.
    AreaWidget shown = line(Rect{field_x, y, field_h * 4 / 3, field_h},
                            photo_.empty() ? text("caregiver_no_photo") : std::string(), true);
    shown.photo = !photo_.empty();
    shown.problem = problem_in(FactField::PHOTO, 0);
    page.widgets.push_back(std::move(shown));
    const int photo_buttons_x = field_x + field_h * 4 / 3 + GAP;
    const int photo_buttons_w = x + form_w - photo_buttons_x;
    // One button fills the row while there is no photo. With one, the row is halved for changing
    // and removing, so removing it takes a widget away and moves the numbers of those after it.
    const int photo_button_w = photo_.empty() ? photo_buttons_w : (photo_buttons_w - GAP) / 2;
    AreaWidget choose =
        button(text(photo_.empty() ? "caregiver_choose_photo" : "caregiver_change_photo"),
               AreaAction::CHOOSE_PHOTO);
    choose.rect = Rect{photo_buttons_x, y, photo_button_w, field_h};
    page.widgets.push_back(std::move(choose));
    if (!photo_.empty()) {
        AreaWidget remove = button(text("caregiver_remove_photo"), AreaAction::REMOVE_PHOTO);
        remove.rect = Rect{photo_buttons_x + photo_button_w + GAP, y, photo_button_w, field_h};
        page.widgets.push_back(std::move(remove));
    }
    y += field_h + GAP;
    // One recording of the two is enough for the button to say that something is kept.
    const bool voiced = !draft_voices_[0].empty() || !draft_voices_[1].empty();
    AreaWidget voices =
        button(text(voiced ? "caregiver_voices_kept" : "caregiver_voices"), AreaAction::VOICES);
    voices.rect = Rect{field_x, y, field_w, field_h};
    page.widgets.push_back(std::move(voices));
    y += field_h + GAP;
    const int button_w = (field_w - GAP) / 2;
    AreaWidget preview = button(text("caregiver_preview"), AreaAction::PREVIEW);
    preview.rect = Rect{field_x, y, button_w, field_h};
    AreaWidget save = button(text("caregiver_save"), AreaAction::SAVE);
    save.rect = Rect{field_x + button_w + GAP, y, button_w, field_h};
    page.widgets.push_back(std::move(preview));
    page.widgets.push_back(std::move(save));
}

// Lays out the two recordings one under the other: part 0 is the sentence, part 1 the question,
// numbered as in draft_voices_. Each has its state in words and its buttons.
void CaregiverArea::build_voices(Page& page, int top) const {
    const int width = std::min(1120, SCREEN_WIDTH - 2 * MARGIN);
    const int x = half(SCREEN_WIDTH - width);
    const int button_h = ui_.medium_line + 20;
    int y = top;
    page.widgets.push_back(line(Rect{x, y, width, ui_.small_line}, text("voice_note"), true));
    y += ui_.small_line + GAP;
    for (int part = 0; part < 2; ++part) {
        const std::string label =
            text(part == 0 ? "caregiver_field_fact" : "caregiver_field_question");
        page.widgets.push_back(line(Rect{x, y, width, ui_.small_line}, label, true));
        y += ui_.small_line;
        // Just one part can be busy, as recording_part_ holds a single number, negative when
        // nothing is being recorded.
        const bool busy = recording_part_ == part;
        const bool kept = !draft_voices_[part].empty();
        std::string state = text(busy ? "voice_recording" : kept ? "voice_kept" : "voice_none");
        if (busy) {
            // The count is held at the limit, so a moment between the last second and the next
            // tick does not show more than can be kept. The unsigned difference stays right even
            // when the millisecond counter starts again from zero.
            const Uint32 seconds = (SDL_GetTicks() - recording_since_) / 1000;
            state += " (" + std::to_string(std::min<Uint32>(seconds, VOICE_MAX_SECONDS)) + "초)";
        }
        page.widgets.push_back(line(Rect{x, y, width, ui_.small_line}, state, true));
        y += ui_.small_line + GAP / 2;
        std::vector<AreaWidget> buttons;
        if (busy) {
            buttons.push_back(button(text("voice_stop"), AreaAction::VOICE_STOP));
        } else {
            buttons.push_back(
                button(text(kept ? "voice_again" : "voice_record"), AreaAction::VOICE_RECORD));
            if (kept) {
                buttons.push_back(button(text("voice_listen"), AreaAction::VOICE_LISTEN));
                buttons.push_back(button(text("voice_remove"), AreaAction::VOICE_REMOVE));
            }
        }
        // The buttons have a third of the width each even when there is one. Record, again and
        // stop thus share the first place, and the focus is still on that button when one turns
        // into another.
        const int w = (width - 2 * GAP) / 3;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            buttons[i].index = part;
            buttons[i].rect = Rect{x + static_cast<int>(i) * (w + GAP), y, w, button_h};
            page.widgets.push_back(std::move(buttons[i]));
        }
        y += button_h + 2 * GAP;
    }
}

// Lays out the open screen from the store, the draft and the fields, and keeps nothing: after any
// change the next call shows it. The bottom edge leaves two small lines free for the message band.
// The preview screens get no widgets, and so no focus.
CaregiverArea::Page CaregiverArea::build() const {
    Page page;
    const int top = MARGIN + ui_.medium_line + 2 * GAP;
    const int bottom = SCREEN_HEIGHT - MARGIN - 2 * ui_.small_line - GAP;
    const int width = std::min(1120, SCREEN_WIDTH - 2 * MARGIN);
    const int x = half(SCREEN_WIDTH - width);
    page.title = text("caregiver_settings");

    // Serves all the screens that ask one thing. With a width of 1120 and two buttons each half is
    // 554, so a label up to 506 wide in the medium type still stands beside the other; one longer
    // label puts them all under one another. The rows then get just the height they want, or less
    // where the window ends first.
    const auto question_screen = [&](const std::string& question, std::vector<AreaWidget> buttons) {
        const int h = 3 * ui_.medium_line;
        page.widgets.push_back(line(Rect{x, top, width, h}, question, false));
        // Side by side when every label fits half the row, else one under another.
        const int count = static_cast<int>(buttons.size());
        const bool beside = std::all_of(buttons.begin(), buttons.end(), [&](const AreaWidget& b) {
            return ui_.font_medium.measure(b.text) + 2 * MARGIN <= (width - GAP) / count;
        });
        const int rows = beside ? 1 : count;
        const int room = rows * (ui_.medium_line + 32) + (rows - 1) * GAP;
        stack_buttons(page, top + h + GAP, std::min(bottom, top + h + GAP + room), buttons,
                      beside ? count : 1);
    };

    switch (screen_) {
        case Screen::NUMBER:
            build_number(page, top);
            break;
        case Screen::FORGOT:
            question_screen(text("caregiver_forgot_pin"),
                            {button(text("caregiver_choose_again"), AreaAction::CHOOSE_AGAIN),
                             button(text("caregiver_no"), AreaAction::BACK)});
            break;
        case Screen::MAIN: {
            std::vector<AreaWidget> rows;
            const std::string game = text(store_.record().family_first ? "caregiver_game_family"
                                                                       : "caregiver_game_built_in");
            // Both marks are tried on each row's text, though few rows have one, so a translation
            // may place the count or the game's name where its sentence needs it.
            for (const AreaRow& row : CAREGIVER_MAIN_ROWS) {
                const std::string label = replaced(text(row.label_key), "count",
                                                   std::to_string(store_.record().facts.size()));
                rows.push_back(button(replaced(label, "game", game), row.action));
            }
            stack_buttons(page, top, bottom, rows, 1);
            break;
        }
        case Screen::FACTS: {
            page.title = text("caregiver_facts_title");
            const std::vector<FamilyFact>& facts = store_.record().facts;
            // The row for adding is counted even when the list is full, so the division below
            // never has zero under it. The rows get lower as the list grows, down to what the
            // small letters need.
            const int count = static_cast<int>(facts.size()) + 1;
            const int row_gap = GAP;
            const int row_h = std::max(
                ui_.font_small.height() + 6,
                std::min(ui_.medium_line + 24, (bottom - top - (count - 1) * row_gap) / count));
            const int small_w = std::max(ui_.font_small.measure(text("caregiver_edit")),
                                         ui_.font_small.measure(text("caregiver_delete"))) +
                                2 * MARGIN;
            int y = top;
            for (std::size_t i = 0; i < facts.size(); ++i) {
                const int text_w = width - 2 * (small_w + GAP);
                // The medium type needs both enough width, with some to spare, and enough height;
                // otherwise the sentence is small, and draw cuts what is still too wide.
                const bool medium = ui_.font_medium.measure(facts[i].fact) <= text_w - 4 * MARGIN &&
                                    row_h >= ui_.font_medium.height();
                AreaWidget sentence = line(Rect{x, y, text_w, row_h}, facts[i].fact, !medium);
                sentence.panel = true;
                page.widgets.push_back(std::move(sentence));
                // The index is the fact's place in the store. It holds because the widgets are
                // made anew from the store for each key and press, so a number from before a
                // deletion is not used after it.
                AreaWidget edit =
                    button(text("caregiver_edit"), AreaAction::EDIT_FACT, static_cast<int>(i));
                edit.rect = Rect{x + text_w + GAP, y, small_w, row_h};
                edit.small = true;
                AreaWidget del =
                    button(text("caregiver_delete"), AreaAction::DELETE_FACT, static_cast<int>(i));
                del.rect = Rect{x + width - small_w, y, small_w, row_h};
                del.small = true;
                page.widgets.push_back(std::move(edit));
                page.widgets.push_back(std::move(del));
                y += row_h + row_gap;
            }
            if (facts.empty()) {
                page.widgets.push_back(
                    line(Rect{x, y, width, row_h}, text("caregiver_no_facts"), false));
                y += row_h + row_gap;
            }
            if (facts.size() < MAX_FAMILY_FACTS) {
                AreaWidget add = button(text("caregiver_add_fact"), AreaAction::ADD_FACT);
                add.rect = Rect{x, y, width, row_h};
                page.widgets.push_back(std::move(add));
            }
            break;
        }
        case Screen::TEMPLATES: {
            page.title = text("caregiver_templates_title");
            const std::string note = text("caregiver_note");
            const int note_lines = static_cast<int>(wrap_text(note, ui_.font_small, width).size());
            // The 8 between lines is the same that draw gives draw_wrapped_text. Three lines of 40
            // take 136; if the two values differed, the text would run into the buttons or leave a
            // hole.
            const int note_h = note_lines * ui_.small_line + (note_lines - 1) * 8;
            page.widgets.push_back(line(Rect{x, top, width, note_h}, note, true));
            std::vector<AreaWidget> choices;
            // The index is the place in FACT_TEMPLATES, which act reads back. Free entry comes
            // after them with an action of its own, as it has no template.
            for (std::size_t i = 0; i < FACT_TEMPLATES.size(); ++i) {
                choices.push_back(button(FACT_TEMPLATES[i].name, AreaAction::CHOOSE_TEMPLATE,
                                         static_cast<int>(i)));
            }
            choices.push_back(button(text("caregiver_free_entry"), AreaAction::FREE_ENTRY));
            stack_buttons(page, top + note_h + 2 * GAP, bottom, choices, 2);
            break;
        }
        case Screen::FORM:
            // Editing goes before the kind, so an existing fact is titled as such whichever
            // template it was made from.
            if (editing_) {
                page.title = text("caregiver_edit_title");
            } else if (const FactTemplate* from = find_template(kind_)) {
                page.title = from->name;
            } else {
                page.title = text("caregiver_free_entry");
            }
            build_form(page, top);
            break;
        case Screen::LEAVE_FORM:
            question_screen(text("caregiver_leave_form"),
                            {button(text("caregiver_discard"), AreaAction::DISCARD),
                             button(text("caregiver_keep_writing"), AreaAction::KEEP_WRITING)});
            break;
        case Screen::DELETE_FACT: {
            const std::vector<FamilyFact>& facts = store_.record().facts;
            // A number past the end of the list gives a question without a sentence instead of a
            // read outside the list.
            const std::string sentence =
                chosen_fact_ < facts.size() ? facts[chosen_fact_].fact : std::string();
            question_screen(text("caregiver_delete_ask") + " " + sentence,
                            {button(text("caregiver_delete"), AreaAction::CONFIRM_DELETE),
                             button(text("caregiver_no"), AreaAction::BACK)});
            break;
        }
        case Screen::ERASE:
            question_screen(replaced(text("caregiver_erase_ask"), "count",
                                     std::to_string(store_.record().facts.size())),
                            {button(text("caregiver_erase_all"), AreaAction::CONFIRM_ERASE),
                             button(text("caregiver_no"), AreaAction::BACK)});
            break;
        case Screen::IMPORT_ASK:
            question_screen(replaced(text("caregiver_import_ask"), "count",
                                     std::to_string(store_.record().facts.size())),
                            {button(text("caregiver_import_yes"), AreaAction::CONFIRM_IMPORT),
                             button(text("caregiver_no"), AreaAction::BACK)});
            break;
        case Screen::START_GAME: {
            // The one chosen now is marked, so the caregiver sees what stands.
            const bool family = store_.record().family_first;
            const auto mark = [&](const char* key, bool chosen) {
                return chosen ? text(key) + " " + text("caregiver_chosen") : text(key);
            };
            question_screen(
                text(store_.record().facts.empty() ? "caregiver_start_game_none"
                                                   : "caregiver_start_game_ask"),
                {button(mark("caregiver_game_family", family), AreaAction::FAMILY_FIRST),
                 button(mark("caregiver_game_built_in", !family), AreaAction::BUILT_IN_FIRST)});
            break;
        }
        case Screen::EXPORT_ASK:
            // The question names just the file, not its folder, which could be too long. The path
            // is trimmed as export_facts trims it, so what is asked about is what will be written.
            question_screen(replaced(text("caregiver_export_ask"), "name",
                                     path_text(path_of(trim_text(path_field_.text())).filename())),
                            {button(text("caregiver_export_yes"), AreaAction::CONFIRM_EXPORT),
                             button(text("caregiver_no"), AreaAction::BACK)});
            break;
        case Screen::TRANSFER: {
            page.title = text("caregiver_transfer");
            const std::string note = text("caregiver_transfer_note");
            const int note_lines = static_cast<int>(wrap_text(note, ui_.font_small, width).size());
            const int note_h = note_lines * ui_.small_line + (note_lines - 1) * 8;
            page.widgets.push_back(line(Rect{x, top, width, note_h}, note, true));
            int y = top + note_h + 2 * GAP;
            const std::string label = text("caregiver_file_label");
            const int label_w = ui_.font_small.measure(label) + GAP;
            const int h = ui_.medium_line + 16;
            page.widgets.push_back(line(Rect{x, y, label_w, h}, label, true));
            AreaWidget f;
            f.kind = AreaWidget::Kind::FIELD;
            f.rect = Rect{x + label_w + GAP, y, width - label_w - GAP, h};
            // A negative number stands for the path field, which is not part of fields_. Draw and
            // key_event both test for it before they use the number as a position.
            f.index = -1;
            f.text = path_field_.text();
            f.small = true;
            page.widgets.push_back(std::move(f));
            y += h + 2 * GAP;
            stack_buttons(page, y, std::min(bottom, y + ui_.medium_line + 32),
                          {button(text("caregiver_export"), AreaAction::EXPORT),
                           button(text("caregiver_import"), AreaAction::IMPORT)},
                          2);
            // Moves on by the full height stack_buttons may use for the row above, so the two rows
            // cannot overlap.
            y += ui_.medium_line + 32 + GAP;
            stack_buttons(page, y, std::min(bottom, y + ui_.medium_line + 32),
                          {button(text("caregiver_choose_export"), AreaAction::CHOOSE_EXPORT_FILE),
                           button(text("caregiver_choose_import"), AreaAction::CHOOSE_IMPORT_FILE)},
                          2);
            break;
        }
        case Screen::FILES: {
            page.title = text("caregiver_files_title");
            std::vector<AreaWidget> rows;
            // Just the file's name is shown; the number leads act to the whole path in listed_.
            for (std::size_t i = 0; i < listed_.size(); ++i) {
                AreaWidget row = button(path_text(listed_[i].filename()), AreaAction::PICK_LISTED,
                                        static_cast<int>(i));
                row.small = true;
                rows.push_back(std::move(row));
            }
            if (rows.empty()) {
                page.widgets.push_back(line(Rect{x, top, width, 2 * ui_.medium_line},
                                            text("caregiver_no_files"), false));
            } else {
                stack_buttons(page, top, bottom, rows, 1);
            }
            break;
        }
        case Screen::TRAINING:
            build_training(page, top, bottom);
            break;
        case Screen::VOICES:
            page.title = text("caregiver_voices");
            build_voices(page, top);
            break;
        case Screen::PREVIEW_STUDY:
        case Screen::PREVIEW_QUESTION:
            break;
    }
    // Added after all the others, so it comes last in the order of focus. On the questions go
    // looks for the first button that goes back, and that must be the no beside the question
    // rather than this one.
    if (screen_ != Screen::PREVIEW_STUDY && screen_ != Screen::PREVIEW_QUESTION) {
        // Back, at the title's right end: always there, away from the rest.
        const std::string back_label = text("caregiver_back");
        const int w = ui_.font_small.measure(back_label) + 2 * MARGIN;
        const int h = ui_.small_line + 16;
        AreaWidget back = button(back_label, AreaAction::BACK);
        back.rect = Rect{SCREEN_WIDTH - MARGIN - w, MARGIN + half(ui_.medium_line) - half(h), w, h};
        back.small = true;
        page.widgets.push_back(std::move(back));
    }
    return page;
}

// Returns a new list on each call. Code that keeps pointers to widgets must first keep the list
// itself.
std::vector<AreaWidget> CaregiverArea::widgets() const { return build().widgets; }

// ---- Drawing -----------------------------------------------------------------

void CaregiverArea::draw(SDL_Surface* screen) const {
    // The same layout that keys and presses are tested against, so what is seen is what is hit.
    const Page page = build();
    const Font& small = ui_.font_small;
    const Font& medium = ui_.font_medium;
    if (SurfacePtr title = medium.render(page.title, COLORS.BLACK)) {
        blit_at(screen, title.get(), MARGIN + 8, MARGIN + half(ui_.medium_line) - half(title->h));
    }
    std::vector<const AreaWidget*> focusable;
    for (const AreaWidget& w : page.widgets) {
        if (w.focusable()) focusable.push_back(&w);
    }
    // When widgets have gone, the focus number can point past the end. Then nothing is framed,
    // rather than the wrong one.
    const AreaWidget* focused = focus_ >= 0 && focus_ < static_cast<int>(focusable.size())
                                    ? focusable[static_cast<std::size_t>(focus_)]
                                    : nullptr;
    for (const AreaWidget& w : page.widgets) {
        const Font& font = w.small ? small : medium;
        switch (w.kind) {
            case AreaWidget::Kind::BUTTON:
                draw_button(screen, w.rect,
                            fit_line(w.text,
                                     [&](const std::string& t) {
                                         return font.measure(t) <= w.rect.w - 16;
                                     }),
                            font, COLORS.WHITE, COLORS.PANEL_BORDER, COLORS.BLACK);
                break;
            case AreaWidget::Kind::FIELD: {
                const TextField& field =
                    w.index < 0 ? path_field_ : fields_[static_cast<std::size_t>(w.index)];
                // A narrow field draws its text smaller rather than hide most of it.
                const bool roomy = !w.small && w.rect.w >= 8 * medium.size();
                draw_text_field(screen, w.rect, field, roomy ? medium : small, &w == focused);
                if (w.problem) {
                    outline_rounded_rect(screen, w.rect, COLORS.ERROR, TEXT_FIELD_RADIUS,
                                         TEXT_FIELD_OUTLINE + 2);
                }
                break;
            }
            case AreaWidget::Kind::LINE:
                if (w.photo) {
                    draw_panel(screen, w.rect, COLORS.WHITE, COLORS.PANEL_BORDER, 8, 2);
                    if (SDL_Surface* picture = thumbnail(w.rect.inflate(-6, -6))) {
                        blit_centered(screen, picture, w.rect.centerx(), w.rect.centery());
                    }
                    break;
                }
                // The index is the number of digits typed. The digits themselves are not in the
                // widget, so they cannot reach the screen from here.
                if (w.text == "PIN") {
                    // Four boxes, one filled dot for each digit typed.
                    const int box = std::min(w.rect.h, (w.rect.w - 3 * GAP) / 4);
                    const int left = w.rect.x + half(w.rect.w - (4 * box + 3 * GAP));
                    for (int i = 0; i < 4; ++i) {
                        const Rect r{left + i * (box + GAP), w.rect.y, box, box};
                        draw_panel(screen, r, COLORS.WHITE, COLORS.PANEL_BORDER, 14, 3);
                        if (i < w.index) {
                            fill_rounded_rect(screen, r.inflate(-box / 2, -box / 2), COLORS.BLACK,
                                              box / 4);
                        }
                    }
                    break;
                }
                if (w.panel) {
                    draw_panel(screen, w.rect, COLORS.WHITE, COLORS.PANEL_BORDER, BUTTON_RADIUS, 2);
                    // One line, cut in its middle when even the small font is too wide.
                    const Rect inner = w.rect.inflate(-2 * MARGIN, 0);
                    const std::string shown = fit_line(
                        w.text, [&](const std::string& t) { return font.measure(t) <= inner.w; });
                    if (SurfacePtr image = font.render(shown, COLORS.BLACK)) {
                        blit_at(screen, image.get(), inner.x, inner.centery() - half(image->h));
                    }
                    break;
                }
                draw_wrapped_text(screen, w.text, font, w.problem ? COLORS.ERROR : COLORS.BLACK,
                                  w.rect, 8, "left");
                break;
        }
    }
    if (focused != nullptr) {
        // The focus frame is painted after all the widgets, so a neighbour cannot cover a part of
        // it.
        draw_rect_focus(screen, focused->rect, COLORS.ACCENT);
    }
    // The messages: beside a wide form, else in the band at the bottom.
    std::vector<std::string> messages;
    // Problems belong to the form and are listed nowhere else. Two that share a text, such as two
    // wrong answers with the same fault, are said once.
    if (screen_ == Screen::FORM) {
        for (const FactProblem& p : problems_) {
            const std::string m = text(p.message_key);
            if (std::find(messages.begin(), messages.end(), m) == messages.end()) {
                messages.push_back(m);
            }
        }
    }
    // The message comes before the problems, because the band at the bottom has room for the first
    // entry alone.
    if (!message_.empty()) messages.insert(messages.begin(), message_);
    const Color color = message_good_ && problems_.empty() ? COLORS.SUCCESS : COLORS.ERROR;
    if (page.message_panel.w > 0 && screen_ == Screen::FORM) {
        draw_panel(screen, page.message_panel, COLORS.WHITE, COLORS.PANEL_BORDER, 18, 2);
        int y = page.message_panel.y + GAP;
        const int inner = page.message_panel.w - 2 * MARGIN;
        // Nothing to mend: the advice on what makes a good fact.
        const bool advice = messages.empty();
        if (advice) messages = {text("caregiver_note"), text("caregiver_form_hint")};
        for (const std::string& m : messages) {
            for (const std::string& l : wrap_text(m, small, inner)) {
                // Lines that would pass the panel's lower edge are left out. The break ends just
                // this message, but y stays low, so later ones find no room either.
                if (y + small.height() > page.message_panel.bottom() - GAP) break;
                if (SurfacePtr image = small.render(l, advice ? COLORS.DARK_GRAY : color)) {
                    blit_at(screen, image.get(), page.message_panel.x + MARGIN, y);
                }
                y += ui_.small_line;
            }
            y += GAP;
        }
    } else if (!messages.empty()) {
        // The band starts one GAP below the edge at which build stops its widgets, and is exactly
        // the two small lines kept free there.
        const Rect band{MARGIN, SCREEN_HEIGHT - MARGIN - 2 * ui_.small_line,
                        SCREEN_WIDTH - 2 * MARGIN, 2 * ui_.small_line};
        draw_wrapped_text(screen, messages.front(), small, color, band, 0);
    }
}

// ---- Input -------------------------------------------------------------------

std::optional<Rect> CaregiverArea::typing_rect() const {
    // Counts as focus_ is counted, over focusable widgets alone, and gives a place just when the
    // one reached is a text field.
    int index = 0;
    for (const AreaWidget& w : widgets()) {
        if (!w.focusable()) continue;
        if (index++ == focus_) {
            if (w.kind == AreaWidget::Kind::FIELD) return w.rect;
            break;
        }
    }
    return std::nullopt;
}

bool CaregiverArea::typing() const {
    // The same count as in typing_rect, asking for the kind alone. On a screen without widgets the
    // loop finds nothing and the answer is no.
    const std::vector<AreaWidget> all = widgets();
    int index = 0;
    for (const AreaWidget& w : all) {
        if (!w.focusable()) continue;
        if (index++ == focus_) return w.kind == AreaWidget::Kind::FIELD;
    }
    return false;
}

void CaregiverArea::move_focus(int step) {
    int count = 0;
    for (const AreaWidget& w : widgets()) count += w.focusable() ? 1 : 0;
    if (count == 0) return;
    // The second remainder is for steps backwards, as the first keeps the sign: from 0 back by one
    // among five gives -1, then 4, the last. One forward from 4 gives 0.
    focus_ = ((focus_ + step) % count + count) % count;
}

void CaregiverArea::arrow_focus(SDL_Keycode key) {
    std::vector<Rect> rects;
    // The rectangles are collected in the order in which focus_ counts, so the place that comes
    // back in this list is the new focus as it is.
    for (const AreaWidget& w : widgets()) {
        if (w.focusable()) rects.push_back(w.rect);
    }
    focus_ = move_rect_focus(rects, focus_, key);
}

// Takes keys in a fixed order: the preview, a syllable being composed, held keys, Escape and Tab,
// the number's digits, the arrows, typing, and last the focused button. While guarded is set, a
// confirming key neither enters the number, presses a button nor turns the preview; typing, moving
// and Escape still work. The revision goes up even for a key that does nothing, which costs at
// most a drawing too many.
CaregiverArea::Outcome CaregiverArea::key_event(const SDL_Event& event, bool guarded) {
    ++revision_;
    // The preview has no widgets and would fall through everything below, so it is handled first.
    // Space or Return goes from the study screen to the question and from there to the form;
    // Escape goes straight to the form.
    if (screen_ == Screen::PREVIEW_STUDY || screen_ == Screen::PREVIEW_QUESTION) {
        if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return Outcome::STAY;
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_ESCAPE) {
            go(Screen::FORM);
        } else if (!guarded && (key == SDLK_SPACE || is_confirm_key(key))) {
            go(screen_ == Screen::PREVIEW_STUDY ? Screen::PREVIEW_QUESTION : Screen::FORM);
        }
        return Outcome::STAY;
    }
    std::vector<const AreaWidget*> focusable;
    // Held in a variable of its own because the pointers collected next point into it until the
    // end of this method.
    const std::vector<AreaWidget> all = widgets();
    for (const AreaWidget& w : all) {
        if (w.focusable()) focusable.push_back(&w);
    }
    const AreaWidget* focused = focus_ >= 0 && focus_ < static_cast<int>(focusable.size())
                                    ? focusable[static_cast<std::size_t>(focus_)]
                                    : nullptr;
    const bool in_field = focused != nullptr && focused->kind == AreaWidget::Kind::FIELD;
    TextField* field = nullptr;
    if (in_field) {
        field =
            focused->index < 0 ? &path_field_ : &fields_[static_cast<std::size_t>(focused->index)];
    }
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        // While a syllable is being composed, its keys belong to the input method.
        if (field != nullptr && !field->composition().empty()) {
            // This has to come before Escape and Tab, which would otherwise leave the form or the
            // field in the middle of a letter. field_changed is not called here: the finished text
            // arrives as a text event further down and is noted then.
            field->handle_event(event);
            return Outcome::STAY;
        }
        // A held key repeats its typing, never a step from screen to screen.
        if (event.key.repeat != 0 &&
            (!in_field || key == SDLK_ESCAPE || key == SDLK_TAB || is_confirm_key(key))) {
            return Outcome::STAY;
        }
        if (key == SDLK_ESCAPE) return back();
        if (key == SDLK_TAB) {
            move_focus((event.key.keysym.mod & KMOD_SHIFT) != 0 ? -1 : 1);
            return Outcome::STAY;
        }
        if (screen_ == Screen::NUMBER) {
            if (key >= SDLK_0 && key <= SDLK_9) {
                add_digit(static_cast<char>('0' + (key - SDLK_0)));
                return Outcome::STAY;
            }
            // SDL numbers the keypad from 1 to 9 with 0 after them, unlike the upper row that
            // starts at 0. So '1' is the base here and the keypad's 0 has a test of its own.
            if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
                add_digit(static_cast<char>('1' + (key - SDLK_KP_1)));
                return Outcome::STAY;
            }
            if (key == SDLK_KP_0) {
                add_digit('0');
                return Outcome::STAY;
            }
            if (key == SDLK_BACKSPACE) {
                if (!pin_.empty()) pin_.pop_back();
                return Outcome::STAY;
            }
            // With the focus on delete, on the forgotten number or on back, Return presses that
            // button instead, at the end of this method.
            if (is_confirm_key(key) && !guarded &&
                (focused == nullptr || focused->action == AreaAction::DIGIT)) {
                // Return after the digits enters them, whichever key has the focus.
                submit_pin();
                return Outcome::STAY;
            }
        }
        // Inside a field left and right belong to the text cursor, and just up and down leave it.
        if (key == SDLK_UP || key == SDLK_DOWN ||
            (!in_field && (key == SDLK_LEFT || key == SDLK_RIGHT))) {
            arrow_focus(key);
            return Outcome::STAY;
        }
        if (in_field) {
            // Return in a field goes on to the next widget and never saves or imports. Saving
            // needs its own button, so a Return too many while typing does no harm.
            if (is_confirm_key(key)) {
                move_focus(1);
                return Outcome::STAY;
            }
            // Just a key that the field reports as handled counts as a change; others leave the
            // draft and its problems as they are.
            if (field->handle_event(event)) field_changed(focused->index);
            return Outcome::STAY;
        }
        if (focused != nullptr && !guarded && (key == SDLK_SPACE || is_confirm_key(key))) {
            // The widget handed over lives in the list kept above, so it stays valid while the
            // action changes the screen and the store under it.
            return act(*focused);
        }
        return Outcome::STAY;
    }
    if ((event.type == SDL_TEXTINPUT || event.type == SDL_TEXTEDITING) && field != nullptr) {
        if (field->handle_event(event)) field_changed(focused->index);
    }
    return Outcome::STAY;
}

// A press counts when both points lie in the same widget, so one that began on a button and slid
// to another does nothing. The focus moves to what was pressed even when it is a field, which is
// how a field is opened for typing. In the preview a press anywhere goes on.
CaregiverArea::Outcome CaregiverArea::pointer(Point pos, Point down, bool press) {
    ++revision_;
    if (!press) return Outcome::STAY;
    if (screen_ == Screen::PREVIEW_STUDY || screen_ == Screen::PREVIEW_QUESTION) {
        go(screen_ == Screen::PREVIEW_STUDY ? Screen::PREVIEW_QUESTION : Screen::FORM);
        return Outcome::STAY;
    }
    const std::vector<AreaWidget> all = widgets();
    int index = 0;
    for (const AreaWidget& w : all) {
        if (!w.focusable()) continue;
        if (w.rect.contains(pos) && w.rect.contains(down)) {
            focus_ = index;
            if (w.kind == AreaWidget::Kind::BUTTON) return act(w);
            return Outcome::STAY;
        }
        ++index;
    }
    return Outcome::STAY;
}

// Says for each screen where back leads; Escape and the back and no buttons all come here. The
// owner is told to close just from the number and from the main screen, all other screens go one
// step up.
CaregiverArea::Outcome CaregiverArea::back() {
    switch (screen_) {
        case Screen::NUMBER:
            // While the new number is being repeated, back returns to choosing it. The half typed
            // digits go, or they would stand as the start of the other entry.
            if (gate_.step() == CaregiverGate::Step::CONFIRM) {
                gate_.back();
                pin_.clear();
                set_message("", false);
                return Outcome::STAY;
            }
            return Outcome::CLOSE;
        case Screen::FORGOT:
            gate_.back();
            go(Screen::NUMBER);
            return Outcome::STAY;
        case Screen::MAIN:
            return Outcome::CLOSE;
        case Screen::FORM:
            // A changed draft gets a question before it is lost. Without a change the form closes
            // to where it was opened from: the list for an edited fact, the templates for a new
            // one.
            if (draft_changed_) {
                go(Screen::LEAVE_FORM);
            } else {
                go(editing_ ? Screen::FACTS : Screen::TEMPLATES);
            }
            return Outcome::STAY;
        case Screen::LEAVE_FORM:
            go(Screen::FORM);
            return Outcome::STAY;
        case Screen::DELETE_FACT:
            go(Screen::FACTS);
            return Outcome::STAY;
        case Screen::FILES:
            // The list of files serves both photos and imports, and this flag tells which. It is
            // cleared on leaving, or the next list for an import would lead to the form.
            if (listing_photos_) {
                listing_photos_ = false;
                go(Screen::FORM);
                return Outcome::STAY;
            }
            go(Screen::TRANSFER);
            return Outcome::STAY;
        case Screen::IMPORT_ASK:
        case Screen::EXPORT_ASK:
            go(Screen::TRANSFER);
            return Outcome::STAY;
        case Screen::PREVIEW_STUDY:
        case Screen::PREVIEW_QUESTION:
            go(Screen::FORM);
            return Outcome::STAY;
        case Screen::VOICES:
            // What is being recorded is kept, as if stopped.
            finish_recording();
            player_.stop();
            go(Screen::FORM);
            return Outcome::STAY;
        case Screen::FACTS:
        case Screen::TEMPLATES:
        case Screen::TRANSFER:
        case Screen::ERASE:
        case Screen::TRAINING:
        case Screen::START_GAME:
            set_message("", false);
            go(Screen::MAIN);
            return Outcome::STAY;
    }
    return Outcome::STAY;
}

// Takes the result from the settings screen that the owner opens for METHOD_SETTINGS. The message
// was cleared when that was asked for, so what stands here afterwards is about this saving.
void CaregiverArea::settings_saved(bool saved) {
    set_message_key(saved ? "caregiver_saved" : "settings_save_failed", saved);
}

// The one place where a widget's action takes effect, for keys and presses alike. It stays in the
// area except for the records, the method's settings and closing, which the owner has to carry
// out. Store calls give a message key when they fail and nothing when they succeed, so the value
// being there means failure.
CaregiverArea::Outcome CaregiverArea::act(const AreaWidget& widget) {
    switch (widget.action) {
        case AreaAction::NONE:
            break;
        case AreaAction::DIGIT:
            add_digit(static_cast<char>('0' + widget.index));
            break;
        case AreaAction::PIN_DELETE:
            if (!pin_.empty()) pin_.pop_back();
            break;
        case AreaAction::PIN_OK:
            submit_pin();
            break;
        case AreaAction::FORGOT:
            gate_.forgot();
            set_message("", false);
            go(Screen::FORGOT);
            break;
        case AreaAction::CHOOSE_AGAIN:
            gate_.choose_again();
            set_message("", false);
            pin_.clear();
            go(Screen::NUMBER);
            break;
        case AreaAction::ADD_FACT:
            // Room is asked for before the templates are shown, so a fact is not written out first
            // and refused afterwards. save_draft asks again.
            if (const auto full = check_room(store_.record().facts)) {
                set_message_key(full->message_key, false);
            } else {
                set_message("", false);
                go(Screen::TEMPLATES);
            }
            break;
        case AreaAction::SHOW_FACTS:
            set_message("", false);
            go(Screen::FACTS);
            break;
        case AreaAction::TRANSFER:
            set_message("", false);
            go(Screen::TRANSFER);
            break;
        case AreaAction::ERASE_ALL:
            set_message("", false);
            go(Screen::ERASE);
            break;
        case AreaAction::START_GAME:
            set_message("", false);
            go(Screen::START_GAME);
            break;
        case AreaAction::FAMILY_FIRST:
        case AreaAction::BUILT_IN_FIRST:
            // The main screen follows either way, and the message there tells whether the choice
            // was written.
            if (const auto failed =
                    store_.set_family_first(widget.action == AreaAction::FAMILY_FIRST)) {
                set_message_key(*failed, false);
            } else {
                set_message_key("caregiver_saved", true);
            }
            go(Screen::MAIN);
            break;
        case AreaAction::RECORDS:
            return Outcome::RECORDS;
        case AreaAction::METHOD_SETTINGS:
            set_message("", false);
            return Outcome::METHOD_SETTINGS;
        case AreaAction::TRAINING:
            set_message("", false);
            go(Screen::TRAINING);
            break;
        case AreaAction::TOGGLE_TRAINING:
            toggle_training(static_cast<std::size_t>(widget.index));
            break;
        case AreaAction::SESSION_LENGTH:
            next_session_length();
            break;
        case AreaAction::CLOSE:
            return Outcome::CLOSE;
        case AreaAction::EDIT_FACT:
            open_form(store_.record().facts[static_cast<std::size_t>(widget.index)].kind,
                      static_cast<std::size_t>(widget.index));
            break;
        case AreaAction::DELETE_FACT:
            chosen_fact_ = static_cast<std::size_t>(widget.index);
            set_message("", false);
            go(Screen::DELETE_FACT);
            break;
        case AreaAction::CHOOSE_TEMPLATE:
            open_form(FACT_TEMPLATES[static_cast<std::size_t>(widget.index)].kind, std::nullopt);
            break;
        case AreaAction::FREE_ENTRY:
            open_form(FactKind::FREE, std::nullopt);
            break;
        case AreaAction::PREVIEW:
            // The preview opens just for a draft that passes all the checks; otherwise the form
            // stays and lists what is wrong.
            if (check_draft()) go(Screen::PREVIEW_STUDY);
            break;
        case AreaAction::SAVE:
            save_draft();
            break;
        case AreaAction::DISCARD:
            // The fields keep their text, but nothing reads it as a draft any more, as open_form
            // fills them anew. Clearing the flag is what ends the question about unsaved writing.
            draft_changed_ = false;
            set_message("", false);
            go(editing_ ? Screen::FACTS : Screen::TEMPLATES);
            break;
        case AreaAction::KEEP_WRITING:
            go(Screen::FORM);
            break;
        case AreaAction::CONFIRM_DELETE:
            // The number was set when the delete button beside the fact was pressed, and the
            // question screen in between does not change the list.
            if (const auto failed = store_.remove_fact(chosen_fact_)) {
                set_message_key(*failed, false);
            } else {
                set_message_key("caregiver_deleted", true);
            }
            go(Screen::FACTS);
            break;
        case AreaAction::CONFIRM_ERASE:
            if (const auto failed = store_.erase_facts()) {
                set_message_key(*failed, false);
            } else {
                set_message_key("caregiver_erased", true);
            }
            go(Screen::MAIN);
            break;
        case AreaAction::EXPORT:
            export_facts(false);
            break;
        case AreaAction::CONFIRM_EXPORT:
            export_facts(true);
            break;
        case AreaAction::IMPORT:
            import_facts(false);
            break;
        case AreaAction::CONFIRM_IMPORT:
            import_facts(true);
            break;
        case AreaAction::CHOOSE_IMPORT_FILE:
            choose_file_for(ChooserKind::OPEN);
            break;
        case AreaAction::CHOOSE_EXPORT_FILE:
            choose_file_for(ChooserKind::SAVE);
            break;
        case AreaAction::CHOOSE_PHOTO:
            choose_photo();
            break;
        case AreaAction::REMOVE_PHOTO:
            photo_.clear();
            draft_changed_ = true;
            checked_ = false;
            set_message("", false);
            // The remove button vanishes with the photo and the ones behind it move up, so the old
            // number would now be another button. The focus starts again at the first field.
            focus_ = 0;
            break;
        case AreaAction::PICK_LISTED:
            // A photo goes into the draft and a facts file into the path field. Picking a facts
            // file does not import it yet; the import button does that.
            if (listing_photos_) {
                listing_photos_ = false;
                go(Screen::FORM);
                if (static_cast<std::size_t>(widget.index) < listed_.size()) {
                    take_photo(listed_[static_cast<std::size_t>(widget.index)]);
                }
                break;
            }
            if (static_cast<std::size_t>(widget.index) < listed_.size()) {
                path_field_.set_text(path_text(listed_[static_cast<std::size_t>(widget.index)]));
            }
            set_message("", false);
            go(Screen::TRANSFER);
            break;
        case AreaAction::VOICES:
            set_message("", false);
            go(Screen::VOICES);
            break;
        case AreaAction::VOICE_RECORD:
            start_recording(widget.index);
            break;
        case AreaAction::VOICE_STOP:
            finish_recording();
            break;
        case AreaAction::VOICE_LISTEN:
            // The masked index can be just 0 or 1, the two parts there are. Half a second more
            // than a recording may last keeps the end from being cut off.
            if (!player_.play(draft_voices_[widget.index & 1].bytes, VOICE_MAX_SECONDS + 0.5)) {
                set_message_key("voice_cannot_play", false);
            }
            break;
        case AreaAction::VOICE_REMOVE:
            // Stopped before it is removed, so that a recording no longer kept is not still heard.
            player_.stop();
            draft_voices_[widget.index & 1] = {};
            draft_changed_ = true;
            break;
        case AreaAction::BACK:
            return back();
    }
    return Outcome::STAY;
}

// ---- The caregiver's recordings ----------------------------------------------

long long CaregiverArea::revision() const {
    // While recording, the seconds counted on screen change the picture.
    const long long seconds =
        recording_part_ < 0 ? 0 : 1 + (SDL_GetTicks() - recording_since_) / 1000;
    // One number for both kinds of change. At revision 5 it is 160 when idle, 161 in the first
    // second of recording and 164 after three seconds. The seconds have to stay below 32, or a
    // long recording would give the same number as a later revision.
    return revision_ * 32 + seconds;
}

// Has to be called again and again while recording: a recorder that has ended by itself, at its
// limit for example, is noticed here and what it holds is kept as if stop had been pressed.
void CaregiverArea::tick() {
    if (recording_part_ < 0 || !recorder_) return;
    recorder_->poll();
    if (!recorder_->recording()) finish_recording();
}

// A recording still running is finished and kept first, and playing stops so that the microphone
// does not pick it up. The part is noted just after the recorder has started, so a missing
// microphone leaves the state of not recording.
void CaregiverArea::start_recording(int part) {
    finish_recording();
    player_.stop();
    recorder_ = std::make_unique<VoiceRecorder>(VOICE_MAX_SECONDS);
    if (!recorder_->start()) {
        recorder_.reset();
        set_message_key("voice_no_microphone", false);
        return;
    }
    set_message("", false);
    recording_part_ = part & 1;
    recording_since_ = SDL_GetTicks();
    // The focus stays on the row's first button, now the stop.
    ++revision_;
}

// Does nothing when nothing is recorded, so the callers need not ask first. The part is marked as
// free before the recorder is stopped and let go.
void CaregiverArea::finish_recording() {
    if (recording_part_ < 0 || !recorder_) return;
    const int part = recording_part_;
    recording_part_ = -1;
    std::string bytes = recorder_->stop();
    recorder_.reset();
    ++revision_;
    // Without any sound the earlier recording of this part stays in the draft, so a failed try
    // costs nothing.
    if (bytes.empty()) {
        set_message_key("voice_failed", false);
        return;
    }
    draft_voices_[part] = FactVoice{std::string(NATIVE_VOICE_TYPE), std::move(bytes)};
    draft_changed_ = true;
}

// ---- The number --------------------------------------------------------------

void CaregiverArea::add_digit(char digit) {
    // A fifth digit is dropped. The message goes with the first digit typed, so a refusal does not
    // stand over the next try.
    if (pin_.size() < 4) pin_ += digit;
    set_message("", false);
}

// Hands the digits to the gate, which decides what they are for: the existing number, a new one or
// its repetition. They are cleared right after in each case. A refusal is a message key, with the
// seconds to wait filled in where its text has a place for them. Accepted but not yet open means
// another step on the same screen.
void CaregiverArea::submit_pin() {
    const std::optional<std::string> refused = gate_.enter(pin_);
    pin_.clear();
    if (refused) {
        set_message(replaced(text(*refused), "seconds", std::to_string(gate_.wait_seconds())),
                    false);
        return;
    }
    set_message("", false);
    if (gate_.step() == CaregiverGate::Step::OPEN) {
        // The first screen behind the number says what the file's load found.
        set_message(family_notice_text(store_, ui_.lang, true), false);
        go(Screen::MAIN);
        // A fact learned makes room: the caregiver may put in the next.
        const TrainingRecord record = training_record();
        // The offer is the same however many facts are learned; one is enough.
        for (const FactEntry& fact : to_fact_table(store_.record().facts)) {
            if (is_learned(record, fact)) set_message_key("sheet_learned_offer", true);
        }
    } else {
        go(Screen::NUMBER);
    }
}

// ---- The form ----------------------------------------------------------------

void CaregiverArea::open_form(FactKind kind, std::optional<std::size_t> edit) {
    // Fills a new draft, either from the stored fact at the given place or from the template's
    // subject and suggestions. A new free fact starts empty. The store is read here and not
    // changed.
    kind_ = kind;
    editing_ = edit;
    const bool free = kind == FactKind::FREE;
    fields_.assign(free ? 6 : 5, TextField());
    // This has to come before the recordings are set below. It puts a running recording into
    // draft_voices_, and later it would land in the draft of another fact.
    finish_recording();
    player_.stop();
    draft_voices_[0] = edit ? store_.record().facts[*edit].voice_fact : FactVoice{};
    draft_voices_[1] = edit ? store_.record().facts[*edit].voice_question : FactVoice{};
    // The wrong answers of a stored fact count as typed, so field_changed never swaps them. Those
    // of a new fact are suggestions until the caregiver changes them.
    wrong_typed_.assign(FAMILY_WRONG_COUNT, edit.has_value());
    const int first = first_wrong_field(kind);
    if (edit) {
        const FamilyFact& fact = store_.record().facts[*edit];
        if (free) {
            fields_[0].set_text(fact.fact);
            fields_[1].set_text(fact.question);
        } else {
            // The subject is what stands before the template's particle.
            const FactTemplate* from = find_template(kind);
            std::string subject = from ? from->subject : std::string();
            // The shortest start that gives the sentence back, so no space is left over.
            for (std::size_t cut = 1; cut <= fact.fact.size(); ++cut) {
                // The sentence is cut byte by byte, and a cut counts just when the template makes
                // the very same sentence from it. A cut inside a Korean letter, which takes
                // several bytes, does not and is passed over. When no cut fits, the template's own
                // subject stays.
                const std::string candidate = trim_text(fact.fact.substr(0, cut));
                if (!candidate.empty() &&
                    fill_template(kind, candidate, fact.answer).fact == fact.fact) {
                    subject = candidate;
                    break;
                }
            }
            fields_[0].set_text(subject);
        }
        fields_[static_cast<std::size_t>(answer_field(kind))].set_text(fact.answer);
        for (int i = 0; i < WRONG_FIELDS && i < static_cast<int>(fact.wrong.size()); ++i) {
            fields_[index_of(first + i)].set_text(fact.wrong[static_cast<std::size_t>(i)]);
        }
    } else if (!free) {
        // Needs a kind that has a template, as each one chosen from FACT_TEMPLATES does. The
        // answer is still unknown, so the suggestions are made against an empty one and may meet
        // it later, which field_changed sees to.
        fields_[0].set_text(find_template(kind)->subject);
        const std::vector<std::string> suggested =
            suggest_wrong_answers(kind, "", store_.record().facts, engine_);
        for (std::size_t i = 0; i < suggested.size(); ++i) {
            fields_[static_cast<std::size_t>(first) + i].set_text(suggested[i]);
        }
    }
    photo_ = edit ? store_.record().facts[*edit].photo : std::string();
    draft_changed_ = false;
    checked_ = false;
    problems_.clear();
    set_message("", false);
    // Comes last, because finding the first field lays out the form, which reads the fields, the
    // photo and the recordings set above.
    go(Screen::FORM);
}

// Gathers the draft as it is typed, spaces at the ends included. Before any form has been opened
// there are no fields and the fact is empty. For a template the sentence and the question are made
// here each time, so they follow the subject and the answer at once.
FamilyFact CaregiverArea::draft_fact() const {
    FamilyFact fact;
    if (fields_.empty()) return fact;
    const int first = first_wrong_field(kind_);
    if (kind_ == FactKind::FREE) {
        fact.kind = FactKind::FREE;
        fact.fact = fields_[0].text();
        fact.question = fields_[1].text();
        fact.answer = fields_[2].text();
    } else {
        fact = fill_template(kind_, fields_[0].text(), fields_[1].text());
    }
    for (int i = 0; i < WRONG_FIELDS; ++i) {
        fact.wrong.push_back(fields_[index_of(first + i)].text());
    }
    fact.photo = photo_;
    fact.voice_fact = draft_voices_[0];
    fact.voice_question = draft_voices_[1];
    return fact;
}

// Keeps the draft in order after a field's text has changed. If a suggested wrong answer reads the
// same as the answer now typed, it is exchanged for a new suggestion; one typed by the caregiver
// is left alone, and the checks report it instead.
void CaregiverArea::field_changed(int field) {
    draft_changed_ = true;
    const int first = first_wrong_field(kind_);
    if (field >= first && field < first + WRONG_FIELDS) {
        wrong_typed_[static_cast<std::size_t>(field - first)] = true;
    }
    if (field == answer_field(kind_) && kind_ != FactKind::FREE) {
        // A suggestion that became the answer gives way to another.
        const std::string answer = trim_text(fields_[static_cast<std::size_t>(field)].text());
        for (int i = 0; i < WRONG_FIELDS; ++i) {
            TextField& wrong = fields_[index_of(first + i)];
            if (wrong_typed_[static_cast<std::size_t>(i)] || trim_text(wrong.text()) != answer) {
                continue;
            }
            // The wrong answers now on the form are passed as the sentence of one more fact, a
            // line each, so that the suggestions are made with them in view and not just with the
            // stored facts.
            std::vector<FamilyFact> taken = store_.record().facts;
            FamilyFact others;
            for (int j = 0; j < WRONG_FIELDS; ++j) {
                others.fact += fields_[index_of(first + j)].text() + "\n";
            }
            taken.push_back(others);
            const std::vector<std::string> fresh =
                suggest_wrong_answers(kind_, answer, taken, engine_);
            // Setting the text from here does not mark it as typed, so it can give way again when
            // the answer changes once more. With nothing left to suggest, the old text stays.
            if (!fresh.empty()) wrong.set_text(fresh.front());
        }
    }
    // After the first check the problems follow the typing, so one that is mended disappears at
    // once. Before it, an unfinished form is not covered with complaints.
    if (checked_) check_draft();
}

// Collects what is wrong with the draft into problems_ and says whether there was nothing. It
// takes away the message, since what counts now is the list.
bool CaregiverArea::check_draft() {
    checked_ = true;
    const FamilyFact fact = draft_fact();
    problems_ = check_fact_text(fact);
    // The place of the edited fact goes along, as otherwise its own stored question would count as
    // a duplicate.
    if (const auto same = check_question_unique(fact, store_.record().facts, editing_)) {
        problems_.push_back(*same);
    }
    // Whether the fact fits the screen is tried just when its words pass, on the text without
    // outer spaces. Its problems replace the list, which is empty at that moment.
    if (problems_.empty() && fits_) problems_ = fits_(trimmed(fact));
    set_message("", false);
    return problems_.empty();
}

// A new fact needs room in the list, an edited one already has its place. Each failure leaves the
// form open with all that was written.
void CaregiverArea::save_draft() {
    if (!editing_) {
        if (const auto full = check_room(store_.record().facts)) {
            set_message_key(full->message_key, false);
            return;
        }
    }
    if (!check_draft()) return;
    const FamilyFact fact = draft_fact();
    const std::optional<std::string> failed =
        editing_ ? store_.replace_fact(*editing_, fact) : store_.add_fact(fact);
    if (failed) {
        set_message_key(*failed, false);
        return;
    }
    // Cleared just after the store has taken the fact, so after a failed write back still asks
    // before the draft is lost.
    draft_changed_ = false;
    set_message_key("caregiver_saved", true);
    go(Screen::FACTS);
}

std::optional<FamilyFact> CaregiverArea::preview_fact() const {
    // Gives a fact on the two preview screens alone. It is made from the draft, so the preview
    // shows what is not saved yet.
    if (screen_ != Screen::PREVIEW_STUDY && screen_ != Screen::PREVIEW_QUESTION) {
        return std::nullopt;
    }
    return trimmed(draft_fact());
}

// ---- Moving to another device -----------------------------------------------

namespace {

// The game's own files, by their names wherever they are: the records, the
// rows that wait, checkpoints, summaries, settings, the point to go on from,
// the facts, and every copy kept aside. An export never replaces one.
bool is_game_file(const fs::path& file) {
    // Just the name is looked at, without the folder, so a file with such a name is refused
    // anywhere.
    const std::string name = file.filename().string();
    static const char* const NAMES[] = {"family_facts.json", "settings.json", "resume.json",
                                        "hwirodam_report.html"};
    static const char* const ENDINGS[] = {"_sessions.csv", "_answers.csv", "_pending.csv",
                                          "_summary.json", ".checkpoint",  ".lock",
                                          ".progress",     ".tmp"};
    for (const char* own : NAMES) {
        if (name == own) return true;
    }
    for (const char* ending : ENDINGS) {
        const std::string_view e(ending);
        // The length is compared first, as the start position would wrap around for a shorter
        // name. For my_answers.csv, 14 characters, and an ending of 12 the comparison starts at 2
        // and fits.
        if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
            return true;
        }
    }
    return name.find(".damaged") != std::string::npos ||
           name.find(".previous") != std::string::npos ||
           name.find(".checkpoint.claimed.") != std::string::npos;
}

}  // namespace

// Works in two rounds: the first may end in a question about an existing file, and the answer yes
// calls it again with confirmed set. All checks run again in the second round, as the files can
// have changed in between.
void CaregiverArea::export_facts(bool confirmed) {
    const std::string typed = trim_text(path_field_.text());
    if (typed.empty()) {
        set_message_key("caregiver_export_failed", false);
        return;
    }
    const fs::path file = path_of(typed);
    std::error_code ec;
    // Tested whether or not it is confirmed, so a yes to replacing cannot reach the game's files.
    // The second test finds the facts' file under another path or through a link, which a
    // comparison of names would miss.
    if (is_game_file(file) || fs::equivalent(file, store_.file(), ec)) {
        set_message_key("caregiver_export_own_file", false);
        go(Screen::TRANSFER);
        return;
    }
    // The status is that of the link itself, so a link that leads nowhere also counts as something
    // that exists and is asked about.
    if (!confirmed && fs::exists(fs::symlink_status(file, ec))) {
        set_message("", false);
        go(Screen::EXPORT_ASK);
        return;
    }
    go(Screen::TRANSFER);
    // An error from making the folders is not looked at here: without the folder the write fails
    // too, and that is what is reported.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (fs::is_directory(file, ec) || !data_files::write_atomically(file, store_.export_text())) {
        set_message_key("caregiver_export_failed", false);
        return;
    }
    set_message(replaced(text("caregiver_exported"), "path", path_text(file)), true);
}

// Checks the file first, asks if facts are already stored, and then reads it and leaves the
// judgement of its content to the store. As with the export, the yes starts again from the path
// field.
void CaregiverArea::import_facts(bool confirmed) {
    const fs::path file = path_of(trim_text(path_field_.text()));
    std::error_code ec;
    const bool readable = fs::is_regular_file(file, ec);
    const std::uintmax_t size = readable ? fs::file_size(file, ec) : 0;
    if (!readable || ec) {
        set_message_key("caregiver_import_missing", false);
        go(Screen::TRANSFER);
        return;
    }
    // The size is tested before the question and before reading, so a huge file chosen by mistake
    // is neither asked about nor loaded. The limit is passed to the read as well, since the file
    // can grow in between.
    if (size > FAMILY_IMPORT_MAX_BYTES) {
        set_message_key("family_import_not_family", false);
        go(Screen::TRANSFER);
        return;
    }
    if (!confirmed && !store_.record().facts.empty()) {
        set_message("", false);
        go(Screen::IMPORT_ASK);
        return;
    }
    const data_files::ReadResult read = data_files::read_whole(file, FAMILY_IMPORT_MAX_BYTES);
    go(Screen::TRANSFER);
    if (!read.ok()) {
        set_message_key("caregiver_import_missing", false);
        return;
    }
    if (const auto refused = store_.import_text(read.text)) {
        set_message_key(*refused, false);
        return;
    }
    std::string said =
        replaced(text("caregiver_imported"), "count", std::to_string(store_.record().facts.size()));
    // A recording too long, too large or damaged stayed out: said fact by fact.
    std::set<int> left_out;
    // Counted from 1 for people. The set names a fact once even when both its recordings were left
    // out, and in the order of the list: two entries with index 2 and one with 0 give 1 and 3.
    for (const FamilyRead::RefusedVoice& voice : store_.voices_left_out()) {
        left_out.insert(voice.fact_index + 1);
    }
    for (const int place : left_out) {
        said += " " + replaced(text("family_voice_left_out"), "count", std::to_string(place));
    }
    // The facts are in either way, but with a recording left out the message is not coloured as a
    // success.
    set_message(said, left_out.empty());
}

// Puts the chosen path into the field and does no more, so exporting or importing stays a step of
// its own. Cancelling changes nothing. Where no chooser can be shown, an export is typed by hand
// and an import is picked from a list.
void CaregiverArea::choose_file_for(ChooserKind kind) {
    const fs::path typed = path_of(trim_text(path_field_.text()));
    const ChosenFile chosen =
        chooser_ ? chooser_(kind,
                            text(kind == ChooserKind::SAVE ? "caregiver_choose_export"
                                                           : "caregiver_choose_import"),
                            typed)
                 : ChosenFile{};
    switch (chosen.status) {
        case ChosenFile::Status::CHOSEN:
            path_field_.set_text(path_text(chosen.file));
            set_message("", false);
            return;
        case ChosenFile::Status::CANCELLED:
            return;
        case ChosenFile::Status::UNAVAILABLE:
            break;
    }
    if (kind == ChooserKind::SAVE) {
        // No chooser to name a new file: the field is where it goes.
        set_message_key("caregiver_type_export", false);
        return;
    }
    // listing_photos_ is off at this point, because both ways out of the photo list, picking and
    // back, clear it.
    listed_ = json_files_in(import_folders(home_), MAX_LISTED_FILES);
    set_message("", false);
    go(Screen::FILES);
}

void CaregiverArea::choose_photo() {
    // The system's chooser is tried first. What it gives goes straight to take_photo, without the
    // path field, which is just for moving facts.
    const ChosenFile chosen =
        chooser_ ? chooser_(ChooserKind::OPEN_PHOTO, text("caregiver_choose_photo_title"), home_)
                 : ChosenFile{};
    switch (chosen.status) {
        case ChosenFile::Status::CHOSEN:
            take_photo(chosen.file);
            return;
        case ChosenFile::Status::CANCELLED:
            return;
        case ChosenFile::Status::UNAVAILABLE:
            break;
    }
    std::vector<fs::path> folders = photo_folders(home_);
    listed_ = photo_files_in(folders, MAX_LISTED_FILES);
    // Tells back and the picking of a file that this list belongs to the form.
    listing_photos_ = true;
    set_message("", false);
    go(Screen::FILES);
}

// Reads the picture and keeps it in the draft as a PNG, whatever the file was. A refused file
// leaves the photo that was there.
void CaregiverArea::take_photo(const fs::path& file) {
    const PhotoRead read = read_photo_file(file);
    if (read.problem != PhotoProblem::None) {
        set_message_key(photo_problem_key(read.problem), false);
        return;
    }
    std::string png = photo_png(read.picture.get());
    // The limit applies to the PNG as it will be kept, not to the file, so a small file can still
    // turn out too large.
    if (png.empty() || png.size() > MAX_KEPT_PHOTO_BYTES) {
        set_message_key(photo_problem_key(PhotoProblem::Broken), false);
        return;
    }
    photo_ = std::move(png);
    draft_changed_ = true;
    checked_ = false;
    // A complaint about the former photo no longer applies. Those about the texts stay until the
    // next check, which a save or a preview makes.
    problems_.erase(
        std::remove_if(problems_.begin(), problems_.end(),
                       [](const FactProblem& p) { return p.field == FactField::PHOTO; }),
        problems_.end());
    set_message_key("caregiver_photo_taken", true);
}

// Gives the draft's photo scaled into the room, or null when there is none or it cannot be read;
// draw then leaves the frame empty. The picture belongs to the area and lasts until another photo
// or size is asked for, so callers do not free it.
SDL_Surface* CaregiverArea::thumbnail(const Rect& room) const {
    if (photo_.empty() || room.w <= 0 || room.h <= 0) return nullptr;
    // The kept picture is used again when it was made from the same bytes, lies within the room
    // and touches it in width or height. Without this the photo would be decoded and scaled for
    // each drawing.
    if (thumbnail_ && thumbnail_png_ == photo_ && thumbnail_->w <= room.w &&
        thumbnail_->h <= room.h && (thumbnail_->w == room.w || thumbnail_->h == room.h)) {
        return thumbnail_.get();
    }
    // Let go before reading, so that a photo that fails to decode does not show the one before it.
    thumbnail_.reset();
    thumbnail_png_ = photo_;
    const PhotoRead read = read_photo_bytes(photo_);
    if (!read.picture) return nullptr;
    // The smaller scale fits both ways: 512 by 256 in a room of 128 by 96 gives 0.25 and 0.375, so
    // the picture becomes 128 by 64. The lower limit of one pixel is for a very long, thin photo,
    // whose short side would be cut to zero.
    const double scale = std::min(static_cast<double>(room.w) / read.picture->w,
                                  static_cast<double>(room.h) / read.picture->h);
    const int w = std::max(1, static_cast<int>(read.picture->w * scale));
    const int h = std::max(1, static_cast<int>(read.picture->h * scale));
    thumbnail_ = smooth_scale(read.picture.get(), w, h);
    return thumbnail_.get();
}

}  // namespace hwirodam
