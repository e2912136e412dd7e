// The caregiver's area behind "보호자 설정": the number asked at its door,
// the family's facts listed, entered from a template or freely, checked,
// previewed, stored, moved to another device and erased. Its screens are
// drawn in the renderer's style; the engine opens and closes it through its
// state table and hands it the input while it is open. The preview is drawn
// by the engine itself, with the play screen's own drawing.
#pragma once

#include "../shared/sdl_handles.h"
#include "../shared/types.h"
#include "family/caregiver_gate.h"
#include "family/family_store.h"
#include "family/text_field.h"
#include "family/training_store.h"
#include "speech/caregiver_voice.h"
#include "system/file_chooser.h"
#include "ui.h"

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace hwirodam {

// What a press on one of the area's buttons does.
enum class AreaAction {
    NONE,
    // The number's keypad.
    DIGIT,
    PIN_DELETE,
    PIN_OK,
    FORGOT,
    CHOOSE_AGAIN,
    // The first screen's rows.
    ADD_FACT,
    SHOW_FACTS,
    TRANSFER,
    ERASE_ALL,
    START_GAME,
    RECORDS,
    TRAINING,
    METHOD_SETTINGS,
    CLOSE,
    // The facts, the templates and the form.
    EDIT_FACT,
    DELETE_FACT,
    CHOOSE_TEMPLATE,
    FREE_ENTRY,
    PREVIEW,
    SAVE,
    DISCARD,
    KEEP_WRITING,
    CONFIRM_DELETE,
    CONFIRM_ERASE,
    EXPORT,
    IMPORT,
    CONFIRM_IMPORT,
    // The file: the system's chooser, or the game's own list of files.
    CHOOSE_IMPORT_FILE,
    CHOOSE_EXPORT_FILE,
    PICK_LISTED,
    // The fact's photo: chosen with the system's chooser (or from the
    // game's own list), or taken off.
    CHOOSE_PHOTO,
    REMOVE_PHOTO,
    // Which game a press on the start screen begins.
    FAMILY_FIRST,
    BUILT_IN_FIRST,
    CONFIRM_EXPORT,
    // Which facts are in training, and how long a session lasts.
    TOGGLE_TRAINING,
    SESSION_LENGTH,
    // The caregiver's recordings of the draft (index 0: its sentence, 1: its question).
    VOICES,
    VOICE_RECORD,
    VOICE_STOP,
    VOICE_LISTEN,
    VOICE_REMOVE,
    BACK,
};

// The area's first screen, row by row: the catalogue key of its label and
// what it does. Another screen of the caregiver's is one more row here.
struct AreaRow {
    const char* label_key;
    AreaAction action;
};
extern const std::vector<AreaRow> CAREGIVER_MAIN_ROWS;

// The system's file chooser, or a stand-in (tests).
using FileChooser =
    std::function<ChosenFile(ChooserKind, const std::string&, const std::filesystem::path&)>;

// One thing drawn on an area screen: a button, a text field or a line.
struct AreaWidget {
    enum class Kind { BUTTON, FIELD, LINE };
    Kind kind = Kind::BUTTON;
    Rect rect;
    std::string text;
    AreaAction action = AreaAction::NONE;
    // The digit, the fact, the template or the field it stands for.
    int index = 0;
    // A line drawn in the small font, a button marked as the one to mend.
    bool small = false;
    bool problem = false;
    // A line on a white panel of its own (a stored fact in the list).
    bool panel = false;
    // The draft's photo, drawn within the rect.
    bool photo = false;
    bool focusable() const { return kind != Kind::LINE; }
};

class CaregiverArea {
  public:
    enum class Screen {
        NUMBER,  // choose, confirm or ask the number
        FORGOT,  // the number forgotten: choose a new one, the facts kept?
        MAIN,
        FACTS,
        TEMPLATES,
        FORM,
        LEAVE_FORM,  // leave a form that holds what was not stored?
        DELETE_FACT,
        ERASE,
        TRANSFER,
        IMPORT_ASK,
        START_GAME,  // the game a press on the start screen begins
        FILES,       // the .json files found, for a system without a chooser
        EXPORT_ASK,
        PREVIEW_STUDY,
        PREVIEW_QUESTION,
        TRAINING,  // the facts in training and the session's length
        VOICES,    // the draft's recordings: record, stop, listen, again
    };
    // What the engine does after an input: keep the area open, close it,
    // or open over it the records' view or the caregiver's settings.
    enum class Outcome { STAY, CLOSE, RECORDS, METHOD_SETTINGS };

    // `store`, `engine`, `tries` and `ui` must outlive the area; `fits` measures a
    // fact on the screens (the store checks with the same). `export_file`
    // is where "다른 기기로 옮기기" writes unless the caregiver types another.
    // `chooser` picks the file to move through; `home` is where the game's
    // own list looks when there is no chooser.
    CaregiverArea(FamilyStore& store, std::mt19937_64& engine, PinTries& tries, FactChecker fits,
                  const UIRenderer& ui, std::filesystem::path export_file, FileChooser chooser,
                  std::filesystem::path home);

    // A key, a typed text or the input method's composition. `guarded`: a
    // press this soon after a new screen is not taken as one.
    Outcome key_event(const SDL_Event& event, bool guarded);
    // A press that went down at `down` and came up at `pos`; `press` is
    // false when the guard held it back.
    Outcome pointer(Point pos, Point down, bool press);

    void draw(SDL_Surface* screen) const;

    // The family's training, which the area's training screen changes; it
    // must outlive the area. Without it that screen shows the defaults.
    void set_training(TrainingStore* training);
    // The caregiver's settings, opened from here, were saved or could not be.
    void settings_saved(bool saved);

    Screen screen() const { return screen_; }
    // Changes with everything the area's picture depends on.
    long long revision() const;
    // Each frame: a recording under way takes what the microphone heard and
    // stops by itself at its limit.
    void tick();
    // The draft shown by the preview, on its two screens.
    std::optional<FamilyFact> preview_fact() const;
    // The widgets of the current screen as drawn, the focused one's index.
    std::vector<AreaWidget> widgets() const;
    int focus() const { return focus_; }
    // The message shown now (already in Korean), and the form's problems.
    const std::string& message() const { return message_; }
    const std::vector<FactProblem>& problems() const { return problems_; }
    // The draft the form would store.
    FamilyFact draft_fact() const;
    // Whether the focused widget takes typed text, and where it is (the
    // input method puts its list of candidates beside it).
    bool typing() const;
    std::optional<Rect> typing_rect() const;

  private:
    struct Page {
        std::string title;
        std::vector<AreaWidget> widgets;
        std::string hint;
        // A panel beside the form for its messages; empty for none.
        Rect message_panel;
    };
    Page build() const;
    void build_number(Page& page, int top) const;
    void build_form(Page& page, int top) const;
    void build_voices(Page& page, int top) const;
    void start_recording(int part);
    void finish_recording();
    // The training screen (caregiver_training.cpp) and its two choices.
    void build_training(Page& page, int top, int bottom) const;
    void toggle_training(std::size_t fact);
    void next_session_length();
    // The training as it stands, with its facts' defaults made explicit.
    TrainingRecord training_record() const;
    // Rows of equal buttons stacked from `top`, `columns` a row.
    void stack_buttons(Page& page, int top, int bottom, const std::vector<AreaWidget>& buttons,
                       int columns) const;

    Outcome act(const AreaWidget& widget);
    Outcome back();
    void go(Screen next);
    void move_focus(int step);
    void arrow_focus(SDL_Keycode key);
    void set_message(const std::string& text, bool good);
    void set_message_key(const std::string& key, bool good);
    std::string text(const std::string& key) const;

    void open_form(FactKind kind, std::optional<std::size_t> edit);
    void field_changed(int field);
    bool check_draft();
    void save_draft();
    void export_facts(bool confirmed);
    void import_facts(bool confirmed);
    void choose_file_for(ChooserKind kind);
    void choose_photo();
    // The draft's photo fitted within `room`, kept for the next frames.
    SDL_Surface* thumbnail(const Rect& room) const;
    void take_photo(const std::filesystem::path& file);
    void add_digit(char digit);
    void submit_pin();

    FamilyStore& store_;
    std::mt19937_64& engine_;
    FactChecker fits_;
    const UIRenderer& ui_;
    CaregiverGate gate_;

    Screen screen_ = Screen::NUMBER;
    int focus_ = 0;
    long long revision_ = 0;
    std::string message_;
    bool message_good_ = false;
    std::string pin_;

    // The form: its kind, the fact it replaces, its fields (a template's:
    // subject, answer, three wrong answers; a free fact's: sentence,
    // question, answer, three wrong answers), which wrong answers the
    // caregiver typed, and whether anything was changed since it opened.
    FactKind kind_ = FactKind::FREE;
    std::optional<std::size_t> editing_;
    std::vector<TextField> fields_;
    std::vector<bool> wrong_typed_;
    bool draft_changed_ = false;
    bool checked_ = false;
    std::vector<FactProblem> problems_;
    std::size_t chosen_fact_ = 0;
    TextField path_field_;
    FileChooser chooser_;
    std::filesystem::path home_;
    std::vector<std::filesystem::path> listed_;
    // The draft's photo as it will be kept, and whether the listed files
    // are pictures for it rather than files to import.
    std::string photo_;
    bool listing_photos_ = false;
    mutable SurfacePtr thumbnail_;
    mutable std::string thumbnail_png_;
    TrainingStore* training_ = nullptr;
    // The draft's recordings, the one being made, and the loudspeaker.
    FactVoice draft_voices_[2];
    std::unique_ptr<VoiceRecorder> recorder_;
    int recording_part_ = -1;
    Uint32 recording_since_ = 0;
    VoicePlayer player_;
};

}  // namespace hwirodam
