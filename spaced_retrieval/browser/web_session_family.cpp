/*
 * Answers the page's calls about the family's facts. Each call is a JSON object whose "op" picks a
 * row of PAGE_FAMILY_OPERATIONS; the row's function reads its declared fields through
 * PageFamilyCall and gives back text. PageFamily ties together the fact store, the gate with the
 * caregiver's number and the random engine, and its "open" has to come first, since the store is
 * not loaded before it. Methods that change the facts ask the gate, then answer with a message and
 * the whole state, after which the page can fetch the file's text and photos to keep. The
 * remaining functions lay out previews, measure the room for texts and report on training.
 */
#include "browser/web_session_family.h"
#include "../shared/data_files.h"

#include "constants.h"
#include "family/fact_photo.h"
#include "family/family_store.h"
#include "family/training_store.h"
#include "language.h"
#include "levels.h"
#include "platform_utils.h"
#include "records/training_sheet.h"
#include "screens/play_screen.h"
#include "ui.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace hwirodam {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

namespace L = play_layout_values;

// Text the page sent may be cut anywhere: broken UTF-8 becomes U+FFFD
// rather than an exception.
std::string dump(const json& value) {
    // Minus one puts everything on one line, and the false leaves Hangul as UTF-8 rather than
    // writing it as escapes.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// With exceptions off, broken text gives a discarded value. That is neither an object nor an
// array, so callers that test the type cover broken input as well.
json parse(std::string_view text) { return json::parse(text.begin(), text.end(), nullptr, false); }

// A new LanguageManager is made for each text, so the words come in its starting language.
std::string text_of(const std::string& key) { return LanguageManager().get_text(key); }

std::string read_whole(const fs::path& file) { return data_files::read_whole(file).text; }

// LIST leaves the switch for the last return, which also answers for a value outside the enum.
// Having no default lets a compiler point out an enumerator added later.
const char* field_name(FactField field) {
    switch (field) {
        case FactField::FACT:
            return "fact";
        case FactField::QUESTION:
            return "question";
        case FactField::ANSWER:
            return "answer";
        case FactField::WRONG:
            return "wrong";
        case FactField::PHOTO:
            return "photo";
        case FactField::LIST:
            break;
    }
    return "list";
}

// The message goes out already worded, so the page can show it beside the field without a
// catalogue of its own.
json problems_json(const std::vector<FactProblem>& problems) {
    json out = json::array();
    for (const FactProblem& p : problems) {
        out.push_back({{"field", field_name(p.field)},
                       {"index", p.index},
                       {"message", text_of(p.message_key)}});
    }
    return out;
}

// A fact without a photo has no "photo" key at all. The bytes travel separately, through photos().
json fact_json(const FamilyFact& fact) {
    json out{{"kind", std::string(fact_kind_key(fact.kind))},
             {"fact", fact.fact},
             {"question", fact.question},
             {"answer", fact.answer},
             {"wrong", fact.wrong}};
    // By its file's name: the page holds the bytes in its own store.
    if (!fact.photo.empty()) out["photo"] = family_photo_name(fact);
    return out;
}

json facts_json(const std::vector<FamilyFact>& facts) {
    json out = json::array();
    for (const FamilyFact& fact : facts) out.push_back(fact_json(fact));
    return out;
}

// A fact object as the file holds it, read by the file's own reader so that
// the page and the file never disagree on what a fact is.
std::optional<FamilyFact> fact_from_page(std::string_view text) {
    json item = parse(text);
    if (item.is_discarded() || !item.is_object()) return std::nullopt;
    // The reader takes whole files, so the one fact is wrapped in a file of its own with the
    // current format name and version. Text that is no object was turned away before this.
    const json file{{"format", std::string(FAMILY_FORMAT_NAME)},
                    {"version", FAMILY_FORMAT_VERSION},
                    {"facts", json::array({item})}};
    const FamilyRead read = family_from_json(dump(file), {}, nullptr, is_kept_photo);
    if (read.status == FamilyReadStatus::OK) return read.record.facts.front();
    if (read.status != FamilyReadStatus::INVALID) return std::nullopt;
    // A fact with problems is still a fact to check: read it as it was sent.
    FamilyFact out;
    // The photo is not carried over here, which is why add, replace and check also ask
    // photo_refused about the same text.
    out.fact = item.value("fact", "");
    out.question = item.value("question", "");
    out.answer = item.value("answer", "");
    // A kind that is missing or unknown counts as FREE, so a draft can still be checked.
    out.kind = fact_kind_from_key(item.value("kind", "free")).value_or(FactKind::FREE);
    for (const json& w : item.at("wrong")) out.wrong.push_back(w.get<std::string>());
    return out;
}

// Whether the fact the page sent carries a photo that is no photo the game
// keeps (not base64, not a PNG within the kept size): said, never dropped.
bool photo_refused(std::string_view text) {
    const json item = parse(text);
    // A name alone is a photo this device's file already names (a file read
    // before it is taken): nothing to check.
    if (!item.is_object() || !item.contains("photo") || !item["photo"].is_object()) return false;
    // The same one-fact file as in fact_from_page, read with the same photo check. What matters
    // here is the list of refused facts rather than the facts that were read.
    const json file{{"format", std::string(FAMILY_FORMAT_NAME)},
                    {"version", FAMILY_FORMAT_VERSION},
                    {"facts", json::array({item})}};
    const FamilyRead read = family_from_json(dump(file), {}, nullptr, is_kept_photo);
    for (const RefusedFact& refused : read.refused) {
        // Problems with other fields are passed over: they are reported by the text checks, and
        // counting them here would blame the photo for a faulty question.
        for (const FactProblem& p : refused.problems) {
            if (p.field == FactField::PHOTO) return true;
        }
    }
    // A file the reader does not accept as the family's counts as refused too, as no photo can be
    // taken from it.
    return read.status == FamilyReadStatus::NOT_FAMILY;
}

// As in field_name, the last enumerator falls through to the return, and no default hides one
// added later.
const char* step_name(CaregiverGate::Step step) {
    switch (step) {
        case CaregiverGate::Step::CHOOSE:
            return "choose";
        case CaregiverGate::Step::CONFIRM:
            return "confirm";
        case CaregiverGate::Step::ASK:
            return "ask";
        case CaregiverGate::Step::FORGOT:
            return "forgot";
        case CaregiverGate::Step::OPEN:
            break;
    }
    return "open";
}

json rect_json(const Rect& r) { return json{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}; }

// One shape for the blocks of both preview screens. The colour is the same throughout, so a caller
// gives just the box, the text and its style.
json block_json(const Rect& rect, const std::string& text, int font_size, int weight, int padding_x,
                int padding_y, double line_height) {
    return json{{"x", rect.x},
                {"y", rect.y},
                {"w", rect.w},
                {"h", rect.h},
                {"text", text},
                {"fontSize", font_size},
                {"fontWeight", weight},
                {"color", _css_color(COLORS.BLACK)},
                {"paddingX", padding_x},
                {"paddingY", padding_y},
                {"lineHeight", line_height}};
}

// The line sizes are not here because they need an opened font; page_family_fit_windows adds them
// to this object.
json boxes_json(const FactFitBoxes& b) {
    return json{{"sentenceFontSize", b.sentence_font_size},
                {"sentenceWidth", b.sentence_width},
                {"sentenceRowHeight", b.sentence_row_height},
                {"sentenceRows", b.sentence_rows},
                {"mediumFontSize", b.medium_font_size},
                {"promptWidth", b.prompt_width},
                {"promptLines", b.prompt_lines},
                {"optionWidth", b.option_width}};
}

}  // namespace

