// The caregiver's area on the real game through real SDL events (its
// opening is engine_screens_test's): the number chosen, confirmed, asked and
// forgotten; a fact typed from a template, refused while it is wrong,
// previewed, stored and then met in the family game offered on the menu; a
// ninth fact, a file of a newer format, moving and erasing. The facts file is
// read back with Python's json.
#include "engine_harness.h"
#include "family/fact_photo.h"
#include "records/records_view.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace hwirodam::test {
namespace {

namespace fs = std::filesystem;
using Screen = CaregiverArea::Screen;

// What the medicine template has to make of the answer "아침 아홉 시". The pair is checked against the
// draft, the stored JSON, the study screen and the trial's prompt, so a change to the template's
// wording must be made here too.
const std::string SENTENCE = "약은 아침 아홉 시에 드세요.";
const std::string QUESTION = "약은 몇 시에 드시기로 했나요?";
// The first widget's text while a number is being chosen. Choosing and asking share
// Screen::NUMBER, so the tests tell the two apart by this text alone.
const std::string CHOOSE_PROMPT =
    "보호자 번호로 쓸 숫자 네 자리를 정해 주세요. 정한 번호는 종이에 적어 잘 두세요.";

// SDL copies the event into its queue, so a local one may be passed. A failed ASSERT returns from
// this helper only; the test that called it goes on with the failure recorded.
void push(SDL_Event e) { ASSERT_GE(SDL_PushEvent(&e), 0) << SDL_GetError(); }

// Typed as an input method delivers Hangul: each syllable shown as a
// composition first, then committed as text.
void type(EngineHarness& h, const std::string& text) {
    // Walks the UTF-8 text one character at a time, so `text` has to be valid UTF-8. For "약 1" the
    // pieces are three bytes, then the space, then the digit.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence: "약" is EC 95 BD, and EC lies between E0
        // and F0, so three bytes are taken. Anything below C0 goes as a single byte.
        if (lead >= 0xF0) {
            n = 4;
        } else if (lead >= 0xE0) {
            n = 3;
        } else if (lead >= 0xC0) {
            n = 2;
        }
        const std::string piece = text.substr(i, n);
        // ASCII is not composed, so spaces, digits and the letters of a path are sent as committed
        // text only.
        if (n > 1) {
            SDL_Event edit{};
            edit.type = SDL_TEXTEDITING;
            // One byte more than the piece, to take its terminator along. A piece is at most four
            // bytes, well inside the fixed text array of the SDL event.
            std::memcpy(edit.edit.text, piece.c_str(), piece.size() + 1);
            edit.edit.length = 1;
            push(edit);
        }
        SDL_Event input{};
        input.type = SDL_TEXTINPUT;
        std::memcpy(input.text.text, piece.c_str(), piece.size() + 1);
        push(input);
        i += n;
    }
    // The whole text is queued before this one frame, so a caller reads the draft or the message
    // as it stands after the last character, not in between.
    h.frame();
}

// Sends the keys in order and runs one frame after the last of them. Unlike press() and
// enter_number() it does not settle, so a test that goes on to press something on the new screen
// calls h.settle() itself.
void keys(EngineHarness& h, std::initializer_list<SDL_Keycode> syms) {
    for (SDL_Keycode sym : syms) h.key(sym);
    h.frame();
}

// Throws where an ASSERT could not stop the test, since this returns a reference: GoogleTest
// reports the exception as the test's failure, and no null pointer is followed. The reference
// belongs to the open screen, so it is fetched anew after each step and not kept.
const CaregiverArea& area(const EngineHarness& h) {
    const CaregiverArea* a = h.game->caregiver_area();
    if (a == nullptr) throw std::runtime_error("the caregiver's area is not open");
    return *a;
}

// The widget that says `text` on the area's screen now.
Rect widget(const EngineHarness& h, const std::string& text) {
    // The first focusable widget with exactly this text wins, so a plain line of the same words is
    // passed over. Where rows share a label, as "고치기" does in the list of facts, it is the first
    // row's.
    for (const AreaWidget& w : area(h).widgets()) {
        if (w.focusable() && w.text == text) return w.rect;
    }
    // The failure is recorded but the test runs on with an empty Rect, so later failures in the
    // same test may only follow from this one.
    ADD_FAILURE() << "no widget \"" << text << "\"";
    return {};
}

// Takes the place and not the widget, so a Rect remembered from an earlier visit to a screen can
// be pressed again, as the test of deleting does with the second row.
void press(EngineHarness& h, const Rect& r, bool finger = false) {
    if (finger) {
        h.tap(r);
    } else {
        h.click(r);
    }
    h.frame();
    h.settle();
}

// The text is looked up at the moment of the press, on the screen then shown. A label that carries
// a count or a setting, such as "(8개)", must be given as it reads now.
void press(EngineHarness& h, const std::string& text) { press(h, widget(h, text)); }

// The digit keycodes follow one another, so '7' - '0' = 7 gives SDLK_7. Return confirms the entry,
// and the length is not checked here, which lets a test send a number that is too short.
void enter_number(EngineHarness& h, const std::string& digits) {
    for (char d : digits) h.key(SDLK_0 + (d - '0'));
    h.key(SDLK_RETURN);
    h.frame();
    h.settle();
}

// The field of the form that holds `index` (see CaregiverArea), cleared.
void clear_focused(EngineHarness& h) {
    // End first, so that each Backspace has text before the cursor. Forty presses are enough for
    // the answers typed in these tests; the path fields, which can be longer, get a few hundred
    // more from their tests.
    h.key(SDLK_END);
    for (int i = 0; i < 40; ++i) h.key(SDLK_BACKSPACE);
    h.frame();
}

// Goes from the menu to the number's screen, no further; each test then enters its own number. The
// frame before the key lets the game come up and read what the test put in the folder.
void open_by_key(EngineHarness& h) {
    h.frame();
    h.settle();
    h.key(SDLK_g);
    h.frame();
    h.settle();
    ASSERT_TRUE(h.game->top_screen<CaregiverScreen>());
}

// Copies the rectangle row by row, because a surface's pitch may be wider than its pixels. The
// result is packed, r.w * r.h * 4 bytes, so equal strings mean equal pictures. It takes four bytes
// a pixel for granted and does not clip: `r` must lie on the surface.
std::string pixels(SDL_Surface* s, const Rect& r) {
    std::string out;
    for (int y = r.y; y < r.bottom(); ++y) {
        const auto* row =
            static_cast<const char*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        out.append(row + static_cast<std::ptrdiff_t>(r.x) * 4, static_cast<std::size_t>(r.w) * 4);
    }
    return out;
}

Rect whole() { return Rect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}; }

