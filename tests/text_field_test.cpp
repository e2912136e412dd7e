// Typing into a caregiver's field through SDL's own event queue: a Korean
// input method's composition shown while a syllable is built, backspace,
// the cursor, paste; the typed answer stored as a family fact; and the
// field drawn with its caret and its composition where the font puts them.
#include "family/text_field.h"
#include "family/family_store.h"
#include "platform_utils.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;

// Builds SDL events by hand and runs them through SDL's queue into a TextField, then compares what
// the field shows, its committed text and its cursor after the keys. The fixture's type() pushes
// one event, drains the queue and records shown_text() before pushing the next, so each
// intermediate state of a composition can be checked. Cursor positions are byte offsets into
// UTF-8, where a Hangul syllable takes three bytes. The drawing tests skip the queue: they call
// handle_event() directly, take positions from text_field_view(), and read single pixels back from
// a software surface.
SDL_Event text_input(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

// An event with empty text stands for an input method that has dropped its composition. The struct
// starts zeroed and the copy leaves out the last byte, so the text stays null-terminated even when
// it is cut to the buffer's size. The start position is 1 inside a composition and 0 for an empty
// one.
SDL_Event text_editing(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
    e.edit.start = static_cast<Sint32>(std::strlen(text) > 0 ? 1 : 0);
    return e;
}

// The modifier defaults to none, so a case that needs Ctrl, Alt or Cmd must name it. Only the key
// press is built, without the text event a real letter key would also bring: key_down(SDLK_a)
// alone types nothing.
SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// The SDL session is a member, so it is constructed before SetUp() and destroyed after TearDown(),
// and SDL is still there when text input is stopped.
class TextFieldEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        // Events left in the queue by an earlier test or by start-up would otherwise be polled in
        // type() and, if their type matched, reach the field.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_StartTextInput();
    }
    void TearDown() override { SDL_StopTextInput(); }

    // Through SDL's queue, as the game's loop receives them; returns what
    // the field showed after each event.
    std::vector<std::string> type(TextField& field, const std::vector<SDL_Event>& events) {
        std::vector<std::string> shown;
        for (SDL_Event e : events) {
            // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it
            // and a negative value is an error. Either would leave the list of shown texts one
            // short.
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            SDL_Event got{};
            while (SDL_PollEvent(&got)) {
                // SDL may queue events of its own, such as window or clipboard changes. They are
                // polled and dropped here, so that the result has one entry for each pushed event.
                if (got.type == e.type) {
                    field.handle_event(got);
                    shown.push_back(field.shown_text());
                }
            }
        }
        return shown;
    }

    test::SdlSession sdl;
};

// What a two-set Korean keyboard sends for "아침 아홉 시": each jamo grows
// the syllable being composed, and a syllable is committed when the next
// one begins or a space ends it.
std::vector<SDL_Event> korean_ime_typing_achim_ahop_si() {
    // A final consonant can move on to the next syllable: "앛" is composed, but "아" is what gets
    // committed, and the ㅊ comes back at the head of "치". No empty editing event follows a commit,
    // so the field has to clear the composition itself when text arrives.
    return {
        text_editing("ㅇ"), text_editing("아"), text_editing("앛"), text_input("아"),
        text_editing("치"), text_editing("침"), text_input("침"),   text_input(" "),
        text_editing("ㅇ"), text_editing("아"), text_editing("앟"), text_input("아"),
        text_editing("호"), text_editing("홉"), text_input("홉"),   text_input(" "),
        text_editing("ㅅ"), text_editing("시"), text_input("시"),
    };
}