// The store is made but not loaded, so there are no facts from the page before open runs. `gate_`
// is built on `*store_`, so whoever replaces the store must build the gate anew. `tries_` belongs
// to this object and not to a gate: open hands the same one to the next gate, and reopening does
// not reset it.
PageFamily::PageFamily(fs::path file, std::seed_seq& seed) : file_(std::move(file)), engine_(seed) {
    store_ = std::make_unique<FamilyStore>(file_, FactChecker{}, is_kept_photo);
    gate_ = std::make_unique<CaregiverGate>(*store_, engine_, tries_);
}

// The order matters: the folder is emptied, the facts' text and the photos are written, and then a
// new store loads them. Loading before the photos are in place would find facts whose photos are
// missing.
std::string PageFamily::open(std::string_view stored, std::string_view photos) {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(file_.parent_path(), ec)) {
        // Files of an earlier open go first, so a photo the page no longer sends, or a file set
        // aside then, does not mix with what it sends now. Errors go into `ec` rather than being
        // thrown.
        fs::remove(entry.path(), ec);
    }
    // Cleared so that the state speaks of damage found by this open and not by an earlier one.
    damaged_.clear();
    // Empty text writes no file, so the store starts as it does where nothing was ever kept.
    if (!stored.empty()) data_files::write_atomically(file_, stored, true);
    // Each photo beside the file under its own name; the store's reader
    // decides whether it is one it named and can show.
    const json kept = parse(photos);
    if (kept.is_object()) {
        for (const auto& [name, encoded] : kept.items()) {
            // The name comes from the page and becomes a path, so it has to begin with "photo-"
            // and hold no slash. "photo-1.png" is written beside the facts, while
            // "family_facts.json" would overwrite them and "photo-/../x" would leave the folder;
            // both are skipped.
            const bool plain =
                name.rfind("photo-", 0) == 0 && name.find_first_of("/\\") == std::string::npos;
            if (!plain || !encoded.is_string()) continue;
            // Text that is not base64 writes no file, and the other photos are still taken.
            if (const std::optional<std::string> png = from_base64(encoded.get<std::string>())) {
                data_files::write_atomically(file_.parent_path() / name, *png, true);
            }
        }
    }
    // The old gate was built on the store replaced here, so nothing may use `gate_` until it is
    // rebuilt below.
    store_ = std::make_unique<FamilyStore>(file_, FactChecker{}, is_kept_photo);
    store_->load();
    // The facts' text set aside goes back to the page to keep; a photo set
    // aside is named in the state, and the page keeps its own copy aside.
    if (store_->set_aside() && store_->photo_faults().empty()) {
        damaged_ = read_whole(*store_->set_aside());
    }
    gate_ = std::make_unique<CaregiverGate>(*store_, engine_, tries_);
    return state();
}