// Goes through u8string so that a Hangul name is read as UTF-8 on every platform, and not in the
// system's own narrow encoding.
fs::path path_of_text(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Counts exact matches only. Both sides are masked to their low 24 bits, since SDL_MapRGB fills in
// an opaque alpha for a format that has one and the drawn pixel's top byte may differ.
int count_colour(SDL_Surface* s, const Rect& r, Color c) {
    const Uint32 want = SDL_MapRGB(s->format, c.r, c.g, c.b);
    int n = 0;
    for (int y = r.y; y < r.bottom(); ++y) {
        for (int x = r.x; x < r.right(); ++x) {
            Uint32 p = 0;
            const std::ptrdiff_t at =
                static_cast<std::ptrdiff_t>(y) * s->pitch + static_cast<std::ptrdiff_t>(x) * 4;
            std::memcpy(&p, static_cast<Uint8*>(s->pixels) + at, 4);
            n += (p & 0xFFFFFF) == (want & 0xFFFFFF) ? 1 : 0;
        }
    }
    return n;
}

// A medicine fact with its sentence and question from the template but wrong answers of the test's
// choosing, for files that come from another device.
FamilyFact medicine(const std::string& answer, std::vector<std::string> wrong) {
    FamilyFact f = fill_template(FactKind::MEDICINE_TIME, "약", answer);
    f.wrong = std::move(wrong);
    return f;
}

// A facts file with `count` facts, each asking its own question, and the number 1234.
std::string family_file_text(int count) {
    // Nine names and nine relations, so `count` may be 0 to 9. The order matters to the tests:
    // fact 0 is 민준, fact 1 is 서윤 and fact 2 is 하린.
    static const char* const NAMES[] = {"민준", "서윤", "하린", "도윤", "지안",
                                        "예서", "시아", "주원", "은우"};
    static const char* const WHOSE[] = {"손자",     "손녀",     "큰손자",   "큰손녀", "작은손자",
                                        "작은손녀", "막내손자", "막내손녀", "외손자"};
    FamilyRecord record;
    for (int i = 0; i < count; ++i) {
        FamilyFact f = fill_template(FactKind::PERSON_NAME, WHOSE[i], NAMES[i]);
        // The same three for every fact. None of them is in NAMES, as a wrong answer equal to the
        // right one would have the fact refused when the file is read.
        f.wrong = {"서준", "지호", "도현"};
        record.facts.push_back(f);
    }
    // A fixed seed gives the same salt on each call, so one count always yields the same text and
    // a test can compare the file byte for byte.
    std::mt19937_64 engine(7);
    record.pin = *make_pin("1234", engine);
    return family_to_json(record, true);
}

TEST(CaregiverArea, TheMenuWithoutFactsIsTodaysMenuBesideTheCaregiversButton) {
    for (bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "a run to go on" : "a fresh start");
        PlayerFolder folder;
        // next_level counts from zero, so 4 is the level the menu calls "5단계".
        if (resume) folder.resume_text = "{\"version\": 1, \"next_level\": 4}";
        EngineHarness h(folder);
        h.frame();
        SDL_Surface* frame = EngineSeam::frame(*h.game);
        // Today's menu, drawn by the renderer alone on a surface of its own.
        SurfacePtr today(SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32,
                                                        frame->format->format));
        const LanguageManager lang;
        UIRenderer ui(today.get(), lang);
        ui.clear();
        ui.draw_menu(resume ? std::optional(lang.get_text("menu_keys")) : std::nullopt);
        std::vector<std::string> labels;
        if (resume) {
            labels.push_back("5단계부터 이어서 하기 (C)");
        }
        labels.push_back(lang.get_text("settings_button"));
        ui.draw_menu_buttons(labels);
        // The order is checked as well as the words: going on comes before the settings, and the
        // caregiver's button is not in this list at all.
        EXPECT_EQ(h.game->menu_button_labels(), labels);

        // The picture is cut at the button's edges. The parts above, below and to the right must
        // match byte for byte, and the button's own rectangle must differ, so a button that was
        // never drawn fails too.
        const Rect button = *h.game->caregiver_button();
        // Every row above and below the button's band, and the band right of it.
        EXPECT_EQ(pixels(frame, Rect{0, 0, SCREEN_WIDTH, button.y}),
                  pixels(today.get(), Rect{0, 0, SCREEN_WIDTH, button.y}));
        const Rect below{0, button.bottom(), SCREEN_WIDTH, SCREEN_HEIGHT - button.bottom()};
        EXPECT_EQ(pixels(frame, below), pixels(today.get(), below));
        const Rect right{button.right(), button.y, SCREEN_WIDTH - button.right(), button.h};
        EXPECT_EQ(pixels(frame, right), pixels(today.get(), right));
        EXPECT_NE(pixels(frame, button), pixels(today.get(), button)) << "the button is drawn";
    }
}

TEST(CaregiverArea, TheNumberIsChosenTwiceAskedAfterAndAForgottenOneIsReplaced) {
    EngineHarness h;
    open_by_key(h);
    EXPECT_EQ(area(h).widgets().front().text, CHOOSE_PROMPT);
    // An Escape held down from the screen before leaves nothing.
    h.key(SDLK_ESCAPE, true);
    h.frame();
    ASSERT_TRUE(h.game->top_screen<CaregiverScreen>());
    // Two digits are refused and the choice stays at its first step, so the 1234 that follows
    // still counts as the first of the two entries.
    enter_number(h, "12");
    EXPECT_EQ(area(h).message(), "숫자 네 자리를 눌러 주세요.");
    enter_number(h, "1234");
    EXPECT_EQ(area(h).widgets().front().text, "같은 번호를 한 번 더 눌러 주세요.");
    // A second entry that differs throws the first away as well. That is why the number is given
    // twice more below, once by the keypad and once by keys, before the area opens.
    enter_number(h, "1243");
    EXPECT_EQ(area(h).message(), "처음 정한 번호와 다릅니다. 다시 정해 주세요.");
    EXPECT_EQ(area(h).widgets().front().text, CHOOSE_PROMPT);
    // The keypad, pressed as on a touch screen.
    for (const char* digit : {"1", "2", "3", "4"}) press(h, digit);
    press(h, "확인");
    enter_number(h, "1234");
    ASSERT_EQ(area(h).screen(), Screen::MAIN);
    keys(h, {SDLK_ESCAPE});
    ASSERT_FALSE(h.game->top_screen<CaregiverScreen>());
    EXPECT_FALSE(read_file(h.family_file()).find("1234") != std::string::npos)
        << "only a salted hash is kept";

    // The next time it is asked for, once.
    h.settle();
    open_by_key(h);
    EXPECT_EQ(area(h).widgets().front().text, "보호자 번호 네 자리를 눌러 주세요.");
    enter_number(h, "4321");
    EXPECT_EQ(area(h).message(), "번호가 맞지 않습니다. 다시 눌러 주세요.");
    EXPECT_EQ(area(h).screen(), Screen::NUMBER);
    enter_number(h, "1234");
    EXPECT_EQ(area(h).screen(), Screen::MAIN);
    keys(h, {SDLK_ESCAPE});
    h.settle();

    // Forgotten: asked first, the safe answer focused; a new number, the facts kept.
    h.restart();
    // Two facts and the number 1234 replace what the first half of the test stored. The file is
    // written after the restart but before the next frame, and the game is expected to find it
    // there.
    write_file(h.family_file(), family_file_text(2));
    open_by_key(h);
    press(h, "번호를 잊었어요");
    ASSERT_EQ(area(h).screen(), Screen::FORGOT);
    EXPECT_EQ(area(h).widgets().front().text,
              "새 번호를 정할 수 있습니다. 넣어 둔 가족 이야기는 그대로 남습니다. 이 번호는 "
              "어르신이 잘못 눌러 설정이 바뀌는 것을 막을 뿐, 가족을 막는 자물쇠가 아닙니다. "
              "새 번호를 정할까요?");
    // A Return in haste answers no.
    keys(h, {SDLK_RETURN});
    h.settle();
    EXPECT_EQ(area(h).screen(), Screen::NUMBER);
    EXPECT_EQ(area(h).widgets().front().text, "보호자 번호 네 자리를 눌러 주세요.");
    press(h, "번호를 잊었어요");
    press(h, "새 번호 정하기");
    EXPECT_EQ(area(h).screen(), Screen::NUMBER);
    EXPECT_EQ(area(h).widgets().front().text, CHOOSE_PROMPT);
    enter_number(h, "9753");
    enter_number(h, "9753");
    ASSERT_EQ(area(h).screen(), Screen::MAIN);
    // Read from the file and not from the game: both facts are still stored after the number was
    // replaced, and there is a number beside them.
    EXPECT_EQ(run_python("import json, sys\n"
                         "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                         "print(len(d['facts']), 'caregiver' in d)\n",
                         {h.family_file().string()}),
              "2 True\n");
    EXPECT_TRUE(pin_matches(*h.game->family_store()->record().pin, "9753"));
}

// Five wrong numbers, and the sixth try waits: counted in frames, it holds
// when the area is closed and opened again, and runs out by itself.
TEST(CaregiverArea, WrongNumbersWaitLongerAndLonger) {
    EngineHarness h(PlayerFolder{}, family_file_text(1));
    open_by_key(h);
    // Four wrong numbers get the plain message; the fifth is the one that starts the wait of
    // thirty seconds.
    for (int i = 0; i < 4; ++i) enter_number(h, "0000");
    EXPECT_EQ(area(h).message(), "번호가 맞지 않습니다. 다시 눌러 주세요.");
    enter_number(h, "0000");
    EXPECT_EQ(area(h).message(), "번호가 여러 번 맞지 않았습니다. 30초 뒤에 다시 눌러 주세요.");
    keys(h, {SDLK_ESCAPE});
    h.settle();
    open_by_key(h);
    // The right number is turned down too while the wait lasts. The message names the seconds
    // left, which depend on the frames already run, so only its beginning is compared.
    enter_number(h, "1234");
    EXPECT_EQ(area(h).screen(), Screen::NUMBER);
    EXPECT_EQ(area(h).message().find("번호가 여러 번 맞지 않았습니다."), 0u) << area(h).message();
    // Thirty seconds at sixty frames each, 1800 frames. The frames already spent closing and
    // opening the area count towards the wait as well, so it is surely over by the end of this
    // loop.
    for (int i = 0; i < 30 * 60; ++i) h.frame();
    enter_number(h, "1234");
    EXPECT_EQ(area(h).screen(), Screen::MAIN);
}