TEST_F(TextFieldEvents, AKoreanInputMethodsCompositionShowsWhileTyping) {
    TextField field;
    const std::vector<std::string> shown = type(field, korean_ime_typing_achim_ahop_si());
    // One entry per event, nineteen in all. The composition is shown behind the committed text, so
    // "아침" appears twice in a row: first with "침" still being composed, then with it committed.
    const std::vector<std::string> expected = {
        "ㅇ",         "아",           "앛",           "아",           "아치",
        "아침",       "아침",         "아침 ",        "아침 ㅇ",      "아침 아",
        "아침 앟",    "아침 아",      "아침 아호",    "아침 아홉",    "아침 아홉",
        "아침 아홉 ", "아침 아홉 ㅅ", "아침 아홉 시", "아침 아홉 시",
    };
    EXPECT_EQ(shown, expected);
    // Once the last syllable is committed nothing is left in the composition, and the cursor
    // stands at byte 17: five syllables of three bytes and two spaces.
    EXPECT_EQ(field.text(), "아침 아홉 시");
    EXPECT_TRUE(field.composition().empty());
    EXPECT_EQ(field.cursor(), field.text().size());
}

TEST_F(TextFieldEvents, TypedAnswerBecomesAStoredFact) {
    TextField subject;
    type(subject, {text_editing("ㅇ"), text_editing("야"), text_editing("약"), text_input("약")});
    TextField answer;
    type(answer, korean_ime_typing_achim_ahop_si());

    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, subject.text(), answer.text());
    // A fixed seed makes the suggested wrong answers the same in every run.
    std::mt19937_64 engine(8);
    fact.wrong = suggest_wrong_answers(fact.kind, fact.answer, {}, engine);
    test::TempDir dir;
    FamilyStore store(dir.path() / "family_facts.json");
    store.load();
    // add_fact() gives back something only when it fails, so false here means the fact was stored.
    ASSERT_FALSE(store.add_fact(fact));

    // A second store on the same path has to read the file, so the checks below cover what reached
    // the disk and not what the first store holds in memory.
    FamilyStore again(dir.path() / "family_facts.json");
    again.load();
    ASSERT_EQ(again.record().facts.size(), 1u);
    EXPECT_EQ(again.record().facts[0].fact, "약은 아침 아홉 시에 드세요.");
    EXPECT_EQ(again.record().facts[0].question, "약은 몇 시에 드시기로 했나요?");
    EXPECT_EQ(again.record().facts[0].answer, "아침 아홉 시");
}

TEST_F(TextFieldEvents, KeysEditByWholeCharacters) {
    // The text and the cursor are what the field must hold after the events. The cursor counts
    // bytes: "하윤 할머니" is 16 (five syllables and a space), and taking off the last syllable leaves
    // 13.
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        const char* text;
        std::size_t cursor;
    };
    // In the third case the cursor goes from 16 to 13 to 10, and the new syllable moves it to 13
    // again. The composing cases check text(), which leaves the composition out: backspace and
    // left must change neither the text nor the cursor while "ㄴ" is pending.
    const Case cases[] = {
        {"backspace takes a whole syllable", {key_down(SDLK_BACKSPACE)}, "하윤 할머", 13},
        {"backspace at the start does nothing",
         {key_down(SDLK_HOME), key_down(SDLK_BACKSPACE)},
         "하윤 할머니",
         0},
        {"left twice and a letter",
         {key_down(SDLK_LEFT), key_down(SDLK_LEFT), text_input("께")},
         "하윤 할께머니",
         13},
        {"home, delete, end",
         {key_down(SDLK_HOME), key_down(SDLK_DELETE), key_down(SDLK_END)},
         "윤 할머니",
         13},
        {"right past the end stays", {key_down(SDLK_RIGHT)}, "하윤 할머니", 16},
        {"keys go to the input method while composing",
         {text_editing("ㄴ"), key_down(SDLK_BACKSPACE), key_down(SDLK_LEFT)},
         "하윤 할머니",
         16},
        {"an emptied composition gives the keys back",
         {text_editing("ㄴ"), text_editing(""), key_down(SDLK_BACKSPACE)},
         "하윤 할머",
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A field built with text starts with its cursor at the end, which the expected offsets
        // rely on; cases that work from the front press Home first.
        TextField field("하윤 할머니");
        type(field, c.events);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.cursor(), c.cursor);
    }
}