// The whole picture each time rather than what changed, so the page can redraw from any single
// answer. "damaged" is null when nothing was set aside, which keeps it apart from an empty text.
std::string PageFamily::state() const {
    json out{{"facts", facts_json(store_->record().facts)},
             {"step", step_name(gate_->step())},
             {"prompt", text_of(gate_->prompt_key())},
             {"notice", family_notice_text(*store_, LanguageManager(), false)},
             {"writable", store_->writable()},
             {"familyFirst", store_->record().family_first},
             {"maxImportBytes", FAMILY_IMPORT_MAX_BYTES},
             {"damaged", damaged_.empty() ? json(nullptr) : json(damaged_)}};
    json aside = json::array();
    for (const PhotoFault& fault : store_->photo_faults()) {
        // A missing photo has no file that could have been set aside, so it is left out. The key
        // itself is absent when the list is empty.
        if (!fault.missing) aside.push_back(fault.name);
    }
    if (!aside.empty()) out["photosSetAside"] = std::move(aside);
    return dump(out);
}

// The text as it stands in the file, which is what the page later hands back to open as `stored`.
std::string PageFamily::file_text() const { return read_whole(file_); }

// `known` is a JSON array of the names the page already holds. If it holds photo-a and the facts
// use photo-a and photo-b, "photos" carries the bytes of photo-b alone and "names" lists both, so
// large photos are not sent again. Anything that is no array counts as holding none, and then all
// the photos in use are sent.
std::string PageFamily::photos(std::string_view known) const {
    const json held = parse(known);
    json out = json::object();
    json names = json::array();
    for (const FamilyFact& fact : store_->record().facts) {
        if (fact.photo.empty()) continue;
        const std::string name = family_photo_name(fact);
        names.push_back(name);
        const bool has = held.is_array() && std::find(held.begin(), held.end(), name) != held.end();
        if (!has) out[name] = to_base64(fact.photo);
    }
    return dump(json{{"photos", std::move(out)}, {"names", std::move(names)}});
}

// An empty key means the change was taken, and gives an empty message. The state is parsed back
// from its text so that it nests as an object; put in as a string it would reach the page quoted.
std::string PageFamily::result(const std::optional<std::string>& key) const {
    return dump(json{{"message", key ? text_of(*key) : std::string()}, {"state", parse(state())}});
}

// add, replace, remove, erase_facts, set_family_first, import_text and export_text ask this before
// anything else. Reading, checking and filling in a draft do not, as they leave the stored facts
// alone.
bool PageFamily::open_gate() const { return gate_->step() == CaregiverGate::Step::OPEN; }

// The step may have changed even when a number is refused, so the answer carries the state either
// way.
std::string PageFamily::enter_pin(std::string_view digits) {
    const std::optional<std::string> refused = gate_->enter(digits);
    json out = parse(result(refused));
    if (refused) {
        std::string message = out["message"].get<std::string>();
        const std::string mark = "{seconds}";
        if (const std::size_t at = message.find(mark); at != std::string::npos) {
            // Asked after enter, since the number just typed may itself have started the wait.
            // With 30 seconds left "{seconds}" becomes "30"; a message without the mark stays as
            // it is.
            message.replace(at, mark.size(), std::to_string(gate_->wait_seconds()));
        }
        out["message"] = message;
    }
    return dump(out);
}

// The first call only remembers the frame, because there is nothing yet to measure from. After
// that the difference is passed on: 100 and then 160 gives tick(60). The wait is thus counted in
// the game's frames, brought up to date whenever the page makes a call.
void PageFamily::frames_now(long long frame) {
    if (last_frame_) tries_.tick(frame - *last_frame_);
    last_frame_ = frame;
}

// This, choose_again and close_gate refuse nothing, so their message is empty and the page learns
// the gate's new step from the state.
std::string PageFamily::forgot_pin() {
    gate_->forgot();
    return result(std::nullopt);
}

std::string PageFamily::choose_again() {
    gate_->choose_again();
    return result(std::nullopt);
}

std::string PageFamily::close_gate() {
    gate_->back();
    return result(std::nullopt);
}

// The checks run from the gate to the text to the photo, and the first that fails gives the
// message. The photo is looked at before the store is asked, so that a fact is not stored without
// the photo the page sent along. The store's own answer, a message key or nothing, is passed on.
std::string PageFamily::add(std::string_view text) {
    if (!open_gate()) return result(std::string("caregiver_ask_pin"));
    const std::optional<FamilyFact> fact = fact_from_page(text);
    if (!fact) return result(std::string("family_broken_text"));
    if (photo_refused(text)) return result(std::string("family_photo_damaged"));
    return result(store_->add_fact(*fact));
}