TEST(CaregiverArea, AFactTypedFromTheTemplateIsCheckedPreviewedStoredAndPlayed) {
    EngineHarness h;
    open_by_key(h);
    enter_number(h, "2580");
    enter_number(h, "2580");
    ASSERT_EQ(area(h).screen(), Screen::MAIN);
    // The one label is the settings button; the family's game would be a second.
    EXPECT_TRUE(h.game->menu_button_labels().size() == 1) << "no family game without facts";

    // The first row, by Return: a new fact; the template by a press.
    keys(h, {SDLK_RETURN});
    h.settle();
    ASSERT_EQ(area(h).screen(), Screen::TEMPLATES);
    press(h, "약 먹는 시간");
    ASSERT_EQ(area(h).screen(), Screen::FORM);
    ASSERT_TRUE(area(h).typing());
    // Three bytes are one Hangul syllable in UTF-8. The template has already filled in its subject
    // "약", so only the answer has to be typed.
    EXPECT_EQ(area(h).draft_fact().fact.substr(0, 3), "약");
    const std::vector<std::string> suggested = area(h).draft_fact().wrong;
    EXPECT_EQ(suggested.size(), 3u);

    // To the answer's field, typed with its compositions.
    keys(h, {SDLK_TAB});
    type(h, "아침 아홉 시");
    EXPECT_EQ(area(h).draft_fact().fact, SENTENCE);
    EXPECT_EQ(area(h).draft_fact().question, QUESTION);
    // The suggestions are looked at again after the answer was typed, because an answer may be the
    // same as one suggested before it was known.
    for (const std::string& w : area(h).draft_fact().wrong) {
        EXPECT_NE(w, "아침 아홉 시") << "a suggestion never is the answer";
    }

    // A bad entry: the first wrong answer typed over with the answer.
    keys(h, {SDLK_TAB});
    clear_focused(h);
    type(h, "아침 아홉 시");
    press(h, "저장하기");
    EXPECT_EQ(area(h).screen(), Screen::FORM);
    ASSERT_FALSE(area(h).problems().empty());
    EXPECT_EQ(area(h).problems().front().message_key, "family_same_answers");
    // The file may well exist by now, since choosing the number stores it. What must not be there
    // is the refused fact. The existence test comes first so that a missing file is not read.
    EXPECT_FALSE(fs::exists(h.family_file()) &&
                 read_file(h.family_file()).find("아홉") != std::string::npos);
    h.frame();
    // Its message beside the form, in the colour of a mistake.
    Rect panel;
    for (const AreaWidget& w : area(h).widgets()) {
        // The loop leaves the last field's right edge, and 24 pixels beyond it the message column
        // begins. Only x is used; the width and height of 1 are fillers.
        if (w.kind == AreaWidget::Kind::FIELD) panel = Rect{w.rect.right() + 24, 0, 1, 1};
    }
    const Rect side{panel.x, 0, SCREEN_WIDTH - panel.x, SCREEN_HEIGHT};
    // A floor and not an exact count: the blended edges of the letters do not have the pure error
    // colour, and how many pixels do depends on the font.
    EXPECT_GT(count_colour(EngineSeam::frame(*h.game), side, COLORS.ERROR), 50);

    // Leaving asks, and keeping on writing keeps what was typed.
    keys(h, {SDLK_ESCAPE});
    EXPECT_EQ(area(h).screen(), Screen::LEAVE_FORM);
    h.settle();
    press(h, "계속 적기");
    ASSERT_EQ(area(h).screen(), Screen::FORM);
    EXPECT_EQ(area(h).draft_fact().fact, SENTENCE);

    // Mended: the wrong answer is one of the caregiver's own.
    std::vector<AreaWidget> fields;
    for (const AreaWidget& w : area(h).widgets()) {
        if (w.kind == AreaWidget::Kind::FIELD) fields.push_back(w);
    }
    // The fields come in the order in which Tab visits them: the subject, the answer, then the
    // wrong answers. So at(2) is the first wrong answer, the same one that was spoilt above.
    press(h, fields.at(2).rect);
    clear_focused(h);
    type(h, "새벽 다섯 시");
    EXPECT_TRUE(area(h).problems().empty()) << "checked again as it is typed";
    // A copy, since the draft belongs to a form that will be gone by the time the file and the
    // played question are compared with it.
    const FamilyFact draft = area(h).draft_fact();
    EXPECT_EQ(draft.wrong.front(), "새벽 다섯 시");

    // The preview: the study screen, then the question.
    press(h, "미리 보기");
    ASSERT_EQ(area(h).screen(), Screen::PREVIEW_STUDY);
    h.frame();
    // Kept until the family's game is started further down, where the real study screen has to be
    // the same picture.
    const std::string preview_study = pixels(EngineSeam::frame(*h.game), whole());
    keys(h, {SDLK_SPACE});
    ASSERT_EQ(area(h).screen(), Screen::PREVIEW_QUESTION);
    h.frame();
    h.settle();
    SDL_Surface* frame = EngineSeam::frame(*h.game);
    const std::string preview_question = pixels(frame, whole());
    keys(h, {SDLK_RETURN});
    ASSERT_EQ(area(h).screen(), Screen::FORM);
    h.settle();

    press(h, "저장하기");
    ASSERT_EQ(area(h).screen(), Screen::FACTS);
    EXPECT_EQ(area(h).message(), "저장했습니다.");
    // One Escape leaves the list of facts for the first screen, the second leaves the area for the
    // menu.
    keys(h, {SDLK_ESCAPE});
    keys(h, {SDLK_ESCAPE});
    ASSERT_FALSE(h.game->top_screen<CaregiverScreen>());
    // "[f] = d['facts']" raises an error in Python unless there is exactly one fact, so the line
    // checks the count as well. The wrong answers are compared in the order of the form.
    EXPECT_EQ(run_python("import json, sys\n"
                         "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                         "[f] = d['facts']\n"
                         "print(d['version'], f['kind'], f['fact'], f['question'], f['answer'])\n"
                         "print(' / '.join(f['wrong']))\n",
                         {h.family_file().string()}),
              "2 medicine_time " + SENTENCE + " " + QUESTION + " 아침 아홉 시\n" + draft.wrong[0] +
                  " / " + draft.wrong[1] + " / " + draft.wrong[2] + "\n");

    // The menu offers the family's game beside the game of its own.
    h.frame();
    h.settle();
    const std::vector<std::string> labels = h.game->menu_button_labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "우리 가족 이야기로 하기 (F)");
    // The family's game is the first of the two labels, so the first button's rectangle is the one
    // to press.
    press(h, h.game->menu_buttons().front());
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    ASSERT_TRUE(h.game->level_study_active());
    EXPECT_EQ(h.game->run_state().study_screens.front().lines.front(), SENTENCE);
    h.frame();
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a failure does not print two whole
    // frames of raw bytes.
    EXPECT_TRUE(pixels(EngineSeam::frame(*h.game), whole()) == preview_study)
        << "the preview is the study screen the player sees";

    // On to the fact's question: the caregiver's options, the preview's board.
    keys(h, {SDLK_SPACE});
    h.settle();
    // Other trials may come before the one that asks for the fact, so they are answered until it
    // is reached. The limit of 12 ends the loop if it never comes, and the assertion on is_target
    // below then reports it.
    for (int i = 0; i < 12 && !h.game->levels()->get_current_trial()->is_target; ++i) {
        h.answer(true);
    }
    const Trial trial = *h.game->levels()->get_current_trial();
    ASSERT_TRUE(trial.is_target);
    EXPECT_EQ(trial.prompt, QUESTION);
    // Compared as sets, because the order of the options on the screen is no part of what is
    // promised; a missing, foreign or doubled option still shows as a difference.
    const std::set<std::string> options(trial.options.begin(), trial.options.end());
    const std::set<std::string> expected{"아침 아홉 시", draft.wrong[0], draft.wrong[1],
                                         draft.wrong[2]};
    EXPECT_EQ(options, expected);
    h.frame();
    const Rect board = h.game->run_state().board_rect;
    std::string shown = pixels(EngineSeam::frame(*h.game), board);
    std::string previewed;
    // preview_question is the whole screen packed without padding, so the pixel at x, y starts at
    // byte (y * SCREEN_WIDTH + x) * 4. The board's rows are cut out one by one to give the same
    // layout that pixels() returns.
    for (int y = board.y; y < board.bottom(); ++y) {
        previewed += preview_question.substr(
            (static_cast<std::size_t>(y) * SCREEN_WIDTH + static_cast<std::size_t>(board.x)) * 4,
            static_cast<std::size_t>(board.w) * 4);
    }
    EXPECT_TRUE(shown == previewed) << "the question on its board as previewed";
    // Leaving the game ends the session, and that is what writes its row to the log.
    keys(h, {SDLK_ESCAPE});

    // The session's row knows nothing of the fact.
    ASSERT_EQ(h.rows().size(), 1u);
    EXPECT_EQ(read_file(h.log_file()).find("아홉"), std::string::npos);
}

