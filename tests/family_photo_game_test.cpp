// A face with its photo through the real engine: stored by the caregiver's
// store, the photo's pixels read back from the frame on the study screen and
// beside the question; nothing of it in the session log or the answers
// file; and a fact whose photo file went missing still plays, in words.
#include "engine_harness.h"
#include "engine_seam.h"
#include "family/fact_photo.h"
#include "family/family_store.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::EngineHarness;
using test::pixel_at;

constexpr SDL_Color LEFT{190, 40, 40, 255};
constexpr SDL_Color RIGHT{40, 60, 180, 255};

// Red on the left half, blue on the right: colours no screen of the game has.
std::string two_halves(int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Rect left{0, 0, w / 2, h};
    SDL_Rect right{w / 2, 0, w - w / 2, h};
    SDL_FillRect(s.get(), &left, SDL_MapRGB(s->format, LEFT.r, LEFT.g, LEFT.b));
    SDL_FillRect(s.get(), &right, SDL_MapRGB(s->format, RIGHT.r, RIGHT.g, RIGHT.b));
    return photo_png(s.get());
}

FamilyFact face() {
    FamilyFact fact = fill_template(FactKind::PERSON_FACE, "손녀", "하윤");
    fact.wrong = {"서연", "지우", "수아"};
    fact.photo = two_halves(400, 300);
    return fact;
}

bool near(SDL_Surface* s, int x, int y, SDL_Color c) {
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel_at(s, x, y), s->format, &r, &g, &b);
    return std::abs(r - c.r) <= 3 && std::abs(g - c.g) <= 3 && std::abs(b - c.b) <= 3;
}

// The pixels of `c` within `area` of the frame.
int count_of(SDL_Surface* s, const Rect& area, SDL_Color c) {
    int n = 0;
    for (int y = std::max(0, area.y); y < std::min(s->h, area.bottom()); ++y) {
        for (int x = std::max(0, area.x); x < std::min(s->w, area.right()); ++x) {
            if (near(s, x, y, c)) ++n;
        }
    }
    return n;
}

void save_shot(SDL_Surface* frame, const char* name) {
    // Screenshots to look at, when asked for.
    if (const char* dir = std::getenv("HWIRODAM_SHOT_DIR")) {
        IMG_SavePNG(frame, (fs::path(dir) / name).string().c_str());
    }
}

EngineHarness with_face(int width, int height) {
    return EngineHarness([&](EngineOptions& o) {
        init_display_constants(width, height);
        FamilyStore store(*o.family_file, {}, is_kept_photo);
        store.load();
        ASSERT_FALSE(store.add_fact(face()));
        std::mt19937_64 engine(5);
        ASSERT_FALSE(store.set_pin(*make_pin("1234", engine)));
    });
}

