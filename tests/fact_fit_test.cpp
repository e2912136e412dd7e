// Whether a family fact fits the screens, measured with the game's fonts:
// the boxes are those the real play screen lays out on the narrowest window
// at its lowest and tallest, the built-in facts fit them, and each text too
// long for its place, or with a character the font cannot draw, is named.
#include "family/fact_fit.h"
#include "engine_harness.h"
#include "family/fact_photo.h"
#include "language.h"
#include "platform_utils.h"
#include "screens/play_screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace hwirodam {

// Compares the boxes from fact_fit_windows with what a running game lays out, then feeds facts to
// FactFit::check and compares the whole list of problems, order included. The check tests build on
// those same boxes, so a failure in a box test should be settled before the text cases are
// believed. One FactFit is shared by the fixture's tests, while each test makes its own facts,
// mostly by altering medicine(). GoogleTest finds PrintTo through the namespace of its argument,
// so it must stay in hwirodam but outside the unnamed namespace to be used when a comparison
// fails.
void PrintTo(const FactProblem& p, std::ostream* os) {
    *os << "{field " << static_cast<int>(p.field) << ", " << p.index << ", " << p.message_key
        << "}";
}

namespace {

using test::EngineHarness;

// A style that is absent gives -1, so the comparison fails with a number to read instead of the
// test crashing on a null pointer.
int int_of(const StyleValue* value) { return value ? static_cast<int>(value->i) : -1; }

FamilyFact medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    // The order matters to the cases below, which replace wrong[1] or wrong[2] and expect that
    // same index in the problem.
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

// The boxes are where the game really draws the fact, on both windows.
TEST(FactFitBoxes, AreTheRoomThePlayScreenGivesOnTheNarrowestWindows) {
    const std::vector<FactFitBoxes> windows = fact_fit_windows(1);
    ASSERT_EQ(windows.size(), 2u);
    // The order must match fact_fit_windows, since windows[i] is compared with a game opened at
    // heights[i]: the lowest first, the tallest second.
    const int heights[] = {MIN_SCREEN_HEIGHT, MAX_SCREEN_HEIGHT};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(heights[i]);
        const FactFitBoxes& boxes = windows[i];
        EngineHarness h(MIN_SCREEN_WIDTH, heights[i], true);
        h.key(SDLK_RETURN);
        h.frame();
        // Return and one frame must have led to the study screen. Stopping here keeps the block
        // checks below from measuring some other screen.
        ASSERT_TRUE(h.game->level_study_active());
        const auto blocks = h.game->_build_web_content_blocks();
        ASSERT_EQ(blocks.size(), 4u);
        // Title, sentence, reminder, hint: the sentence's row is the second.
        EXPECT_EQ(blocks[1].w, boxes.sentence_width);
        EXPECT_EQ(blocks[1].h, boxes.sentence_row_height);
        EXPECT_EQ(int_of(blocks[1].find("fontSize")), boxes.sentence_font_size);
        // The reminder starts right under the room kept for the sentence, so the distance between
        // their tops is all the sentence's rows: two rows of 40 would put it 80 lower.
        EXPECT_EQ(blocks[2].y - blocks[1].y, boxes.sentence_rows * boxes.sentence_row_height);
        // This size follows the window, as the check after the loop needs two different values, so
        // it is read only once this pass's harness has been set up.
        EXPECT_EQ(boxes.medium_font_size, FONT_SIZE_MEDIUM);
        EXPECT_EQ(h.game->run_state().prompt_rect.w, boxes.prompt_width);
        // Without this, an empty list would let the loop below pass with no button measured.
        ASSERT_FALSE(h.game->run_state().option_rects.empty());
        for (const Rect& option : h.game->run_state().option_rects)
            EXPECT_EQ(option.w, boxes.option_width);
    }
    // The taller window draws larger, so it is the tighter one for widths.
    EXPECT_GT(windows[1].medium_font_size, windows[0].medium_font_size);
    // Equal buttons with larger letters are what lets AnOptionFitsUpToItsRoomExactly measure with
    // windows[1] alone.
    EXPECT_EQ(windows[0].option_width, windows[1].option_width);
}

// The static fit is made before the first test's fixture object and deleted after the last one,
// while sdl is made anew for each test. So fit lives across several sessions, and a test must not
// change or replace it.
class FactFitTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { fit = new FactFit(fact_fit_windows(1)); }
    static void TearDownTestSuite() {
        delete fit;
        fit = nullptr;
    }
    static FactFit* fit;
    test::SdlSession sdl;
};
FactFit* FactFitTest::fit = nullptr;

