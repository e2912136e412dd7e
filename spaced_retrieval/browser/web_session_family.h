// The family's facts as the page reaches them: the game's own store, gate,
// templates and checks, spoken to in JSON. The page keeps the store's file
// in its own storage and hands the text back when it opens; the game keeps
// no copy anywhere else. What only the page can measure (how long a text is
// as the page draws it) is measured by the page in the boxes given here.
#pragma once

#include "choice_engine.h"
#include "family/caregiver_gate.h"
#include "family/fact_fit.h"
#include "family/family_store.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

class PageFamily {
  public:
    // `file` is where the store keeps its text (in the browser, in the
    // game's memory file system); `seed` comes from the page's random source.
    PageFamily(std::filesystem::path file, std::seed_seq& seed);

    // Replaces the file with the page's stored text ("" for none) and the
    // photos the page kept (a JSON object of file name to base64 PNG) and
    // reads them as the store reads its file. Returns state().
    std::string open(std::string_view stored, std::string_view photos = "{}");
    // The photos the file names now that the page does not hold yet
    // (`known`: a JSON list of names), as {name: base64}; and every name the
    // file names, so the page can let the others go: {"photos", "names"}.
    std::string photos(std::string_view known) const;
    // {"facts": [...], "step": "choose|confirm|ask|forgot|open", "prompt",
    //  "notice", "writable", "familyFirst", "damaged": the text set aside or null}
    std::string state() const;
    // The file's text as it is now ("" when there is none), for the page to keep.
    std::string file_text() const;

    // The gate. Each returns {"message": "" or the Korean text, "state": ...}.
    std::string enter_pin(std::string_view digits);
    std::string forgot_pin();
    std::string choose_again();
    std::string close_gate();
    // The game's frame count now: a wait after wrong numbers runs out with
    // the frames the game has stepped since the last call.
    void frames_now(long long frame);

    // The facts, behind the open gate. Each returns {"message": "", "state"}.
    // `fact` is a fact object as the file holds it.
    std::string add(std::string_view fact);
    std::string replace(int index, std::string_view fact);
    std::string remove(int index);
    std::string erase_facts();
    // "처음 화면에서 시작할 게임": the family's game or the built-in one.
    std::string set_family_first(bool family_first);
    std::string export_text() const;
    // Refused with the file's problem as a message (not family, newer,
    // a fact to mend, which one and why).
    std::string import_text(std::string_view text);
    // What an import would bring, without storing it:
    // {"status": "ok|not_family|newer|invalid", "message", "facts",
    //  "factIndex", "problems"}.
    std::string read_import(std::string_view text) const;

    // The checks that need no screen, the room for one more fact and a
    // question no other stored fact asks (`replacing` >= 0 for a fact that
    // takes another's place; `imported`: one of a file's facts, which
    // replace the stored ones, so neither is checked):
    // [{"field": "fact|question|answer|wrong|list", "index", "message"}].
    std::string check(std::string_view fact, int replacing, bool imported = false) const;

    // The template table: [{"kind", "name", "subject"}].
    static std::string templates();
    // A template's fact around a subject and an answer, with three wrong
    // answers suggested the way the game suggests them.
    std::string fill(std::string_view kind, std::string_view subject, std::string_view answer);

    // The characters of `text` the game's own font has no glyph for, as
    // code points: the page then draws them with a fuller font.
    std::string missing_glyphs(std::string_view text);
    // The game's font file changed: glyphs are looked up in it anew.
    void fonts_changed() { glyphs_.reset(); }

    const FamilyStore& store() const { return *store_; }

  private:
    std::string result(const std::optional<std::string>& key) const;
    bool open_gate() const;

    std::filesystem::path file_;
    std::mt19937_64 engine_;
    std::unique_ptr<FamilyStore> store_;
    std::unique_ptr<CaregiverGate> gate_;
    PinTries tries_;
    std::optional<long long> last_frame_;
    std::string damaged_;
    std::optional<FactFit> glyphs_;
};

// The boxes the page measures a fact's texts in: the native game's windows
// (so that a fact set up here fits on a computer too) and the browser's own.
std::string page_family_fit_windows(int option_columns);

// The texts of the family game's study screen and of the question about
// `fact`, as the game's page payload carries them on this window:
// {"study": [blocks], "trial": [blocks], "board": {x,y,w,h},
//  "studyBoard": {x,y,w,h}, "options": [{x,y,w,h}]}. "" for text that is no fact.
std::string page_family_screens(ChoiceGame& game, std::string_view fact);

// Starts the family game from the page's menu with the store's facts;
// false when there are none or the game is not on its menu.
bool start_page_family_game(ChoiceGame& game, const PageFamily& family);

class PageFamilyCall;
// An operation the page may call: its name, the fields of the call it reads
// (no other field is read), whether it needs the running game, what it
// gives, and how.
struct PageFamilyOperation {
    const char* op;
    std::vector<const char*> fields;
    bool needs_game;
    const char* what;
    std::string (*run)(const PageFamilyCall& call);
};
// Every operation of the family bridge, once; HACKING lists them.
extern const std::vector<PageFamilyOperation> PAGE_FAMILY_OPERATIONS;

// One call of the page: {"op": name, ...its fields} to the JSON the
// operation returns ("" for a call that is none). `game` may be null
// before the game runs; the operations that need it then answer "".
std::string page_family_call(ChoiceGame* game, PageFamily& family, std::string_view request);

}  // namespace hwirodam