// Ctrl+A chooses the whole text for what comes next to replace; Ctrl (or
// Alt) with Backspace, Delete and the arrows goes a word at a time.
TEST_F(TextFieldEvents, SelectAllAndWholeWords) {
    // Here shown is compared with shown_text(), so a composition counts as well, while the cursor
    // still counts committed bytes only. That is why the case that begins a syllable over a
    // selection expects "ㅅ" with the cursor at 0.
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        const char* shown;
        std::size_t cursor;
        bool selected;
    };
    // Set once before the table runs, for the one case that pastes. "서윤" is six bytes, hence that
    // case's cursor.
    ASSERT_EQ(SDL_SetClipboardText("서윤"), 0) << SDL_GetError();
    // The start text is 20 bytes: "하윤" ends at 6, "할머니" runs from 7 to 16 and "댁" from 17 to 20.
    // Going left stops at the start of a word (20, 17, 7) and going right at its end (0 to 6). A
    // second Ctrl+Backspace at 17 therefore takes the space and the word before it, and leaves 7
    // bytes.
    const Case cases[] = {
        {"ctrl+backspace takes the last word",
         {key_down(SDLK_BACKSPACE, KMOD_LCTRL)},
         "하윤 할머니 ",
         17,
         false},
        {"twice takes the gap and the word before",
         {key_down(SDLK_BACKSPACE, KMOD_LCTRL), key_down(SDLK_BACKSPACE, KMOD_RCTRL)},
         "하윤 ",
         7,
         false},
        {"alt+backspace as on a Mac",
         {key_down(SDLK_BACKSPACE, KMOD_LALT)},
         "하윤 할머니 ",
         17,
         false},
        {"ctrl+delete from the start",
         {key_down(SDLK_HOME), key_down(SDLK_DELETE, KMOD_LCTRL)},
         " 할머니 댁",
         0,
         false},
        {"ctrl+left and a letter",
         {key_down(SDLK_LEFT, KMOD_LCTRL), key_down(SDLK_LEFT, KMOD_LCTRL), text_input("큰")},
         "하윤 큰할머니 댁",
         10,
         false},
        {"ctrl+right from the start",
         {key_down(SDLK_HOME), key_down(SDLK_RIGHT, KMOD_LCTRL)},
         "하윤 할머니 댁",
         6,
         false},
        {"ctrl+a chooses all", {key_down(SDLK_a, KMOD_LCTRL)}, "하윤 할머니 댁", 20, true},
        {"cmd+a as well", {key_down(SDLK_a, KMOD_LGUI)}, "하윤 할머니 댁", 20, true},
        {"a plain a chooses nothing", {key_down(SDLK_a)}, "하윤 할머니 댁", 20, false},
        {"typed text replaces all",
         {key_down(SDLK_a, KMOD_LCTRL), text_input("댁")},
         "댁",
         3,
         false},
        {"a syllable begun replaces all",
         {key_down(SDLK_a, KMOD_LCTRL), text_editing("ㅅ")},
         "ㅅ",
         0,
         false},
        {"backspace empties it",
         {key_down(SDLK_a, KMOD_LCTRL), key_down(SDLK_BACKSPACE)},
         "",
         0,
         false},
        {"delete empties it", {key_down(SDLK_a, KMOD_LCTRL), key_down(SDLK_DELETE)}, "", 0, false},
        {"paste replaces all",
         {key_down(SDLK_a, KMOD_LCTRL), key_down(SDLK_v, KMOD_LCTRL)},
         "서윤",
         6,
         false},
        {"left lets it go at the start",
         {key_down(SDLK_a, KMOD_LCTRL), key_down(SDLK_LEFT), text_input("큰")},
         "큰하윤 할머니 댁",
         3,
         false},
        {"end lets it go at the end",
         {key_down(SDLK_a, KMOD_LCTRL), key_down(SDLK_END), text_input("에")},
         "하윤 할머니 댁에",
         23,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextField field("하윤 할머니 댁");
        type(field, c.events);
        EXPECT_EQ(field.shown_text(), c.shown);
        EXPECT_EQ(field.cursor(), c.cursor);
        EXPECT_EQ(field.all_selected(), c.selected);
    }
    // Nothing to choose in an empty field.
    TextField empty;
    // Were an empty field to count as selected, the flag would be set with no text for it to
    // cover.
    type(empty, {key_down(SDLK_a, KMOD_LCTRL)});
    EXPECT_FALSE(empty.all_selected());
}