TEST(CaregiverArea, ANinthFactIsRefusedAndOneIsDeleted) {
    // Eight facts are the most the area takes, so the first row, a new fact, has to be refused on
    // the spot without opening the templates.
    EngineHarness h(PlayerFolder{}, family_file_text(8));
    open_by_key(h);
    enter_number(h, "1234");
    ASSERT_EQ(area(h).screen(), Screen::MAIN);
    keys(h, {SDLK_RETURN});
    EXPECT_EQ(area(h).screen(), Screen::MAIN);
    EXPECT_EQ(area(h).message(), "가족 이야기는 여덟 개까지 넣을 수 있습니다.");

    // The records' view from here as from the menu.
    press(h, "기록 보기");
    EXPECT_FALSE(h.game->top_screen<CaregiverScreen>());
    ASSERT_TRUE(h.game->top_screen<RecordsScreen>());
    keys(h, {SDLK_ESCAPE});
    h.settle();
    ASSERT_FALSE(h.game->top_screen<RecordsScreen>());
    // Back in the area where the records were asked for, the number not asked again.
    ASSERT_TRUE(h.game->top_screen<CaregiverScreen>());
    EXPECT_EQ(area(h).screen(), Screen::MAIN);

    press(h, "넣어 둔 이야기 보기 · 고치기 (8개)");
    ASSERT_EQ(area(h).screen(), Screen::FACTS);
    int deletes = 0;
    Rect second_delete;
    for (const AreaWidget& w : area(h).widgets()) {
        // The counter moves only for delete buttons, because && stops before it for other widgets.
        // When it stands at 1, the second button has been met and its place is kept; the loop
        // still goes on, to count them all.
        if (w.action == AreaAction::DELETE_FACT && deletes++ == 1) second_delete = w.rect;
        // Every row lies on the screen.
        EXPECT_LE(w.rect.bottom(), SCREEN_HEIGHT);
    }
    EXPECT_EQ(deletes, 8);
    press(h, second_delete);
    ASSERT_EQ(area(h).screen(), Screen::DELETE_FACT);
    // The safe answer has the focus: a Return in haste deletes nothing.
    keys(h, {SDLK_RETURN});
    h.settle();
    ASSERT_EQ(area(h).screen(), Screen::FACTS);
    ASSERT_EQ(h.game->family_store()->record().facts.size(), 8u);
    press(h, second_delete);
    ASSERT_EQ(area(h).screen(), Screen::DELETE_FACT);
    press(h, "지우기");
    EXPECT_EQ(area(h).screen(), Screen::FACTS);
    EXPECT_EQ(area(h).message(), "지웠습니다.");
    ASSERT_EQ(h.game->family_store()->record().facts.size(), 7u);
    // The facts were 민준, 서윤, 하린 and so on. With index 1 taken out, 하린 moves up into its place,
    // which shows that the pressed row was deleted and not a neighbour.
    EXPECT_EQ(h.game->family_store()->record().facts[1].answer, "하린");
}

TEST(CaregiverArea, FactsMoveThroughAFileAndANewerFormatIsRefusedWithItsMessage) {
    EngineHarness h(PlayerFolder{}, family_file_text(2));
    open_by_key(h);
    enter_number(h, "1234");
    press(h, "다른 기기로 옮기기");
    ASSERT_EQ(area(h).screen(), Screen::TRANSFER);
    // Under the name the page gives its export too, beside the facts without a downloads folder.
    const std::string name = area(h).widgets().at(2).text;
    EXPECT_NE(name.find("/hwirodam-family-"), std::string::npos) << name;
    const fs::path exported = path_of_text(name);
    EXPECT_EQ(exported.parent_path(), h.family_file().parent_path());
    press(h, "이 파일로 내보내기");
    EXPECT_EQ(area(h).message(), "내보냈습니다: " + exported.string());
    // The export carries the facts but not the caregiver's number, so "caregiver" must be absent
    // from it although the game's own file has it.
    EXPECT_EQ(run_python("import json, sys\n"
                         "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                         "print(d['format'], d['version'], len(d['facts']), 'caregiver' in d)\n",
                         {exported.string()}),
              "hwirodam-family-facts 2 2 False\n");

    // A file a newer game wrote.
    write_file(exported, "{\"format\": \"hwirodam-family-facts\", \"version\": 3, \"facts\": []}");
    press(h, "이 파일에서 가져오기");
    ASSERT_EQ(area(h).screen(), Screen::IMPORT_ASK) << "the facts here would be replaced";
    press(h, "가져오기");
    EXPECT_EQ(area(h).message(),
              "새 판 휘로담이 만든 파일이라 가져올 수 없습니다. 휘로담을 새 판으로 바꿔 주세요.");
    // The confirmation was already given when the version was refused, so this shows that nothing
    // is replaced until the file has been read and accepted.
    EXPECT_EQ(h.game->family_store()->record().facts.size(), 2u);

    // A path the caregiver types: a file from the other device.
    FamilyRecord other;
    other.facts.push_back(medicine("저녁 일곱 시", {"아침 일곱 시", "낮 열두 시", "밤 열 시"}));
    const fs::path typed = h.family_file().parent_path() / "tablet.json";
    write_file(typed, family_to_json(other, false));
    Rect path_field;
    for (const AreaWidget& w : area(h).widgets()) {
        if (w.kind == AreaWidget::Kind::FIELD) path_field = w.rect;
    }
    press(h, path_field);
    clear_focused(h);
    // The suggested path can be longer than the forty characters clear_focused() takes away.
    for (int i = 0; i < 200; ++i) h.key(SDLK_BACKSPACE);
    type(h, typed.parent_path().string() + "/없는 파일.json");
    press(h, "이 파일에서 가져오기");
    // A file that is not there is reported straight away; the question about replacing the facts
    // is not asked first.
    EXPECT_EQ(area(h).message(), "파일을 찾을 수 없습니다. 파일 위치를 확인해 주세요.");
    press(h, path_field);
    for (int i = 0; i < 200; ++i) h.key(SDLK_BACKSPACE);
    type(h, typed.string());
    press(h, "이 파일에서 가져오기");
    press(h, "가져오기");
    EXPECT_EQ(area(h).message(), "가져왔습니다. 이야기 1개");
    ASSERT_EQ(h.game->family_store()->record().facts.size(), 1u);
    EXPECT_EQ(h.game->family_store()->record().facts[0].answer, "저녁 일곱 시");
    // The imported text was written without a number, and taking over its facts must not take this
    // device's number away.
    EXPECT_TRUE(h.game->family_store()->record().pin.has_value()) << "this device's number stays";
}