std::string PageFamily::replace(int index, std::string_view text) {
    if (!open_gate()) return result(std::string("caregiver_ask_pin"));
    const std::optional<FamilyFact> fact = fact_from_page(text);
    // A call without an index arrives as -1. It has to be stopped here, as the cast below would
    // turn it into a huge position.
    if (!fact || index < 0) return result(std::string("family_broken_text"));
    if (photo_refused(text)) return result(std::string("family_photo_damaged"));
    return result(store_->replace_fact(static_cast<std::size_t>(index), *fact));
}

std::string PageFamily::remove(int index) {
    if (!open_gate()) return result(std::string("caregiver_ask_pin"));
    // Stopped before the cast for the same reason as in replace. An index past the end is left to
    // the store, which knows how many facts there are.
    if (index < 0) return result(std::string("family_save_failed"));
    return result(store_->remove_fact(static_cast<std::size_t>(index)));
}

std::string PageFamily::set_family_first(bool family_first) {
    if (!open_gate()) return result(std::string("caregiver_ask_pin"));
    return result(store_->set_family_first(family_first));
}

std::string PageFamily::erase_facts() {
    if (!open_gate()) return result(std::string("caregiver_ask_pin"));
    return result(store_->erase_facts());
}

// With the gate closed this gives empty text and no message, unlike its neighbours, because the
// answer is the file itself and not a result object.
std::string PageFamily::export_text() const { return open_gate() ? store_->export_text() : ""; }

// The message is empty when the file was taken. read_import shows beforehand what the file holds.
std::string PageFamily::import_text(std::string_view text) {
    if (!open_gate()) return result(std::string("caregiver_ask_pin"));
    return result(store_->import_text(text));
}

// Reads the text without touching the store, so it needs no open gate and can be called before the
// caregiver decides.
std::string PageFamily::read_import(std::string_view text) const {
    const FamilyRead read = family_from_json(text);
    json out{{"factIndex", read.fact_index}, {"problems", problems_json(read.problems)}};
    switch (read.status) {
        case FamilyReadStatus::OK:
            out["status"] = "ok";
            out["message"] = "";
            break;
        case FamilyReadStatus::NEWER:
            out["status"] = "newer";
            out["message"] = text_of("family_import_newer");
            break;
        case FamilyReadStatus::INVALID:
            out["status"] = "invalid";
            out["message"] = text_of("family_import_invalid");
            break;
        case FamilyReadStatus::NOT_FAMILY:
            out["status"] = "not_family";
            out["message"] = text_of("family_import_not_family");
            break;
    }
    // Listed whatever the status is, so an invalid file can still be shown with the facts that
    // were read from it.
    out["facts"] = facts_json(read.record.facts);
    // The recordings inside that cannot be taken: the page leaves them out.
    json left_out = json::array();
    for (const FamilyRead::RefusedVoice& voice : read.voices_refused) {
        left_out.push_back(
            json{{"fact", voice.fact_index}, {"part", voice.question_part ? "question" : "fact"}});
    }
    out["voicesLeftOut"] = std::move(left_out);
    return dump(out);
}

// Collects the problems together, where add stops at the first, so the page can mark several
// fields at once. A negative `replacing` means a new fact. With `imported` the stored facts are
// left out of it: neither the room for one more nor a repeated question is looked at.
std::string PageFamily::check(std::string_view text, int replacing, bool imported) const {
    const std::optional<FamilyFact> fact = fact_from_page(text);
    if (!fact) {
        // Text that gives no fact has no fields to check, so this single problem is the whole
        // answer.
        return dump(problems_json({{FactField::FACT, 0, "family_broken_text"}}));
    }
    std::vector<FactProblem> problems;
    if (replacing < 0 && !imported) {
        // Asked for a new fact only, since replacing one does not make the list longer.
        if (const auto full = check_room(store_->record().facts)) problems.push_back(*full);
    }
    for (const FactProblem& p : check_fact_text(*fact)) problems.push_back(p);
    if (photo_refused(text)) problems.push_back({FactField::PHOTO, 0, "family_photo_damaged"});
    // An imported file replaces the stored facts: its own repeats are read's.
    if (!imported) {
        std::optional<std::size_t> skipped;
        // The fact being edited is skipped in the comparison. Saving fact 2 with its question
        // unchanged would otherwise be reported as a repeat of itself.
        if (replacing >= 0) skipped = static_cast<std::size_t>(replacing);
        if (const auto same = check_question_unique(*fact, store_->record().facts, skipped)) {
            problems.push_back(*same);
        }
    }
    return dump(problems_json(problems));
}

std::string PageFamily::templates() {
    json out = json::array();
    for (const FactTemplate& t : FACT_TEMPLATES) {
        out.push_back({{"kind", std::string(fact_kind_key(t.kind))},
                       {"name", t.name},
                       {"subject", t.subject}});
    }
    return dump(out);
}