TEST_F(TextFieldEvents, PasteTakesTheClipboardAsOneLine) {
    struct Case {
        const char* clipboard;
        const char* text;
    };
    // A CR LF pair becomes one space, and so does a line feed at the end or a tab. The bell
    // character and the byte 0xFF, which cannot occur in UTF-8, are dropped without leaving a gap.
    const Case cases[] = {
        {"현관 서랍", "열쇠: 현관 서랍"},
        {"현관\r\n서랍\n", "열쇠: 현관 서랍 "},
        {"현관\t서랍\x07", "열쇠: 현관 서랍"},
        {"현관 \xff서랍", "열쇠: 현관 서랍"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        ASSERT_EQ(SDL_SetClipboardText(c.clipboard), 0) << SDL_GetError();
        TextField field("열쇠: ");
        type(field, {key_down(SDLK_v, KMOD_LCTRL)});
        EXPECT_EQ(field.text(), c.text);
    }
    // A plain v is a letter for the input method, not a paste.
    TextField field("가");
    // The clipboard still holds the last case's text, so a paste by mistake would show up in the
    // field.
    type(field, {key_down(SDLK_v)});
    EXPECT_EQ(field.text(), "가");
}

TEST(TextFieldText, NeverHoldsMoreThanItsBytesNorHalfACharacter) {
    TextField field;
    std::string long_text;
    // 200 syllables are 600 bytes, more than the field takes.
    for (int i = 0; i < 200; ++i) long_text += "가";
    field.insert(long_text);
    EXPECT_LE(field.text().size(), TextField::MAX_BYTES);
    EXPECT_EQ(field.text().size() % 3, 0u);
    // The length is the limit rounded down to whole three-byte syllables. With a limit of 100,
    // say, 33 syllables or 99 bytes would stay, and the last byte would be left unused rather than
    // filled with part of a character.
    EXPECT_EQ(field.text().size(), TextField::MAX_BYTES / 3 * 3);
    // Fewer than three bytes are free now, so another syllable must be refused whole.
    field.insert("나");
    EXPECT_EQ(field.text().size(), TextField::MAX_BYTES / 3 * 3);
}

// Works only for surfaces with four bytes a pixel, such as the ARGB8888 ones made below. The pitch
// is in bytes, so the row offset is divided by four to index 32-bit values: with a pitch of 2560,
// row 65 starts at index 41600.
Color pixel(SDL_Surface* s, int x, int y) {
    Uint8 r = 0, g = 0, b = 0;
    const Uint32 value = static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x];
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return Color{r, g, b};
}