// A file to import found without typing its path: with no chooser on the
// system, the game lists the .json files of the downloads folder and the
// like; with one, what it chose goes into the file's field.
TEST(CaregiverArea, TheFileToMoveIsChosenNotTyped) {
    FamilyRecord other;
    other.facts.push_back(medicine("저녁 일곱 시", {"아침 일곱 시", "낮 열두 시", "밤 열 시"}));
    {
        EngineHarness h(PlayerFolder{}, family_file_text(2));
        const fs::path file = h.home_dir() / "Downloads" / "hwirodam-family-2026-12-30.json";
        fs::create_directories(file.parent_path());
        write_file(file, family_to_json(other, false));
        // A second file of another kind in the same folder, so that the listing has something
        // besides the .json file to deal with.
        write_file(h.home_dir() / "Downloads" / "메모.txt", "아님");
        open_by_key(h);
        enter_number(h, "1234");
        press(h, "다른 기기로 옮기기");
        press(h, "가져올 파일 고르기");
        ASSERT_EQ(area(h).screen(), Screen::FILES);
        press(h, "hwirodam-family-2026-12-30.json");
        ASSERT_EQ(area(h).screen(), Screen::TRANSFER);
        // The list shows the bare file name, but the field receives the whole path, which the
        // import then opens.
        EXPECT_EQ(path_of_text(area(h).widgets().at(2).text), file);
        press(h, "이 파일에서 가져오기");
        ASSERT_EQ(area(h).screen(), Screen::IMPORT_ASK);
        press(h, "가져오기");
        EXPECT_EQ(area(h).message(), "가져왔습니다. 이야기 1개");
        // Nothing to list: said, and the field stays.
        fs::remove(file);
        press(h, "가져올 파일 고르기");
        ASSERT_EQ(area(h).screen(), Screen::FILES);
        EXPECT_EQ(
            area(h).widgets().front().text,
            "내려받기, 바탕화면, 홈 폴더와 꽂힌 USB에 휘로담 파일(.json)이 없습니다. 파일 칸에 "
            "위치를 적어 주세요.");
        keys(h, {SDLK_ESCAPE});
        EXPECT_EQ(area(h).screen(), Screen::TRANSFER);
    }
    struct Asked {
        ChooserKind kind;
        fs::path suggested;
    };
    // The chooser's lambda holds `asked` and `chosen` by reference, so both are declared before
    // the harness and outlive it.
    std::vector<Asked> asked;
    // The file need not exist: the test stops at the path appearing in the field and never imports
    // or exports it.
    const fs::path chosen = "/media/usb/가족 이야기.json";
    EngineHarness h([&](EngineOptions& o) {
        o.choose_file = [&](ChooserKind kind, const std::string&, const fs::path& suggested) {
            asked.push_back({kind, suggested});
            return ChosenFile{ChosenFile::Status::CHOSEN, chosen};
        };
    });
    fs::create_directories(h.family_file().parent_path());
    write_file(h.family_file(), family_file_text(1));
    open_by_key(h);
    enter_number(h, "1234");
    press(h, "다른 기기로 옮기기");
    const std::string offered = area(h).widgets().at(2).text;
    press(h, "내보낼 곳 고르기");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ChooserKind::SAVE);
    // The default path is read from the field before the press, as the field shows the chosen path
    // afterwards.
    EXPECT_EQ(asked[0].suggested, path_of_text(offered)) << "it opens where the field says";
    EXPECT_EQ(path_of_text(area(h).widgets().at(2).text), chosen);
    press(h, "가져올 파일 고르기");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].kind, ChooserKind::OPEN);
    EXPECT_EQ(area(h).screen(), Screen::TRANSFER);
}

// An export over a file that is there asks first; over one of the game's
// own files (the records, the settings, the facts, a kept copy) it is refused
// and the file keeps its bytes.
TEST(CaregiverArea, AnExportAsksBeforeReplacingAndNeverTakesTheGamesOwnFiles) {
    EngineHarness h(PlayerFolder{}, family_file_text(2));
    open_by_key(h);
    enter_number(h, "1234");
    press(h, "다른 기기로 옮기기");
    const fs::path dir = h.family_file().parent_path();
    // Each call starts on the transfer screen, empties the field and types the target anew, so one
    // target leaves nothing behind for the next. The caller checks whether the export was done,
    // asked about or refused.
    const auto export_to = [&](const fs::path& target) {
        Rect path_field;
        for (const AreaWidget& w : area(h).widgets()) {
            if (w.kind == AreaWidget::Kind::FIELD) path_field = w.rect;
        }
        press(h, path_field);
        for (int i = 0; i < 300; ++i) h.key(SDLK_BACKSPACE);
        type(h, target.string());
        press(h, "이 파일로 내보내기");
    };
    const fs::path kept = dir / "tablet.json";
    write_file(kept, "the tablet's own file");
    export_to(kept);
    ASSERT_EQ(area(h).screen(), Screen::EXPORT_ASK);
    EXPECT_EQ(area(h).widgets().front().text,
              "‘tablet.json’ 파일이 이미 있습니다. 새 내용으로 바꿀까요?");
    press(h, "아니요, 돌아가기");
    EXPECT_EQ(area(h).screen(), Screen::TRANSFER);
    EXPECT_EQ(read_file(kept), "the tablet's own file");
    // After the answer no, the field still holds the path, so the same export can be asked for
    // again without typing.
    press(h, "이 파일로 내보내기");
    ASSERT_EQ(area(h).screen(), Screen::EXPORT_ASK);
    press(h, "바꾸기");
    EXPECT_EQ(area(h).screen(), Screen::TRANSFER);
    EXPECT_EQ(area(h).message(), "내보냈습니다: " + kept.string());
    EXPECT_NE(read_file(kept).find("hwirodam-family-facts"), std::string::npos);

    const std::string facts_before = read_file(h.family_file());
    const fs::path logs = h.log_file().parent_path();
    fs::create_directories(logs);
    // The log is created with its header so that there are bytes to compare after the refusal.
    write_file(h.log_file(), test::HEADER);
    // Not all of these exist at this point; settings.json, for one, does not. The refusal
    // therefore has to go by the name and place of the file and must come instead of the question
    // about replacing, not after it.
    const fs::path own[] = {
        h.family_file(),
        logs / "velnor_33_spaced_retrieval_answers.csv",
        h.log_file(),
        h.player_dir() / "settings.json",
        dir / "family_facts.json.damaged",
        logs / "velnor_33_spaced_retrieval_pending.csv",
    };
    for (const fs::path& target : own) {
        SCOPED_TRACE(target.string());
        export_to(target);
        EXPECT_EQ(area(h).screen(), Screen::TRANSFER);
        EXPECT_EQ(area(h).message(),
                  "휘로담이 쓰는 파일이라 바꿀 수 없습니다. 다른 이름을 적어 주세요.");
    }
    EXPECT_EQ(read_file(h.family_file()), facts_before);
    EXPECT_EQ(read_file(h.log_file()), test::HEADER);
    // A refused export must not create the file either.
    EXPECT_FALSE(fs::exists(h.player_dir() / "settings.json"));
}

// What the start found in the facts file is said on the first screen behind
// the number, with the kept copy's place: damaged and set aside (the number
// kept from it), or one fact set aside alone with what is wrong.
TEST(CaregiverArea, TheFilesDamageIsSaidBehindTheNumberNamingTheKeptCopy) {
    const std::string good = family_file_text(1);
    struct Case {
        const char* what;
        std::string text;
        std::string said;
        size_t facts;
    };
    // The first wrong answer, "다", equals the right one, which is the fault the message below
    // names. The trailing comma lets the text be put in front of a fact that is already in the
    // list.
    const std::string bad_fact =
        R"({"kind": "free", "fact": "가", "question": "나", "answer": "다",)"
        R"( "wrong": ["다", "마", "바"]}, )";
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 2),
         "가족 이야기 파일이 손상되어 따로 옮겨 두었습니다. 이야기를 다시 넣어 주세요.", 0},
        {"one fact refused", std::string(good).insert(good.find("\"facts\": [") + 10, bad_fact),
         "가족 이야기 1개에 고칠 것이 있어 따로 두었습니다: 정답과 틀린 답 세 개는 모두 서로 "
         "달라야 합니다.",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHarness h(PlayerFolder{}, c.text);
        open_by_key(h);
        enter_number(h, "1234");
        ASSERT_EQ(area(h).screen(), Screen::MAIN) << "the number survived";
        const fs::path kept = h.family_file().string() + ".damaged";
        EXPECT_EQ(area(h).message(),
                  c.said + " 같은 폴더에 옮겨 둔 파일: family_facts.json.damaged");
        // The copy is the file exactly as found, also where only one fact was refused, so nothing
        // the family wrote is lost by setting it aside.
        EXPECT_EQ(read_file(kept), c.text);
        EXPECT_EQ(h.game->family_store()->record().facts.size(), c.facts);
    }
}