// Gives a draft and stores nothing; the page sends it back through add once the caregiver is
// content with it.
std::string PageFamily::fill(std::string_view kind_key, std::string_view subject,
                             std::string_view answer) {
    const FactKind kind = fact_kind_from_key(kind_key).value_or(FactKind::FREE);
    FamilyFact fact = fill_template(kind, std::string(subject), std::string(answer));
    // Based on the answer in the filled fact rather than on the argument, and on the facts already
    // stored. The engine is this object's own, so asking twice may bring different suggestions.
    fact.wrong = suggest_wrong_answers(kind, fact.answer, store_->record().facts, engine_);
    return dump(fact_json(fact));
}

std::string page_family_fit_windows(int option_columns) {
    // A fact with a photo is measured where the photo leaves room.
    const auto windows_json = [&](bool photo) {
        // To the windows from fact_fit_windows one more is added, the game's own canvas, measured
        // with the line size of the medium font that is loaded now.
        std::vector<FactFitBoxes> windows = fact_fit_windows(option_columns, photo);
        const int medium_line = load_ui_font(FONT_SIZE_MEDIUM).line_size();
        windows.push_back(
            fact_fit_boxes(SCREEN_WIDTH, SCREEN_HEIGHT, option_columns, medium_line, photo));
        json out = json::array();
        for (const FactFitBoxes& boxes : windows) {
            json item = boxes_json(boxes);
            // The line sizes the game's wrapping counts in, of the fonts it opens.
            item["mediumLine"] = load_ui_font(boxes.medium_font_size).line_size();
            item["sentenceLine"] = load_ui_font(boxes.sentence_font_size).line_size();
            out.push_back(std::move(item));
        }
        return out;
    };
    return dump(json{{"windows", windows_json(false)},
                     {"photoWindows", windows_json(true)},
                     {"optionInset", OPTION_TEXT_INSET},
                     {"wrapGap", 8}});
}

// Draws a draft as the game would show it, from a level made of this one fact, and gives boxes and
// texts for the page to draw. The text is empty when the draft cannot be read or its text still
// has problems, so nothing half finished is laid out.
std::string page_family_screens(ChoiceGame& game, std::string_view text) {
    const std::optional<FamilyFact> fact = fact_from_page(text);
    if (!fact || !check_fact_text(*fact).empty()) return {};
    const FamilyFact whole = trimmed(*fact);
    // The level as the family game's first one is made, drawn with a
    // generator of its own so the game's run is left alone.
    std::mt19937_64 engine(0);
    LevelManager levels({to_fact_entry(whole)}, FILLERS, engine);
    levels.start_level(0);
    const Trial* asked = nullptr;
    // The level also has trials made from FILLERS, so the first one that asks for the fact itself
    // is looked for.
    for (const Trial& trial : levels.trials) {
        if (trial.is_target) {
            asked = &trial;
            break;
        }
    }
    // Both screens are needed below: front() on an empty list is undefined, and `asked` is
    // dereferenced.
    if (levels.study_screens.empty() || asked == nullptr) return {};

    // Taken from the running game's renderer, so the boxes follow the font it draws with at this
    // moment.
    const int medium_line = game.renderer().medium_line;
    const PlayLayout play =
        play_layout(SCREEN_WIDTH, SCREEN_HEIGHT, static_cast<int>(asked->options.size()),
                    game.game_params().OPTION_COLUMNS, FONT_SIZE_MEDIUM, medium_line);
    const StudyScreen& screen = levels.study_screens.front();
    // Takes its left edge and width from the play board, so the two previews line up.
    const StudyLayout study =
        study_layout(SCREEN_HEIGHT, play.board.x, play.board.w, FONT_SIZE_MEDIUM, FONT_SIZE_SMALL,
                     !screen.title.empty(), 0, static_cast<int>(screen.lines.size()));
    const LanguageManager lang;

    // As the engine's study screen records them (play_screen.cpp).
    json study_blocks = json::array();
    if (!screen.title.empty()) {
        study_blocks.push_back(
            block_json(study.title_row, screen.title, FONT_SIZE_MEDIUM, 800, 16, 10, 1.25));
    }
    int y = study.lines_top;
    for (const std::string& line : screen.lines) {
        const Rect row{study.line_x, y, study.line_w, study.line_step};
        if (!line.empty()) {
            study_blocks.push_back(block_json(row, line, study.line_size, 800, 16, 10, 1.25));
        }
        // An empty line writes no block but still takes its row. With the top at 100, a step of 40
        // and the second of three lines empty, the blocks stand at 100 and 180.
        y += study.line_step;
    }
    // The hint stands below the board rather than in it, so its place follows from the board's
    // bottom edge, whatever the number of lines.
    const int hint_h = static_cast<int>(FONT_SIZE_SMALL * L::HINT_FONT_FACTOR);
    const Rect hint{study.board.x, study.board.bottom() + L::STUDY_HINT_TOP_GAP, study.board.w,
                    hint_h};
    study_blocks.push_back(
        block_json(hint, lang.get_text("study_continue"), FONT_SIZE_SMALL, 700, 16, 10, 1.25));

    // And the question with its options.
    json trial_blocks = json::array();
    trial_blocks.push_back(
        block_json(play.prompt, asked->prompt, FONT_SIZE_MEDIUM, 800, 16, 10, 1.25));
    json options = json::array();
    // Bounded by both lists, so neither is read past its end should the layout and the trial
    // differ in number.
    for (std::size_t i = 0; i < play.options.size() && i < asked->options.size(); ++i) {
        trial_blocks.push_back(block_json(play.options[i], asked->options[i], FONT_SIZE_MEDIUM, 800,
                                          L::OPTION_LABEL_PADDING_X, L::OPTION_LABEL_PADDING_Y,
                                          L::OPTION_LABEL_LINE_HEIGHT));
        options.push_back(rect_json(play.options[i]));
    }
    // The boxes are in canvas pixels, and "screen" gives the canvas they are measured on.
    return dump(json{{"study", std::move(study_blocks)},
                     {"trial", std::move(trial_blocks)},
                     {"board", rect_json(play.board)},
                     {"studyBoard", rect_json(study.board)},
                     {"options", std::move(options)},
                     {"screen", json{{"w", SCREEN_WIDTH}, {"h", SCREEN_HEIGHT}}}});
}