TEST(TextFieldDrawing, CaretCompositionAndOutlineWhereTheFontPutsThem) {
    test::SdlSession sdl;
    const Font font = load_ui_font(40);
    const Rect rect{20, 20, 600, 90};
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 640, 130, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(surface);

    TextField field("아침");
    SDL_Event editing = text_editing("앟");
    field.handle_event(editing);
    const TextFieldView view = text_field_view(field, font, rect);
    EXPECT_EQ(view.text_x, rect.x + TEXT_FIELD_INSET);
    EXPECT_EQ(view.composition_x, view.text_x + font.measure("아침"));
    EXPECT_EQ(view.composition_w, font.measure("앟"));
    // The caret comes after the composition, measured over the committed and composed text as one
    // string.
    EXPECT_EQ(view.caret_x, view.text_x + font.measure("아침앟"));

    // Repeats the vertical centring of the text in the field, so that the underline can be looked
    // for at the right row.
    const int text_top = rect.y + (rect.h - font.height()) / 2;
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        // Refilled on each pass, so the caret and outline of the focused pass cannot be read again
        // in the unfocused one.
        SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 248, 249, 254));
        draw_text_field(surface.get(), rect, field, font, focused);
        const int mid = rect.y + rect.h / 2;
        EXPECT_EQ(pixel(surface.get(), rect.x + 1, mid),
                  focused ? COLORS.ACCENT : COLORS.PANEL_BORDER);
        // The caret stands right of the text, where no glyph reaches.
        EXPECT_EQ(pixel(surface.get(), view.caret_x + 1, mid),
                  focused ? COLORS.BLACK : COLORS.WHITE);
        EXPECT_EQ(pixel(surface.get(), view.caret_x + TEXT_FIELD_CARET + 2, mid), COLORS.WHITE);
        // The composition is underlined, the committed text is not.
        const int underline = text_top + font.height() - 2;
        EXPECT_EQ(pixel(surface.get(), view.composition_x + view.composition_w / 2, underline),
                  COLORS.HEADER);
        // A glyph may reach this row, so the check rules out only the underline's colour and does
        // not ask for white.
        EXPECT_NE(pixel(surface.get(), view.text_x + 2, underline), COLORS.HEADER);
    }
}

// The chosen text lies on the selection's soft blue, from its first letter
// to its last; let go, the field is white again.
TEST(TextFieldDrawing, AllChosenShowsOnSoftBlue) {
    test::SdlSession sdl;
    const Font font = load_ui_font(40);
    const Rect rect{20, 20, 600, 90};
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 640, 130, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(surface);
    TextField field("하윤 할머니");
    // One view serves both passes, because Ctrl+A and End both leave the cursor at the end of the
    // text and the text does not move.
    const TextFieldView view = text_field_view(field, font, rect);
    // The second row of the text's line, near its top edge, to meet the background behind the
    // glyphs rather than their ink.
    const int top = rect.y + (rect.h - font.height()) / 2 + 1;
    const int right = view.text_x + font.measure(field.text());
    for (bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "chosen" : "let go");
        field.handle_event(chosen ? key_down(SDLK_a, KMOD_LCTRL) : key_down(SDLK_END));
        ASSERT_EQ(field.all_selected(), chosen);
        // The surface is not cleared between the passes, so white in the second one shows that
        // drawing the field paints over the old selection.
        draw_text_field(surface.get(), rect, field, font, true);
        EXPECT_EQ(pixel(surface.get(), view.text_x + 1, top),
                  chosen ? COLORS.SOFT_BLUE : COLORS.WHITE);
        EXPECT_EQ(pixel(surface.get(), right - 2, top), chosen ? COLORS.SOFT_BLUE : COLORS.WHITE);
        // Far enough right to clear the caret, which stands at the end of the text while the field
        // is focused.
        EXPECT_EQ(pixel(surface.get(), right + TEXT_FIELD_CARET + 3, top), COLORS.WHITE);
    }
}

TEST(TextFieldDrawing, ALongTextScrollsSoTheCaretStaysInside) {
    test::SdlSession sdl;
    const Font font = load_ui_font(40);
    const Rect rect{0, 0, 300, 80};
    TextField field("약은 아침 아홉 시에 드세요 그리고 저녁에도");
    const TextFieldView view = text_field_view(field, font, rect);
    // The text is wider than the field, so the caret is held at the right inset and the text's
    // start is worked back from it, which may put text_x left of the field.
    EXPECT_EQ(view.caret_x, rect.right() - TEXT_FIELD_INSET);
    EXPECT_EQ(view.text_x, view.caret_x - font.measure(field.text()));
    // Back at the start, the text starts at the inset again.
    SDL_Event home = key_down(SDLK_HOME);
    field.handle_event(home);
    EXPECT_EQ(text_field_view(field, font, rect).text_x, rect.x + TEXT_FIELD_INSET);
}

}  // namespace
}  // namespace hwirodam