TEST(CaregiverArea, EraseAllAsksFirstAndLeavesTheMenuAsItWas) {
    EngineHarness h(PlayerFolder{}, family_file_text(3));
    h.frame();
    // The family's game and the settings. The count falls to one at the end, when there are no
    // facts left to play with.
    ASSERT_EQ(h.game->menu_button_labels().size(), 2u);
    open_by_key(h);
    enter_number(h, "1234");
    press(h, "모두 지우기");
    ASSERT_EQ(area(h).screen(), Screen::ERASE);
    EXPECT_EQ(area(h).widgets().front().text,
              "넣어 둔 이야기 3개를 모두 지울까요? 되돌릴 수 없습니다.");
    keys(h, {SDLK_ESCAPE});
    EXPECT_EQ(h.game->family_store()->record().facts.size(), 3u);
    h.settle();
    // Two buttons with the same words: the first press is the row on the first screen, the second
    // the confirmation on the question's screen, since press() looks only at the screen now shown.
    press(h, "모두 지우기");
    press(h, "모두 지우기");
    EXPECT_EQ(area(h).screen(), Screen::MAIN);
    EXPECT_EQ(area(h).message(), "모두 지웠습니다.");
    keys(h, {SDLK_ESCAPE});
    // Erasing takes the facts only. The hash and salt of the number remain, so the area still asks
    // for it next time.
    EXPECT_EQ(run_python("import json, sys\n"
                         "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                         "print(len(d['facts']), sorted(d['caregiver']))\n",
                         {h.family_file().string()}),
              "0 ['hash', 'salt']\n");
    EXPECT_EQ(h.game->menu_button_labels().size(), 1u);
    h.settle();
    h.key(SDLK_f);
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::MENU) << "no family game without facts";
}

TEST(CaregiverArea, AFamilyGameLeavesTheBuiltInGamesPointToGoOnFrom) {
    PlayerFolder folder;
    folder.resume_text = "{\"version\": 1, \"next_level\": 4}";
    EngineHarness h(folder, family_file_text(1));
    h.frame();
    h.settle();
    EXPECT_EQ(h.game->menu_button_labels(),
              (std::vector<std::string>{"5단계부터 이어서 하기 (C)", "우리 가족 이야기로 하기 (F)",
                                        "설정 (S)"}));
    h.key(SDLK_f);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    h.settle();
    keys(h, {SDLK_SPACE});
    h.settle();
    EXPECT_EQ(h.game->levels()->get_current_trial()->answer, "민준");
    // Enough right answers to get well into the family's session while it is still being played;
    // the built-in game's point must not have moved by then.
    for (int i = 0; i < 6; ++i) h.answer(true);
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    EXPECT_EQ(h.game->resume_level(), 4) << "the family's session is not the run's";
    keys(h, {SDLK_ESCAPE});
    h.settle();
    ASSERT_EQ(h.game->run_state().state, GameState::MENU);
    EXPECT_EQ(h.game->resume_level(), 4);
    // The file is read too, since the value in memory could be right while the one on the disk had
    // been overwritten.
    EXPECT_NE(read_file(h.player_dir() / RESUME_POINT_FILE).find("\"next_level\": 4"),
              std::string::npos);

    // Going on is the built-in game's, with its own facts.
    keys(h, {SDLK_c});
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    EXPECT_EQ(h.game->levels()->current_level, 4);
    // The fact being played is compared by its sentence with the built-in table; a family fact
    // would not be found there.
    const FactEntry& fact = *h.game->levels()->fact;
    EXPECT_TRUE(std::any_of(FACTS.begin(), FACTS.end(),
                            [&](const FactEntry& f) { return f.fact == fact.fact; }));
}

// "처음 화면에서 시작할 게임", chosen in the area and kept in the facts file:
// with the family's game chosen, Space, Return and a press beside the
// buttons start it; with the built-in game (or no facts) the menu's own
// new game, as ever.
TEST(CaregiverArea, TheCaregiverChoosesTheGameAPressStarts) {
    struct Case {
        const char* what;
        const char* chosen;  // the button pressed in the area
        int facts;
        SDL_Keycode key;  // 0: a press beside the buttons
        bool family;
    };
    const Case cases[] = {
        {"family chosen, Space", "우리 가족 이야기", 2, SDLK_SPACE, true},
        {"family chosen, Return", "우리 가족 이야기", 2, SDLK_RETURN, true},
        {"family chosen, a press", "우리 가족 이야기", 2, 0, true},
        {"built-in chosen, a press", "기본 게임 (지금)", 2, 0, false},
        {"family chosen without facts", "우리 가족 이야기", 0, SDLK_SPACE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHarness h(PlayerFolder{}, family_file_text(c.facts));
        open_by_key(h);
        enter_number(h, "1234");
        ASSERT_EQ(area(h).screen(), Screen::MAIN);
        // The row's label shows the present choice, and a file without one counts as the built-in
        // game. That is why every case, whatever it goes on to choose, finds the row under this
        // text.
        press(h, "처음 화면에서 시작할 게임: 기본 게임");
        ASSERT_EQ(area(h).screen(), Screen::START_GAME);
        press(h, c.chosen);
        EXPECT_EQ(area(h).screen(), Screen::MAIN);
        EXPECT_EQ(area(h).message(), "저장했습니다.");
        // Made into a string first, so that the words are compared and not two pointers.
        const bool family_chosen = std::string(c.chosen) == "우리 가족 이야기";
        const std::string row = family_chosen ? "처음 화면에서 시작할 게임: 우리 가족 이야기"
                                              : "처음 화면에서 시작할 게임: 기본 게임";
        EXPECT_NE(widget(h, row).w, 0);
        keys(h, {SDLK_ESCAPE});
        h.settle();
        ASSERT_FALSE(h.game->top_screen<CaregiverScreen>());
        // Kept with the family's data, read by Python's json.
        EXPECT_EQ(run_python("import json, sys\n"
                             "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                             "print(d.get('start_game', 'built_in'))\n",
                             {h.family_file().string()}),
                  family_chosen ? "family\n" : "built_in\n");
        if (c.key != 0) {
            keys(h, {c.key});
        } else {
            // Five pixels above the bottom edge, in the middle: a place that is still the menu but
            // not one of its buttons.
            h.click(SCREEN_WIDTH / 2, SCREEN_HEIGHT - 5);
            h.frame();
        }
        ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
        // A press or key starts a new game from the first level, with either set of facts.
        EXPECT_EQ(h.game->levels()->current_level, 0);
        const FactEntry& fact = *h.game->levels()->fact;
        const bool built_in = std::any_of(FACTS.begin(), FACTS.end(),
                                          [&](const FactEntry& f) { return f.fact == fact.fact; });
        // In the case without facts the choice is stored as the family's game all the same, and
        // the game started is the built-in one: the choice only takes effect while there is
        // something to play.
        EXPECT_EQ(!built_in, c.family) << fact.fact;
    }
}

// Every widget of the screen on the screen, the buttons' labels whole, and
// nothing pressable over anything else.
void check_layout(const EngineHarness& h, const char* name) {
    SCOPED_TRACE(name);
    const std::vector<AreaWidget> all = area(h).widgets();
    ASSERT_FALSE(all.empty());
    const UIRenderer& ui = h.game->renderer();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const AreaWidget& w = all[i];
        SCOPED_TRACE(w.text);
        EXPECT_GE(w.rect.left(), 0);
        EXPECT_GE(w.rect.top(), 0);
        EXPECT_LE(w.rect.right(), SCREEN_WIDTH);
        EXPECT_LE(w.rect.bottom(), SCREEN_HEIGHT);
        if (w.kind == AreaWidget::Kind::BUTTON) {
            // Measured with the font the button is drawn in. A label 200 pixels wide needs a
            // button of at least 216, which leaves room at both ends.
            const Font& font = w.small ? ui.font_small : ui.font_medium;
            EXPECT_LE(font.measure(w.text), w.rect.w - 16);
            EXPECT_GE(w.rect.h, font.height());
        }
        // Starting at i + 1 looks at each pair once and never at a widget with itself. Two widgets
        // that cannot be pressed are let off, so a plain text may lie over another.
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (!w.focusable() && !all[j].focusable()) continue;
            EXPECT_FALSE(rects_overlap(w.rect, all[j].rect)) << "and " << all[j].text;
        }
    }
}