// With no facts the game is not asked at all and stays as it was. Otherwise the answer is the
// game's own.
bool start_page_family_game(ChoiceGame& game, const PageFamily& family) {
    const std::vector<FamilyFact>& facts = family.store().record().facts;
    if (facts.empty()) return false;
    return game.start_family_game(to_fact_table(facts));
}

std::string PageFamily::missing_glyphs(std::string_view text) {
    // Made at the first question and kept for later ones. The boxes of one window are enough
    // because characters are looked up here, not how a text fits.
    if (!glyphs_) glyphs_.emplace(std::vector<FactFitBoxes>{fact_fit_windows(1).front()});
    json out = json::array();
    for (char32_t cp : glyphs_->missing_glyphs(std::string(text)))
        out.push_back(static_cast<int>(cp));
    // The characters go out as code points, so a missing "한" appears as 54620.
    return dump(out);
}

// The area's training screen as the page shows it: each fact's state as the
// native screen words it, the lengths offered, the store's notice, and what
// the last choice was refused for.
static std::string page_training_choices(ChoiceGame& game, const PageFamily& family,
                                         const std::optional<std::string>& refused) {
    const std::vector<FactEntry> facts = to_fact_table(family.store().record().facts);
    const TrainingStore& training = game.family_training();
    const TrainingRecord& record = training.record();
    // Positions in `facts`, which keeps the order of the store. The rows below keep it too, so the
    // page can send a row's number back as the index for toggleTraining.
    const std::vector<std::size_t> now = facts_in_training(facts, record);
    json rows = json::array();
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const bool in_training = std::find(now.begin(), now.end(), i) != now.end();
        const bool learned = is_learned(record, facts[i]);
        // A fact may be both learned and in training. Both flags go out as they are, but the
        // wording prefers training, so such a fact is called "in training".
        rows.push_back(json{{"question", facts[i].question},
                            {"inTraining", in_training},
                            {"learned", learned},
                            {"state", text_of(in_training ? "caregiver_in_training"
                                              : learned   ? "caregiver_learned"
                                                          : "caregiver_waiting")}});
    }
    json lengths = json::array();
    for (int minutes : SESSION_MINUTES_CHOICES) {
        std::string label = text_of("caregiver_session_length");
        if (const std::size_t at = label.find("{minutes}"); at != std::string::npos) {
            // 9 is the length of "{minutes}"; a changed mark needs a changed number. A label
            // without the mark is sent unaltered.
            label.replace(at, 9, std::to_string(minutes));
        }
        lengths.push_back(json{{"minutes", minutes}, {"text", label}});
    }
    const std::optional<std::string>& notice = training.notice_key();
    // "notice" is what the training store itself has to say and "message" is why the last choice
    // was refused, so the two can be shown apart. Either is empty when there is nothing to tell.
    return dump(json{{"title", text_of("caregiver_training_title")},
                     {"facts", std::move(rows)},
                     {"minutes", valid_session_minutes(record.session_minutes)},
                     {"lengths", std::move(lengths)},
                     {"notice", notice ? text_of(*notice) : std::string()},
                     {"message", refused ? text_of(*refused) : std::string()}});
}

// One call as an operation reads it: only the fields its row declares.
class PageFamilyCall {
  public:
    // Keeps references to the parsed request and to the table's row, so it must not outlive the
    // run it is made for.
    PageFamilyCall(const json& call, const PageFamilyOperation& operation, ChoiceGame* game,
                   PageFamily& family)
        : game(game), family(family), call_(call), operation_(operation) {}

    // A field the row does not declare reads as absent even if the page sent it, so a new field
    // has to be added to the row's list as well. A declared field of the wrong type makes value()
    // throw, and hwirodam_family then answers with empty text.
    std::string str(const char* key) const {
        return declared(key) ? call_.value(key, std::string()) : std::string();
    }
    // The fact as the page sent it, as JSON text.
    std::string fact() const {
        // A missing fact gives empty text, which fact_from_page cannot parse, so the operation
        // ends as it does for a broken fact.
        const auto found = declared("fact") ? call_.find("fact") : call_.end();
        return found == call_.end() ? std::string() : dump(*found);
    }
    // The -1 for a missing index carries meaning: check takes it for a new fact, while replace and
    // remove refuse it.
    int index() const { return declared("index") ? call_.value("index", -1) : -1; }
    bool flag(const char* key) const { return declared(key) && call_.value(key, false); }
    int number(const char* key, int otherwise) const {
        return declared(key) ? call_.value(key, otherwise) : otherwise;
    }