TEST_F(FactFitTest, TheGamesOwnFactsAndTheTemplatesFit) {
    // A built-in entry is turned into a FamilyFact of kind FREE. The photo is not given and stays
    // empty, so the boxes without a photo apply.
    for (const FactEntry& f : FACTS) {
        EXPECT_TRUE(fit->check({f.fact, f.question, f.answer, f.wrong, FactKind::FREE}).empty())
            << f.fact;
    }
    EXPECT_TRUE(fit->check(medicine()).empty());
    std::mt19937_64 engine(4);
    for (const FactTemplate& t : FACT_TEMPLATES) {
        // Each suggestion takes its turn as the answer, so it is measured for a button whatever
        // the draw of wrong answers brings. The fixed seed repeats the same draws on each run.
        for (const std::string& answer : suggestion_list(t.kind)) {
            FamilyFact fact = fill_template(t.kind, t.subject, answer);
            fact.wrong = suggest_wrong_answers(t.kind, answer, {}, engine);
            EXPECT_TRUE(fit->check(fact).empty()) << fact.fact;
        }
    }
}

TEST_F(FactFitTest, EachTextTooLongOrNotDrawableIsNamedWithItsMessage) {
    struct Case {
        const char* what;
        FamilyFact fact;
        std::vector<FactProblem> problems;
    };
    // Each call starts from a fresh medicine(), which fits as it stands, so the problems in a case
    // come from its own change and cases cannot affect each other.
    auto with = [](auto change) {
        FamilyFact fact = medicine();
        change(fact);
        return fact;
    };
    // The two literals join into one text with no line break in it, so its lines come from
    // wrapping at the sentence's width alone.
    const std::string long_sentence =
        "약은 아침 아홉 시와 점심 열두 시와 저녁 일곱 시와 밤 열 시에 물 한 컵과 함께 꼭 "
        "챙겨서 드시고 다 드신 뒤에는 달력에 표시해 두세요.";
    const Case cases[] = {
        {"a sentence of three lines",
         with([&](FamilyFact& f) { f.fact = long_sentence; }),
         {{FactField::FACT, 0, "family_sentence_too_long"}}},
        {"one word wider than the row",
         with([](FamilyFact& f) { f.fact = "약은가나다라마바사아자차카타파하가나다라마바사아"; }),
         {{FactField::FACT, 0, "family_sentence_too_long"}}},
        {"a question of three lines",
         with([](FamilyFact& f) {
             f.question =
                 "아침에 일어나서 세수를 하고 밥을 드신 다음에 드시는 약은 몇 시에 "
                 "드시기로 했는지 기억나시나요?";
         }),
         {{FactField::QUESTION, 0, "family_question_too_long"}}},
        {"an answer wider than its button",
         with([](FamilyFact& f) { f.answer = "아침 아홉 시 반부터 열 시 반 사이에"; }),
         {{FactField::ANSWER, 0, "family_option_too_long"}}},
        {"a wrong answer wider than its button",
         with([](FamilyFact& f) { f.wrong[1] = "저녁 일곱 시 반부터 여덟 시 반 사이에"; }),
         {{FactField::WRONG, 1, "family_option_too_long"}}},
        {"a picture character the font lacks",
         with([](FamilyFact& f) { f.fact = "약은 아침 아홉 시에 드세요. \U0001F48A"; }),
         {{FactField::FACT, 0, "family_missing_glyph"}}},
        {"a Thai letter the font lacks",
         with([](FamilyFact& f) { f.wrong[2] = "밤 \u0e01"; }),
         {{FactField::WRONG, 2, "family_missing_glyph"}}},
        {"two fields at once",
         with([](FamilyFact& f) {
             f.answer = "아침 아홉 시 반부터 열 시 반 사이에";
             // The question is changed after the answer but expected before it: problems come in
             // the order of the fields, not of the changes.
             f.question = "약은 몇 시에 \U0001F48A";
         }),
         {{FactField::QUESTION, 0, "family_missing_glyph"},
          {FactField::ANSWER, 0, "family_option_too_long"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fit->check(c.fact), c.problems);
    }
    // FactFit::check gives only message keys, so the words the caregiver reads are compared
    // separately here.
    const LanguageManager language;
    EXPECT_EQ(language.get_text("family_sentence_too_long"),
              "문장이 외우기 화면에 다 들어가지 않습니다. 더 짧게 적어 주세요.");
    EXPECT_EQ(language.get_text("family_question_too_long"),
              "질문이 두 줄을 넘습니다. 더 짧게 적어 주세요.");
    EXPECT_EQ(language.get_text("family_option_too_long"),
              "답이 단추에 다 들어가지 않습니다. 더 짧게 적어 주세요.");
    EXPECT_EQ(language.get_text("family_missing_glyph"),
              "화면에 나타낼 수 없는 글자가 있습니다. 다른 글자로 적어 주세요.");
}

// The edge is where the font says: an answer just inside its room passes and
// one character more does not.
TEST_F(FactFitTest, AnOptionFitsUpToItsRoomExactly) {
    const std::vector<FactFitBoxes> windows = fact_fit_windows(1);
    const Font font = load_ui_font(windows[1].medium_font_size);
    // The inset is taken off once for each side: a button 200 wide with an inset of 10 would leave
    // 180 for the text.
    const int room = windows[1].option_width - 2 * OPTION_TEXT_INSET;
    // Grows until one more 가 would pass the room. A width equal to the room still counts as
    // fitting, so this ends as the longest run that fits.
    std::string answer;
    while (font.measure(answer + "가") <= room) answer += "가";
    FamilyFact fact = medicine();
    fact.answer = answer;
    EXPECT_TRUE(fit->check(fact).empty());
    fact.answer = answer + "가";
    EXPECT_EQ(fit->check(fact),
              (std::vector<FactProblem>{{FactField::ANSWER, 0, "family_option_too_long"}}));
}

// With a photo the boxes are where the family game draws a photo fact's
// texts, beside and below its photo, on both windows.
TEST(FactFitBoxes, WithAPhotoAreTheRoomThePhotoLeaves) {
    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, 400, 300, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(picture.get(), nullptr, SDL_MapRGB(picture->format, 90, 120, 150));
    FamilyFact face = fill_template(FactKind::PERSON_FACE, "손녀", "하윤");
    face.wrong = {"서연", "지우", "수아"};
    face.photo = photo_png(picture.get());
    // The same windows without a photo, kept to show further down that the photo really narrows
    // the question.
    const std::vector<FactFitBoxes> plain = fact_fit_windows(1);
    const std::vector<FactFitBoxes> windows = fact_fit_windows(1, true);
    ASSERT_EQ(windows.size(), 2u);
    const int heights[] = {MIN_SCREEN_HEIGHT, MAX_SCREEN_HEIGHT};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(heights[i]);
        EngineHarness h(MIN_SCREEN_WIDTH, heights[i], true);
        h.frame();
        // The family game is started directly, with no Return key as in the test without a photo,
        // and needs a frame before its study screen is read.
        ASSERT_TRUE(h.game->start_family_game(to_fact_table({face})));
        h.frame();
        ASSERT_TRUE(h.game->level_study_active());
        const auto study = h.game->_build_web_content_blocks();
        ASSERT_EQ(study.size(), 4u);
        EXPECT_EQ(study[1].text, face.fact);
        EXPECT_EQ(study[1].w, windows[i].sentence_width);
        EXPECT_EQ(study[1].h, windows[i].sentence_row_height);
        EXPECT_EQ(int_of(study[1].find("fontSize")), windows[i].sentence_font_size);
        // The photo stands between the title and the sentence.
        const std::optional<Rect> photo = h.game->_web_photo_rect();
        ASSERT_TRUE(photo.has_value());
        EXPECT_LE(photo->bottom(), study[1].y);
        EXPECT_GE(photo->y, study[0].y + study[0].h);
        h.settle();
        // Space leaves the study screen once it has settled, and the next frame lays out the
        // trial, where the question is the first block.
        h.key(SDLK_SPACE);
        h.frame();
        const auto trial = h.game->_build_web_content_blocks();
        ASSERT_FALSE(trial.empty());
        EXPECT_EQ(trial[0].text, face.question);
        EXPECT_EQ(trial[0].w, windows[i].prompt_width);
        EXPECT_LT(windows[i].prompt_width, plain[i].prompt_width);
        const std::optional<Rect> beside = h.game->_web_photo_rect();
        ASSERT_TRUE(beside.has_value());
        EXPECT_LE(beside->right(), trial[0].x);
    }
}

// The photo's room is taken from the question's: one that fits beside no
// photo may not fit beside one, and is refused only for a fact with a photo.
TEST_F(FactFitTest, AQuestionBesideAPhotoHasTheRoomThePhotoLeaves) {
    const FactFit with_photos(fact_fit_windows(1), fact_fit_windows(1, true));
    FamilyFact plain = medicine();
    FamilyFact face = medicine();
    // This is no real picture, yet the last check below passes: being non-empty is enough to
    // choose the boxes with a photo.
    face.photo = "a photo";
    // The longest question of each that fits, a word at a time.
    std::string question;
    std::string longest_plain;
    std::string longest_beside;
    for (int n = 0; n < 200; ++n) {
        // Each step adds one character, four 가 and then a space, so the text can wrap between
        // words. The last text that passes is the one kept.
        question += n % 5 == 4 ? " " : "가";
        plain.question = face.question = question;
        if (with_photos.check(plain).empty()) longest_plain = question;
        if (with_photos.check(face).empty()) longest_beside = question;
    }
    ASSERT_GT(longest_beside.size(), 0u);
    // Sizes are in bytes and 가 takes three in UTF-8, so the margin of 6 is two syllables.
    ASSERT_GT(longest_plain.size(), longest_beside.size() + 6);
    face.question = longest_plain;
    EXPECT_EQ(with_photos.check(face),
              (std::vector<FactProblem>{{FactField::QUESTION, 0, "family_question_too_long"}}));
    face.question = longest_beside;
    EXPECT_TRUE(with_photos.check(face).empty());
}

TEST_F(FactFitTest, MissingGlyphsAreListedOnceInOrder) {
    EXPECT_TRUE(fit->missing_glyphs("약은 아침 아홉 시에 드세요.").empty());
    // The repeated picture character is listed once, and it stays ahead of the Thai letter
    // although its code is higher: the order is that of first appearance, not a sorted one.
    EXPECT_EQ(fit->missing_glyphs("가\U0001F48A나\U0001F48A\u0e01"),
              (std::vector<char32_t>{0x1F48A, 0x0E01}));
}

}  // namespace
}  // namespace hwirodam