std::vector<std::string> training_rows(const EngineHarness& h) {
    std::vector<std::string> rows;
    for (const AreaWidget& w : area(h).widgets()) {
        // Only the rows that can be changed, in the order of the screen: one for each fact, then
        // the session's length, which the test therefore reads with back().
        if (w.action == AreaAction::TOGGLE_TRAINING || w.action == AreaAction::SESSION_LENGTH) {
            rows.push_back(w.text);
        }
    }
    return rows;
}

TEST(CaregiverArea, TheTrainingScreenChoosesAtMostTwoFactsAndTheSessionsLength) {
    EngineHarness h;
    fs::create_directories(h.family_file().parent_path());
    write_file(h.family_file(), family_file_text(3));
    open_by_key(h);
    enter_number(h, "1234");
    press(h, "익히기 설정 (한 번에 두 가지까지)");
    // Asks the store each time instead of keeping the questions, so the rows are compared with the
    // facts as they are now.
    const auto q = [&](std::size_t i) {
        return h.game->family_store()->record().facts.at(i).question;
    };
    // Each fact its own row, the first two by default.
    EXPECT_EQ(training_rows(h),
              (std::vector<std::string>{"익히는 중 · " + q(0), "익히는 중 · " + q(1),
                                        "기다리는 중 · " + q(2), "한 번에 15분"}));
    // Finds a row by the fact's index, not by its text, because the text changes from "기다리는 중" to
    // "익히는 중" with each press.
    const auto row = [&](int i) {
        for (const AreaWidget& w : area(h).widgets()) {
            if (w.action == AreaAction::TOGGLE_TRAINING && w.index == i) return w.rect;
        }
        return Rect{};
    };
    press(h, row(2));
    EXPECT_EQ(area(h).message(), "한 번에 두 가지까지 익힙니다. 하나를 먼저 빼 주세요.");
    // With facts 0 and 1 chosen there is no room for fact 2. Taking 0 out first frees a place, and
    // the pair becomes 1 and 2.
    press(h, row(0));
    press(h, row(2));
    EXPECT_EQ(training_rows(h),
              (std::vector<std::string>{"기다리는 중 · " + q(0), "익히는 중 · " + q(1),
                                        "익히는 중 · " + q(2), "한 번에 15분"}));
    for (const char* next : {"한 번에 20분", "한 번에 30분", "한 번에 5분"}) {
        // The button shows the length now set, and a press moves to the next, so it is found under
        // the old one: 15 leads to 20, 20 to 30 and 30 round to 5.
        press(h, "한 번에 " +
                     std::string(next == std::string("한 번에 20분")   ? "15"
                                 : next == std::string("한 번에 30분") ? "20"
                                                                       : "30") +
                     "분");
        EXPECT_EQ(training_rows(h).back(), next);
    }
    // Kept beside the facts, as the next session reads it.
    TrainingStore kept(training_file_for(h.family_file()));
    kept.load();
    EXPECT_EQ(kept.record().session_minutes, 5);
    ASSERT_EQ(kept.record().chosen.size(), 2u);
    const std::vector<FactEntry> facts = to_fact_table(h.game->family_store()->record().facts);
    // The training is tied to the facts through the table made from them; the indexes 1 and 2 are
    // the second and third rows chosen above.
    EXPECT_EQ(facts_in_training(facts, kept.record()), (std::vector<std::size_t>{1, 2}));
}

TEST(CaregiverArea, ADamagedTrainingFileIsSetAsideAndTheCaregiverTold) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
        bool aside;
    };
    const Case cases[] = {
        {"damaged", "{\"format\": \"hwirodam-family-training\", \"vers",
         "익힌 기록 파일이 손상되어 따로 옮겨 두었습니다. 이야기는 처음부터 다시 익힙니다.", true},
        {"newer", R"({"format": "hwirodam-family-training", "version": 7})",
         "새 판 휘로담이 만든 익힌 기록 파일이라 열 수 없습니다. 휘로담을 새 판으로 바꿔 주세요.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHarness h;
        fs::create_directories(h.family_file().parent_path());
        write_file(h.family_file(), family_file_text(1));
        const fs::path training = training_file_for(h.family_file());
        write_file(training, c.text);
        open_by_key(h);
        // No number has been entered yet: this message is there as soon as the area opens.
        EXPECT_EQ(area(h).message(), c.message);
        EXPECT_EQ(fs::exists(fs::path(training.string() + ".damaged")), c.aside);
        if (c.aside) {
            EXPECT_EQ(read_file(fs::path(training.string() + ".damaged")), c.text);
        } else {
            EXPECT_EQ(read_file(training), c.text);
        }
    }
}

TEST(CaregiverArea, EveryScreenFitsEveryWindowTheGamePicks) {
    const struct {
        int width;
        int height;
    } windows[] = {
        {MIN_SCREEN_WIDTH, MIN_SCREEN_HEIGHT}, {1100, 740}, {1306, 678}, {1440, 900}, {1920, 1080}};
    for (const auto& size : windows) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // The harness sets the screen's size, so SCREEN_WIDTH and SCREEN_HEIGHT have this window's
        // values in everything called from here on, check_layout() included.
        EngineHarness h(size.width, size.height);
        fs::create_directories(h.family_file().parent_path());
        write_file(h.family_file(), family_file_text(8));
        open_by_key(h);
        check_layout(h, "the number asked");
        press(h, "번호를 잊었어요");
        check_layout(h, "the number forgotten");
        keys(h, {SDLK_ESCAPE});
        h.settle();
        enter_number(h, "1234");
        ASSERT_EQ(area(h).screen(), Screen::MAIN);
        check_layout(h, "the first screen");
        {
            // Its rows leave the band at the foot where the area's messages show.
            const UIRenderer& ui = h.game->renderer();
            // Two lines of small text and a margin of 24 pixels. In a window 900 high with a line
            // of 20 the rows must end at 836 or above.
            const int band_top = SCREEN_HEIGHT - 24 - 2 * ui.small_line;
            for (const AreaWidget& w : area(h).widgets()) {
                EXPECT_LE(w.rect.bottom(), band_top) << w.text;
            }
        }
        press(h, "익히기 설정 (한 번에 두 가지까지)");
        ASSERT_EQ(area(h).screen(), Screen::TRAINING);
        check_layout(h, "eight facts to train");
        keys(h, {SDLK_ESCAPE});
        h.settle();
        press(h, "처음 화면에서 시작할 게임: 기본 게임");
        ASSERT_EQ(area(h).screen(), Screen::START_GAME);
        check_layout(h, "the game to start");
        keys(h, {SDLK_ESCAPE});
        h.settle();
        ASSERT_EQ(area(h).screen(), Screen::MAIN);
        press(h, "넣어 둔 이야기 보기 · 고치기 (8개)");
        check_layout(h, "eight facts");
        press(h, "고치기");
        ASSERT_EQ(area(h).screen(), Screen::FORM);
        // Opened as it was stored, the subject without the particle.
        EXPECT_EQ(area(h).draft_fact(), h.game->family_store()->record().facts.front());
        EXPECT_EQ(area(h).widgets().at(1).text, "손자");
        check_layout(h, "a fact of a template, to mend");
        // The first Escape closes the form without a question, as nothing was changed in it; the
        // second leaves the list for the first screen.
        keys(h, {SDLK_ESCAPE, SDLK_ESCAPE});
        h.settle();
        press(h, "다른 기기로 옮기기");
        check_layout(h, "moving");
        keys(h, {SDLK_ESCAPE});
        h.settle();
        press(h, "모두 지우기");
        check_layout(h, "erasing");
        // Erasing is also needed to go on: with eight facts stored, a new one would be refused and
        // the templates would never open.
        press(h, "모두 지우기");
        press(h, "새 이야기 넣기");
        ASSERT_EQ(area(h).screen(), Screen::TEMPLATES);
        check_layout(h, "the templates");
        press(h, "직접 적기");
        check_layout(h, "a free fact");
        // Something has to be typed, or Escape would close the form at once and the screen that
        // asks about leaving could not be looked at.
        type(h, "손녀 이름은 서연이입니다.");
        keys(h, {SDLK_ESCAPE});
        ASSERT_EQ(area(h).screen(), Screen::LEAVE_FORM);
        check_layout(h, "leaving a form");
    }
}