TEST(FamilyPhotoGame, TheStudyScreenAndTheQuestionShowThePhoto) {
    struct Case {
        int width;
        int height;
        const char* study_shot;
        const char* question_shot;
    };
    const Case cases[] = {
        {1366, 768, "native_study_photo_1366x768.png", "native_question_photo_1366x768.png"},
        {780, 560, "native_study_photo_780x560.png", "native_question_photo_780x560.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EngineHarness h = with_face(c.width, c.height);
        h.frame();
        h.settle();
        h.key(SDLK_f);
        h.frame();
        ASSERT_TRUE(h.game->level_study_active());
        SDL_Surface* frame = EngineSeam::frame(*h.game);
        save_shot(frame, c.study_shot);
        // Both halves, whole and upright: red left of blue, each as tall as the other.
        const int side = study_photo_side(c.height);
        const int red = count_of(frame, Rect{0, 0, frame->w, frame->h}, LEFT);
        const int blue = count_of(frame, Rect{0, 0, frame->w, frame->h}, RIGHT);
        const int expected = side / 2 * (side * 3 / 4);
        EXPECT_GT(red, expected * 9 / 10);
        EXPECT_GT(blue, expected * 9 / 10);
        EXPECT_LT(red, expected * 11 / 10);

        h.settle();
        h.key(SDLK_SPACE);
        h.frame();
        h.settle();
        const std::optional<Trial> trial = h.game->levels()->get_current_trial();
        ASSERT_TRUE(trial.has_value());
        ASSERT_EQ(trial->prompt, "이 분은 누구신가요?");
        frame = EngineSeam::frame(*h.game);
        save_shot(frame, c.question_shot);
        const PhotoBeside beside = photo_beside(h.game->run_state().prompt_rect);
        const Rect photo = beside.photo;
        EXPECT_GT(count_of(frame, Rect{photo.x, photo.y, photo.w / 2, photo.h}, LEFT),
                  photo.w / 4 * photo.h / 2);
        EXPECT_GT(count_of(frame, Rect{photo.centerx(), photo.y, photo.w / 2, photo.h}, RIGHT),
                  photo.w / 4 * photo.h / 2);
        // Nothing of the photo outside its square: the question's text has its own room.
        EXPECT_EQ(count_of(frame, beside.prompt, LEFT), 0);
        for (const Rect& option : h.game->run_state().option_rects) {
            EXPECT_EQ(count_of(frame, option, LEFT), 0);
        }
    }
}

TEST(FamilyPhotoGame, ThePhotoNeverEntersTheLogsAndAMissingOneLeavesTheFactInWords) {
    EngineHarness h = with_face(1366, 768);
    h.frame();
    h.settle();
    h.key(SDLK_f);
    h.frame();
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    h.settle();
    h.click(h.game->run_state().option_rects.at(static_cast<std::size_t>(h.correct_index())));
    h.frame();
    h.settle();
    h.key(SDLK_ESCAPE);
    h.frame();
    // Every file the game wrote outside the family folder: no photo bytes,
    // no photo file's name.
    const std::string png = face().photo;
    const std::string signature = png.substr(0, 16);
    int files = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(h.family_file().parent_path().parent_path())) {
        if (!entry.is_regular_file() ||
            entry.path().parent_path() == h.family_file().parent_path()) {
            continue;
        }
        ++files;
        const std::string text = test::read_file(entry.path());
        EXPECT_EQ(text.find(signature), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("photo-"), std::string::npos) << entry.path();
    }
    EXPECT_GT(files, 0);

    // The photo's file gone: the game starts, the fact plays without it.
    for (const auto& entry : fs::directory_iterator(h.family_file().parent_path())) {
        if (entry.path().filename().string().rfind("photo-", 0) == 0) fs::remove(entry.path());
    }
    h.restart();
    h.frame();
    // Said on the start screen until a game starts, and in the caregiver's area.
    EXPECT_EQ(
        h.game->renderer().menu_note,
        "가족 이야기의 사진 파일을 찾을 수 없습니다. 보호자 설정에서 사진을 다시 넣어 주세요.");
    h.settle();
    h.key(SDLK_f);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    // The second session opens with the question, cold.
    ASSERT_FALSE(h.game->level_study_active());
    EXPECT_EQ(h.game->levels()->get_current_trial()->prompt, "이 분은 누구신가요?");
    SDL_Surface* frame = EngineSeam::frame(*h.game);
    EXPECT_EQ(count_of(frame, Rect{0, 0, frame->w, frame->h}, LEFT), 0);
    EXPECT_EQ(count_of(frame, Rect{0, 0, frame->w, frame->h}, RIGHT), 0);
}

TEST(FamilyPhotoGame, ADamagedPhotoIsKeptAsideAndSaidOnTheStartScreenUntilAGameStarts) {
    EngineHarness h = with_face(1366, 768);
    fs::path photo;
    for (const auto& entry : fs::directory_iterator(h.family_file().parent_path())) {
        if (entry.path().filename().string().rfind("photo-", 0) == 0) photo = entry.path();
    }
    ASSERT_FALSE(photo.empty());
    test::write_file(photo, "cut");
    h.restart();
    h.frame();
    const fs::path kept = photo.string() + ".damaged";
    EXPECT_EQ(test::read_file(kept), "cut");
    const std::u8string path = kept.u8string();
    EXPECT_EQ(h.game->renderer().menu_note,
              "가족 이야기의 사진 파일이 손상되어 따로 옮겨 두었습니다: " +
                  std::string(path.begin(), path.end()));
    h.settle();
    h.key(SDLK_f);
    h.frame();
    ASSERT_EQ(h.game->run_state().state, GameState::PLAYING);
    h.key(SDLK_ESCAPE);
    h.frame();
    EXPECT_EQ(h.game->renderer().menu_note, "");
}

}  // namespace
}  // namespace hwirodam