    // Null while no game is registered. Rows marked as needing one are not run then, so just those
    // may follow the pointer without asking.
    ChoiceGame* game;
    PageFamily& family;

  private:
    // A plain search through the row's list, which holds three names at most.
    bool declared(std::string_view key) const {
        return std::find(operation_.fields.begin(), operation_.fields.end(), key) !=
               operation_.fields.end();
    }
    const json& call_;
    const PageFamilyOperation& operation_;
};

// A row holds the operation's name, the fields it may read, whether it needs a running game, a
// description and the function to run. The row is found by its name, so the order is free but a
// name must not occur twice: the first would hide the second.
const std::vector<PageFamilyOperation> PAGE_FAMILY_OPERATIONS{
    {"open",
     {"stored", "photos"},
     false,
     "the page's stored text and photos as the store's files; the state",
     [](const PageFamilyCall& c) {
         // A call without photos is read as an empty set of them.
         return c.family.open(c.str("stored"), c.str("photos").empty() ? "{}" : c.str("photos"));
     }},
    {"photos",
     {"known"},
     false,
     "the photos the file names that the page lacks, and every name it names",
     [](const PageFamilyCall& c) { return c.family.photos(c.str("known")); }},
    {"state",
     {},
     false,
     "the facts, the gate's step and the file's notices",
     [](const PageFamilyCall& c) { return c.family.state(); }},
    {"file",
     {},
     false,
     "the file's text, for the page to keep",
     [](const PageFamilyCall& c) { return c.family.file_text(); }},
    {"enter",
     {"digits"},
     false,
     "the number typed",
     [](const PageFamilyCall& c) { return c.family.enter_pin(c.str("digits")); }},
    {"forgot",
     {},
     false,
     "the number forgotten",
     [](const PageFamilyCall& c) { return c.family.forgot_pin(); }},
    {"chooseAgain",
     {},
     false,
     "the number forgotten: a new one to choose, the facts kept",
     [](const PageFamilyCall& c) { return c.family.choose_again(); }},
    {"close",
     {},
     false,
     "the area left: the number asked again next time",
     [](const PageFamilyCall& c) { return c.family.close_gate(); }},
    {"add",
     {"fact"},
     false,
     "a fact stored",
     [](const PageFamilyCall& c) { return c.family.add(c.fact()); }},
    {"replace",
     {"index", "fact"},
     false,
     "the fact at `index` replaced",
     [](const PageFamilyCall& c) { return c.family.replace(c.index(), c.fact()); }},
    {"remove",
     {"index"},
     false,
     "the fact at `index` deleted",
     [](const PageFamilyCall& c) { return c.family.remove(c.index()); }},
    {"erase",
     {},
     false,
     "every fact erased",
     [](const PageFamilyCall& c) { return c.family.erase_facts(); }},
    {"familyFirst",
     {"value"},
     false,
     "the game a press on the start screen begins: the family's (true) or the built-in one",
     [](const PageFamilyCall& c) { return c.family.set_family_first(c.flag("value")); }},
    {"exportName",
     {"year", "month", "day"},
     false,
     "the name an export is offered under, for the page's day",
     [](const PageFamilyCall& c) {
         // The name is wrapped as JSON, so the page receives a quoted string and can parse it like
         // the other answers. Parts of the date the page leaves out fall back to the first of
         // January 1970.
         return dump(json(
             family_export_name(c.number("year", 1970), c.number("month", 1), c.number("day", 1))));
     }},
    {"export",
     {},
     false,
     "the facts as a file for another device, without the number",
     [](const PageFamilyCall& c) { return c.family.export_text(); }},
    {"import",
     {"text"},
     false,
     "a file from another device in place of the facts",
     [](const PageFamilyCall& c) { return c.family.import_text(c.str("text")); }},
    {"read",
     {"text"},
     false,
     "what such a file holds, before it is taken",
     [](const PageFamilyCall& c) { return c.family.read_import(c.str("text")); }},
    {"check",
     {"fact", "index", "imported"},
     false,
     "a draft's problems, as entry finds them (`imported`: a file's fact)",
     [](const PageFamilyCall& c) {
         // Without an index the draft counts as new, so the room for one more fact is checked as
         // well.
         return c.family.check(c.fact(), c.index(), c.flag("imported"));
     }},
    {"templates",
     {},
     false,
     "the templates and their suggested wrong answers",
     [](const PageFamilyCall&) { return PageFamily::templates(); }},
    {"fill",
     {"kind", "subject", "answer"},
     false,
     "a template filled in",
     [](const PageFamilyCall& c) {
         return c.family.fill(c.str("kind"), c.str("subject"), c.str("answer"));
     }},
    {"missing",
     {"text"},
     false,
     "the characters the font cannot draw",
     [](const PageFamilyCall& c) { return c.family.missing_glyphs(c.str("text")); }},
    {"text",
     {"key"},
     false,
     "a text of the catalogue",
     [](const PageFamilyCall& c) { return dump(json(text_of(c.str("key")))); }},
    {"fit",
     {},
     true,
     "the windows a fact's texts must fit",
     [](const PageFamilyCall& c) {
         return page_family_fit_windows(c.game->game_params().OPTION_COLUMNS);
     }},
    {"screens",
     {"fact"},
     true,
     "the preview's study and trial screens for a draft",
     [](const PageFamilyCall& c) { return page_family_screens(*c.game, c.fact()); }},
    {"start",
     {},
     true,
     "the family game, from the menu",
     [](const PageFamilyCall& c) {
         // The bare words are valid JSON, so the page can parse them into a boolean.
         return std::string(start_page_family_game(*c.game, c.family) ? "true" : "false");
     }},
    {"playing",
     {},
     true,
     "whether the family game is being played, for the caregiver's recordings",
     [](const PageFamilyCall& c) {
         return std::string(c.game->family_schedule() != nullptr ? "true" : "false");
     }},
    {"training",
     {},
     true,
     "the facts' training as text, for the page to keep beside the facts",
     [](const PageFamilyCall& c) { return dump(json(c.game->training_text())); }},
    {"setTraining",
     {"text"},
     true,
     "the training the page kept, back in the game; what is wrong with it",
     [](const PageFamilyCall& c) {
         const std::optional<std::string> notice = c.game->set_training_text(c.str("text"));
         // "damaged" singles out one notice by its key, so the page can act on it without
         // comparing worded text that may change with the catalogue.
         return dump(
             json{{"notice", notice ? text_of(*notice) : std::string()},
                  {"damaged", notice == std::optional<std::string>("training_file_damaged")}});
     }},
    {"trainingChoices",
     {},
     true,
     "the facts in training, learned or waiting, and a session's length, in the game's own words",
     [](const PageFamilyCall& c) {
         return page_training_choices(*c.game, c.family, std::nullopt);
     }},
    {"toggleTraining",
     {"index"},
     true,
     "the fact at `index` into training or out of it, as the caregiver's area does it",
     [](const PageFamilyCall& c) {
         // Built from the same store in the same order as the rows of trainingChoices, so an index
         // from there names the same fact here.
         const std::vector<FactEntry> facts = to_fact_table(c.family.store().record().facts);
         // Without an index nothing is toggled, and the answer is the current choices with no
         // message.
         if (c.index() < 0) return page_training_choices(*c.game, c.family, std::nullopt);
         // The toggle runs while the arguments are worked out, before the answer is built, so the
         // rows already show the fact's new state. A refusal comes back as the message.
         return page_training_choices(*c.game, c.family,
                                      toggle_in_training(c.game->family_training(), facts,
                                                         static_cast<std::size_t>(c.index())));
     }},
    {"sessionLength",
     {"minutes"},
     true,
     "a session's length in minutes, one of those offered",
     [](const PageFamilyCall& c) {
         // Missing minutes arrive as 0 and are left to store_session_minutes to judge; its
         // refusal, if any, becomes the message. As in toggleTraining, the change is made before
         // the answer is built.
         return page_training_choices(
             *c.game, c.family,
             store_session_minutes(c.game->family_training(), c.number("minutes", 0)));
     }},
    {"sheet",
     {},
     true,
     "the family's facts as the data sheet, in the game's own words",
     [](const PageFamilyCall& c) {
         // A separate store without a file, filled from the game's training text, so that making
         // the sheet leaves the game's own store untouched.
         TrainingStore training{std::filesystem::path()};
         training.load_text(c.game->training_text());
         const LanguageManager lang;
         json out = json::array();
         for (const SheetFact& s :
              training_sheet(training.record(), to_fact_table(c.family.store().record().facts),
                             lang, REPORT_SHEET_SESSIONS)) {
             out.push_back(json{{"question", s.question},
                                {"state", s.state},
                                {"sessions", s.sessions},
                                {"learned", s.learned}});
         }
         return dump(out);
     }},
};

// The entry for a call from the page. Empty text is the answer to a request that is no JSON
// object, an unknown operation, or one that needs a game while there is none.
std::string page_family_call(ChoiceGame* game, PageFamily& family, std::string_view request) {
    const json call = parse(request);
    if (call.is_discarded() || !call.is_object()) return {};
    const std::string op = call.value("op", "");
    // The frames since the last call count down a wait after wrong numbers.
    if (game != nullptr) family.frames_now(game->run_state().frame_count);
    for (const PageFamilyOperation& operation : PAGE_FAMILY_OPERATIONS) {
        if (op != operation.op) continue;
        // Has to come before run, because the functions of these rows dereference the game without
        // a test of their own.
        if (operation.needs_game && game == nullptr) return {};
        return operation.run(PageFamilyCall(call, operation, game, family));
    }
    return {};
}

}  // namespace hwirodam