TEST(CaregiverArea, AFacesPhotoIsChosenShownTakenOffAndStored) {
    TempDir pictures;
    // A camera's picture, red on the left and blue on the right, larger
    // than the game keeps.
    SurfacePtr camera(SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888));
    // Two plain halves in different colours, so that a mirrored, turned or half-drawn picture can
    // be told from a right one by counting pixels.
    SDL_Rect left{0, 0, 320, 480};
    SDL_Rect right{320, 0, 320, 480};
    SDL_FillRect(camera.get(), &left, SDL_MapRGB(camera->format, 200, 30, 30));
    SDL_FillRect(camera.get(), &right, SDL_MapRGB(camera->format, 30, 30, 200));
    const fs::path good = pictures.path() / "hayun.jpg";
    ASSERT_EQ(IMG_SaveJPG(camera.get(), good.string().c_str(), 92), 0);
    const fs::path cut = pictures.path() / "cut.jpg";
    // The first 300 bytes still begin as a JPEG does, so this file has the right kind and fails
    // only on being opened.
    write_file(cut, read_file(good).substr(0, 300));
    const fs::path huge = pictures.path() / "huge.jpg";
    write_file(huge, read_file(good));
    // The beginning is still the good photo's; only the length, 50 MB against a limit of 20, is
    // wrong with it.
    fs::resize_file(huge, std::uintmax_t{50} * 1024 * 1024);
    const fs::path notes = pictures.path() / "notes.jpg";
    // Named .jpg but holding plain text: the kind has to be judged by the content, as the name
    // would let it through.
    write_file(notes, "할머니께 보여 드릴 사진 목록");
    const fs::path drawing = pictures.path() / "face.svg";
    write_file(drawing, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");

    // What the chooser will return. The lambda reads it by reference at the moment of the press,
    // so setting it before each press decides which file is picked.
    fs::path next;
    std::vector<ChooserKind> asked;
    EngineHarness h([&](EngineOptions& o) {
        o.choose_file = [&](ChooserKind kind, const std::string&, const fs::path&) {
            asked.push_back(kind);
            return ChosenFile{ChosenFile::Status::CHOSEN, next};
        };
    });
    fs::create_directories(h.family_file().parent_path());
    write_file(h.family_file(), family_file_text(1));
    open_by_key(h);
    enter_number(h, "1234");
    keys(h, {SDLK_RETURN});
    h.settle();
    press(h, "사람 얼굴");
    ASSERT_EQ(area(h).screen(), Screen::FORM);
    keys(h, {SDLK_TAB});
    type(h, "하윤");
    EXPECT_EQ(area(h).draft_fact().question, "이 분은 누구신가요?");
    EXPECT_EQ(area(h).draft_fact().fact, "이 분은 손녀 하윤입니다.");

    struct Bad {
        const fs::path* file;
        const char* message;
    };
    const Bad bad[] = {
        {&cut, "사진 파일이 손상되어 열 수 없습니다."},
        {&huge, "사진 파일이 20MB보다 큽니다. 더 작은 사진을 골라 주세요."},
        {&notes, "JPEG, PNG, WebP 사진만 넣을 수 있습니다."},
        {&drawing, "JPEG, PNG, WebP 사진만 넣을 수 있습니다."},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.file->filename().string());
        next = *b.file;
        press(h, "사진 고르기");
        EXPECT_EQ(area(h).message(), b.message);
        // A refused file must leave the draft without a photo, and the form open for another try.
        EXPECT_TRUE(area(h).draft_fact().photo.empty());
        EXPECT_EQ(area(h).screen(), Screen::FORM);
    }
    // The chooser came up once for each of the four files, and each time as the one for photos,
    // not the one for facts files.
    EXPECT_EQ(asked, std::vector<ChooserKind>(std::size(bad), ChooserKind::OPEN_PHOTO));

    next = good;
    press(h, "사진 고르기");
    EXPECT_EQ(area(h).message(), "사진을 넣었습니다. 저장하면 이야기와 함께 남습니다.");
    // The draft holds the picture's own bytes in the form the game keeps, not a path; further down
    // they are compared with the file stored beside the facts.
    const std::string kept = area(h).draft_fact().photo;
    ASSERT_TRUE(is_kept_photo(kept));
    check_layout(h, "a face with its photo");
    // Seen in the form, both halves of it, small and upright.
    h.frame();
    Rect shown;
    for (const AreaWidget& w : area(h).widgets()) {
        if (w.photo) shown = w.rect;
    }
    ASSERT_GT(shown.w, 0);
    SDL_Surface* frame = EngineSeam::frame(*h.game);
    if (const char* dir = std::getenv("HWIRODAM_SHOT_DIR")) {
        IMG_SavePNG(frame, (fs::path(dir) / "native_form_photo.png").string().c_str());
    }
    const auto near_count = [&](const Rect& r, int red, int blue) {
        int n = 0;
        for (int y = r.y; y < r.bottom(); ++y) {
            for (int x = r.x; x < r.right(); ++x) {
                Uint8 pr = 0, pg = 0, pb = 0;
                SDL_GetRGB(pixel_at(frame, x, y), frame->format, &pr, &pg, &pb);
                // JPEG and scaling shift the colours a little, so 24 either way is allowed for red
                // and blue, and green only has to stay low.
                n += std::abs(pr - red) < 24 && pg < 60 && std::abs(pb - blue) < 24 ? 1 : 0;
            }
        }
        return n;
    };
    const Rect left_half{shown.x, shown.y, shown.w / 2, shown.h};
    const Rect right_half{shown.centerx(), shown.y, shown.w / 2, shown.h};
    // A half has w * h / 2 pixels, and a quarter of those must match. For 200 x 150 that is more
    // than 3750 of 15000, which leaves room for borders and the blurred middle.
    EXPECT_GT(near_count(left_half, 200, 30), shown.h * shown.w / 8);
    EXPECT_GT(near_count(right_half, 30, 200), shown.h * shown.w / 8);
    EXPECT_EQ(near_count(left_half, 30, 200), 0) << "upright, not mirrored";

    // Taken off, then chosen again and stored with the fact, in its own file.
    press(h, "사진 빼기");
    EXPECT_TRUE(area(h).draft_fact().photo.empty());
    press(h, "사진 고르기");
    // Choosing the same file again has to give the very same bytes, so the conversion may not
    // depend on anything but the picture.
    EXPECT_EQ(area(h).draft_fact().photo, kept);
    press(h, "저장하기");
    FamilyStore stored(h.family_file());
    stored.load();
    ASSERT_EQ(stored.record().facts.size(), 2u);
    // The face was added to a file with one fact, so it is the second, index 1. The fresh store
    // shows that the photo comes back from the disk together with the fact.
    EXPECT_EQ(stored.record().facts[1].photo, kept);
    EXPECT_EQ(
        read_file(h.family_file().parent_path() / family_photo_name(stored.record().facts[1])),
        kept);

    // On the smallest window the photo's row fits with the rest of the form.
    EngineHarness small([&](EngineOptions& o) {
        init_display_constants(MIN_SCREEN_WIDTH, MIN_SCREEN_HEIGHT);
        o.choose_file = [&](ChooserKind, const std::string&, const fs::path&) {
            return ChosenFile{ChosenFile::Status::CHOSEN, good};
        };
    });
    fs::create_directories(small.family_file().parent_path());
    write_file(small.family_file(), family_file_text(1));
    open_by_key(small);
    enter_number(small, "1234");
    keys(small, {SDLK_RETURN});
    small.settle();
    press(small, "사람 얼굴");
    press(small, "사진 고르기");
    ASSERT_FALSE(area(small).draft_fact().photo.empty());
    small.frame();
    check_layout(small, "a face with its photo, on the smallest window");
    if (const char* dir = std::getenv("HWIRODAM_SHOT_DIR")) {
        IMG_SavePNG(EngineSeam::frame(*small.game),
                    (fs::path(dir) / "native_form_photo_780x560.png").string().c_str());
    }
}

}  // namespace
}  // namespace hwirodam::test
