// The family's facts as the page reaches them, natively: the number chosen
// twice is kept as the game's salted hash, the facts go through the game's
// own store and checks, the page's stored text opens as the store's file,
// and the preview's texts are the very blocks the family game then records.
#include "browser/web_session_family.h"
#include "engine_harness.h"
#include "family/fact_photo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace hwirodam::test {
namespace {

using nlohmann::json;

// Gives each page another number, so two pages in one test do not share a seed, while a repeated
// run in the same order gets the same seeds again.
unsigned next_seed() {
    static unsigned n = 0;
    return ++n;
}

// One page of its own: its own folder and its own random words.
struct Page {
    // dir stands first because members are made in this order and family's path is taken from it.
    // On the way out family is destroyed before dir.
    TempDir dir;
    std::seed_seq seed{next_seed(), 7u};
    PageFamily family{dir.path() / "family" / "family_facts.json", seed};

    // The file's text and the export come as they are, not as JSON values.
    std::string raw(const json& request) {
        return page_family_call(nullptr, family, request.dump());
    }
    json call(const json& request, ChoiceGame* game = nullptr) {
        const std::string out = page_family_call(game, family, request.dump());
        // An empty answer, true and false stay plain texts here, so tests compare with "true" and
        // not with a JSON boolean. Other answers must parse as JSON, or the call throws.
        return out.empty() || out == "true" || out == "false" ? json(out) : json::parse(out);
    }
    json open_with_pin(const std::string& stored = "") {
        call({{"op", "open"}, {"stored", stored}});
        // A page without a stored number has one chosen, which takes the digits twice; a page
        // whose stored text holds a number takes them once.
        if (call({{"op", "state"}})["step"] == "choose") {
            call({{"op", "enter"}, {"digits", "2468"}});
            return call({{"op", "enter"}, {"digits", "2468"}});
        }
        return call({{"op", "enter"}, {"digits", "2468"}});
    }
};

json medicine(Page& page) {
    // fill makes the sentence and the question from kind, subject and answer; the wrong answers
    // are set by hand, so the tests know them. The fact is not yet in the page's list: that takes
    // an add.
    json fact = page.call(
        {{"op", "fill"}, {"kind", "medicine_time"}, {"subject", "약"}, {"answer", "아침 아홉 시"}});
    fact["wrong"] = {"낮 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

TEST(PageFamily, TheNumberIsChosenTwiceAndKeptAsTheGamesSaltedHash) {
    Page page;
    json state = page.call({{"op", "open"}, {"stored", ""}});
    EXPECT_EQ(state["step"], "choose");
    EXPECT_EQ(state["prompt"],
              "보호자 번호로 쓸 숫자 네 자리를 정해 주세요. 정한 번호는 종이에 적어 잘 두세요.");
    EXPECT_EQ(page.call({{"op", "enter"}, {"digits", "12a4"}})["message"],
              "숫자 네 자리를 눌러 주세요.");
    page.call({{"op", "enter"}, {"digits", "1234"}});
    json mismatch = page.call({{"op", "enter"}, {"digits", "1235"}});
    EXPECT_EQ(mismatch["message"], "처음 정한 번호와 다릅니다. 다시 정해 주세요.");
    EXPECT_EQ(mismatch["state"]["step"], "choose");
    page.call({{"op", "enter"}, {"digits", "1234"}});
    EXPECT_EQ(page.call({{"op", "enter"}, {"digits", "1234"}})["state"]["step"], "open");

    const std::string stored = page.raw({{"op", "file"}});
    const json file = json::parse(stored);
    const std::string salt = file["caregiver"]["salt"];
    EXPECT_EQ(salt.size(), 32u);
    EXPECT_EQ(file["caregiver"]["hash"], sha256_hex(salt + "1234"));
    EXPECT_EQ(stored.find("1234"), std::string::npos);

    // The page hands its stored text back on the next visit: the number is asked.
    Page next;
    EXPECT_EQ(next.call({{"op", "open"}, {"stored", stored}})["step"], "ask");
    EXPECT_EQ(next.call({{"op", "add"}, {"fact", medicine(next)}})["message"],
              "보호자 번호 네 자리를 눌러 주세요.");
    EXPECT_EQ(next.call({{"op", "enter"}, {"digits", "4321"}})["message"],
              "번호가 맞지 않습니다. 다시 눌러 주세요.");
    EXPECT_EQ(next.call({{"op", "enter"}, {"digits", "1234"}})["state"]["step"], "open");
}

TEST(PageFamily, AForgottenNumberIsReplacedWithTheFactsKept) {
    Page page;
    page.open_with_pin();
    ASSERT_EQ(page.call({{"op", "add"}, {"fact", medicine(page)}})["message"], "");
    const std::string stored = page.raw({{"op", "file"}});

    Page next;
    next.call({{"op", "open"}, {"stored", stored}});
    EXPECT_EQ(next.call({{"op", "forgot"}})["state"]["step"], "forgot");
    const json again = next.call({{"op", "chooseAgain"}});
    EXPECT_EQ(again["state"]["step"], "choose");
    EXPECT_EQ(again["state"]["facts"].size(), 1u);
    // The old number stays until the new one is typed twice.
    EXPECT_EQ(json::parse(next.raw({{"op", "file"}}))["caregiver"],
              json::parse(stored)["caregiver"]);
    next.call({{"op", "enter"}, {"digits", "8642"}});
    EXPECT_EQ(next.call({{"op", "enter"}, {"digits", "8642"}})["state"]["step"], "open");
    const json file = json::parse(next.raw({{"op", "file"}}));
    EXPECT_EQ(file["caregiver"]["hash"],
              sha256_hex(file["caregiver"]["salt"].get<std::string>() + "8642"));
    EXPECT_EQ(file["facts"].size(), 1u);
}

// The game a press on the start screen begins, behind the number, kept in the file.
TEST(PageFamily, TheGameToStartIsChosenBehindTheNumber) {
    Page page;
    page.open_with_pin();
    EXPECT_EQ(page.call({{"op", "state"}})["familyFirst"], false);
    const json chosen = page.call({{"op", "familyFirst"}, {"value", true}});
    EXPECT_EQ(chosen["message"], "");
    EXPECT_EQ(chosen["state"]["familyFirst"], true);
    const std::string stored = page.raw({{"op", "file"}});
    EXPECT_EQ(json::parse(stored)["start_game"], "family");
    Page next;
    EXPECT_EQ(next.call({{"op", "open"}, {"stored", stored}})["familyFirst"], true);
    EXPECT_EQ(next.call({{"op", "familyFirst"}, {"value", false}})["message"],
              "보호자 번호 네 자리를 눌러 주세요.");
    EXPECT_EQ(next.call({{"op", "state"}})["familyFirst"], true);
}

// The export's name is the native game's, for the page's day.
TEST(PageFamily, TheExportIsNamedAsTheNativeGameNamesIt) {
    Page page;
    EXPECT_EQ(page.call({{"op", "exportName"}, {"year", 2027}, {"month", 1}, {"day", 3}}),
              "hwirodam-family-2027-01-03.json");
    EXPECT_EQ(family_export_name(2026, 12, 31), "hwirodam-family-2026-12-31.json");
}

// The fifth wrong number's message names its wait in seconds.
TEST(PageFamily, TheWaitIsSaidInSeconds) {
    Page page;
    page.open_with_pin();
    const std::string stored = page.raw({{"op", "file"}});
    Page next;
    next.call({{"op", "open"}, {"stored", stored}});
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(next.call({{"op", "enter"}, {"digits", "0000"}})["message"],
                  "번호가 맞지 않습니다. 다시 눌러 주세요.");
    }
    EXPECT_EQ(next.call({{"op", "enter"}, {"digits", "0000"}})["message"],
              "번호가 여러 번 맞지 않았습니다. 30초 뒤에 다시 눌러 주세요.");
}

TEST(PageFamily, FactsAreStoredAsTheFileAndExportedWithoutTheNumber) {
    Page page;
    page.open_with_pin();
    const json fact = medicine(page);
    EXPECT_EQ(fact["fact"], "약은 아침 아홉 시에 드세요.");
    EXPECT_EQ(fact["question"], "약은 몇 시에 드시기로 했나요?");
    const json added = page.call({{"op", "add"}, {"fact", fact}});
    ASSERT_EQ(added["message"], "");
    EXPECT_EQ(added["state"]["facts"], json::array({fact}));

    const std::string stored = page.raw({{"op", "file"}});
    const FamilyRead read = family_from_json(stored);
    ASSERT_EQ(read.status, FamilyReadStatus::OK);
    EXPECT_TRUE(read.record.pin.has_value());
    const std::string exported = page.raw({{"op", "export"}});
    // The export must match, byte for byte, what the game's own writer gives for the same facts
    // without a number.
    EXPECT_EQ(exported, family_to_json(FamilyRecord{read.record.facts, std::nullopt}, false));

    // Another device imports it and keeps its own number.
    Page other;
    other.open_with_pin();
    ASSERT_EQ(other.call({{"op", "import"}, {"text", exported}})["message"], "");
    const FamilyRead moved = family_from_json(other.raw({{"op", "file"}}));
    EXPECT_EQ(moved.record.facts, read.record.facts);
    // Both pages entered the same digits, yet the records differ because each page draws its own
    // salt. The import moves the facts and leaves this number alone.
    EXPECT_NE(moved.record.pin, read.record.pin);
}

TEST(PageFamily, StoredTextThatIsDamagedOrNewerIsReportedAndKept) {
    struct Case {
        const char* name;
        std::string stored;
        std::string notice;
        bool writable;
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"cut short", "{\"format\": \"hwirodam-family-facts\", \"version\": 1, \"fac",
         "가족 이야기 파일이 손상되어 따로 옮겨 두었습니다. 이야기를 다시 넣어 주세요.", true,
         true},
        {"newer", "{\"format\": \"hwirodam-family-facts\", \"version\": 3, \"facts\": []}",
         "새 판 휘로담이 만든 가족 이야기 파일이라 열 수 없습니다. 휘로담을 새 판으로 바꿔 주세요.",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        const json state = page.call({{"op", "open"}, {"stored", c.stored}});
        EXPECT_EQ(state["notice"], c.notice);
        EXPECT_EQ(state["writable"], c.writable);
        EXPECT_EQ(state["damaged"].is_string(), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(state["damaged"], c.stored);
        }
        // A newer file is never written over: the page keeps what it had.
        if (!c.writable) {
            EXPECT_EQ(page.raw({{"op", "file"}}), c.stored);
        }
    }
}

TEST(PageFamily, TheChecksAnswerInTheCataloguesWordsPerField) {
    Page page;
    page.open_with_pin();
    json fact = medicine(page);
    fact["answer"] = "  낮 열두 시 ";
    fact["fact"] = "약은\n아침에";
    const json problems = page.call({{"op", "check"}, {"fact", fact}, {"index", -1}});
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0]["field"], "fact");
    EXPECT_EQ(problems[0]["message"], "줄바꿈이나 보이지 않는 글자는 넣을 수 없습니다.");
    EXPECT_EQ(problems[1]["field"], "wrong");
    EXPECT_EQ(problems[1]["index"], 0);
    EXPECT_EQ(problems[1]["message"], "정답과 틀린 답 세 개는 모두 서로 달라야 합니다.");

    for (int i = 0; i < 8; ++i) {
        json each = medicine(page);
        each["answer"] = "아침 " + std::to_string(i + 1) + "시";
        each["question"] = "약 " + std::to_string(i + 1) + "번은 몇 시에 드시나요?";
        ASSERT_EQ(page.call({{"op", "add"}, {"fact", each}})["message"], "");
    }
    // Another's question, its spaces doubled, is refused; in its own place it is its own.
    json asking_again = medicine(page);
    asking_again["question"] = " 약  3번은 몇 시에 드시나요?";
    const json same = page.call({{"op", "check"}, {"fact", asking_again}, {"index", 5}});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0]["field"], "question");
    EXPECT_EQ(same[0]["message"],
              "같은 질문으로 묻는 이야기가 이미 있습니다. 질문을 다르게 적어 주세요.");
    EXPECT_TRUE(page.call({{"op", "check"}, {"fact", asking_again}, {"index", 2}}).empty());
    // A file's fact replaces the stored ones: neither room nor repeats are the stored facts'.
    EXPECT_TRUE(
        page.call({{"op", "check"}, {"fact", asking_again}, {"index", 0}, {"imported", true}})
            .empty());
    const json ninth = page.call({{"op", "check"}, {"fact", medicine(page)}, {"index", -1}});
    ASSERT_FALSE(ninth.empty());
    EXPECT_EQ(ninth[0]["field"], "list");
    EXPECT_EQ(ninth[0]["message"], "가족 이야기는 여덟 개까지 넣을 수 있습니다.");
    EXPECT_EQ(page.call({{"op", "add"}, {"fact", medicine(page)}})["message"],
              "가족 이야기는 여덟 개까지 넣을 수 있습니다.");
    // Mending one of the eight is no ninth.
    EXPECT_TRUE(page.call({{"op", "check"}, {"fact", medicine(page)}, {"index", 3}}).empty());
}

// Both overloads bring blocks down to text, place, size and font size in one order, so the page's
// JSON and the game's blocks can be compared directly. Other properties stay out of the
// comparison.
std::vector<std::tuple<std::string, int, int, int, int, long long>> shape(const json& blocks) {
    std::vector<std::tuple<std::string, int, int, int, int, long long>> out;
    for (const json& b : blocks) {
        out.emplace_back(b["text"], b["x"], b["y"], b["w"], b["h"], b["fontSize"]);
    }
    return out;
}

std::vector<std::tuple<std::string, int, int, int, int, long long>> shape(
    const std::vector<WebContentBlock>& blocks) {
    std::vector<std::tuple<std::string, int, int, int, int, long long>> out;
    for (const WebContentBlock& b : blocks) {
        out.emplace_back(b.text, b.x, b.y, b.w, b.h, b.find("fontSize")->i);
    }
    return out;
}

TEST(PageFamily, ThePreviewIsTheFamilyGamesOwnStudyScreenAndQuestion) {
    EngineHarness h(1440, 900, true);
    h.frame();
    Page page;
    page.open_with_pin();
    const json fact = medicine(page);
    ASSERT_EQ(page.call({{"op", "add"}, {"fact", fact}})["message"], "");
    // The preview is fetched before the start request, so it cannot be read off a family level
    // that is already running.
    const json screens = page.call({{"op", "screens"}, {"fact", fact}}, h.game.get());

    ASSERT_EQ(page.call({{"op", "start"}}, h.game.get()), "true");
    h.frame();
    ASSERT_TRUE(h.game->level_study_active());
    EXPECT_EQ(shape(screens["study"]), shape(h.game->_build_web_content_blocks()));

    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    const std::vector<WebContentBlock> shown = h.game->_build_web_content_blocks();
    ASSERT_EQ(shown.size(), 5u);
    const auto expected = shape(screens["trial"]);
    const auto drawn = shape(shown);
    EXPECT_EQ(drawn.front(), expected.front());
    EXPECT_EQ(std::get<0>(drawn.front()), "약은 몇 시에 드시기로 했나요?");
    // The options stand in the same buttons; their order is drawn anew.
    std::set<std::string> preview_options;
    std::set<std::string> game_options;
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        // Place and size are compared button by button, while the texts are gathered into sets so
        // that a different shuffle does not fail. The font size of the options is left out.
        EXPECT_EQ(std::get<1>(drawn[i]), std::get<1>(expected[i]));
        EXPECT_EQ(std::get<2>(drawn[i]), std::get<2>(expected[i]));
        EXPECT_EQ(std::get<3>(drawn[i]), std::get<3>(expected[i]));
        EXPECT_EQ(std::get<4>(drawn[i]), std::get<4>(expected[i]));
        preview_options.insert(std::get<0>(expected[i]));
        game_options.insert(std::get<0>(drawn[i]));
    }
    EXPECT_EQ(game_options, preview_options);
    EXPECT_EQ(game_options,
              (std::set<std::string>{"아침 아홉 시", "낮 열두 시", "저녁 일곱 시", "밤 열 시"}));
}

TEST(PageFamily, WithoutFactsTheFamilyGameDoesNotStart) {
    EngineHarness h(1440, 900, true);
    h.frame();
    Page page;
    page.open_with_pin();
    EXPECT_EQ(page.call({{"op", "start"}}, h.game.get()), "false");
    // Runs one more frame after the refusal, so that a start taking effect in spite of it would
    // show in the state.
    h.frame();
    EXPECT_EQ(h.game->run_state().state, GameState::MENU);
}

}  // namespace
}  // namespace hwirodam::test

namespace hwirodam::test {
namespace {

// HACKING lists the family bridge's operations as the table declares them:
// each one's fields and what it gives, in the table's order.
// The training screen through the bridge: the default two, a third refused,
// one taken out and another in, a learned rule shared with the native area;
// only the lengths offered are stored.
TEST(PageFamily, TheTrainingChoicesAreTheAreasOwnRule) {
    EngineHarness h(1440, 900, true);
    h.frame();
    Page page;
    page.open_with_pin();
    for (const char* subject : {"약", "혈압약", "비타민"}) {
        json fact = page.call({{"op", "fill"},
                               {"kind", "medicine_time"},
                               {"subject", subject},
                               {"answer", "아침 아홉 시"}});
        fact["wrong"] = {"낮 열두 시", "저녁 일곱 시", "밤 열 시"};
        ASSERT_EQ(page.call({{"op", "add"}, {"fact", fact}})["message"], "") << subject;
    }
    const auto in_training = [](const json& choices) {
        std::vector<bool> out;
        for (const json& f : choices["facts"]) out.push_back(f["inTraining"].get<bool>());
        return out;
    };
    const json first = page.call({{"op", "trainingChoices"}}, h.game.get());
    EXPECT_EQ(in_training(first), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(first["facts"][2]["state"], "기다리는 중");
    EXPECT_EQ(first["minutes"], 15);
    ASSERT_EQ(first["lengths"].size(), SESSION_MINUTES_CHOICES.size());
    EXPECT_EQ(first["lengths"][0]["text"], "한 번에 5분");
    EXPECT_EQ(first["notice"], "");

    struct Step {
        json call;
        std::vector<bool> in_training;
        int minutes;
        std::string message;
    };
    const std::vector<Step> steps = {
        {{{"op", "toggleTraining"}, {"index", 2}},
         {true, true, false},
         15,
         "한 번에 두 가지까지 익힙니다. 하나를 먼저 빼 주세요."},
        {{{"op", "toggleTraining"}, {"index", 0}}, {false, true, false}, 15, ""},
        {{{"op", "toggleTraining"}, {"index", 2}}, {false, true, true}, 15, ""},
        {{{"op", "toggleTraining"}, {"index", 7}}, {false, true, true}, 15, ""},
        {{{"op", "sessionLength"}, {"minutes", 5}}, {false, true, true}, 5, ""},
        {{{"op", "sessionLength"}, {"minutes", 7}}, {false, true, true}, 5, ""},
        {{{"op", "sessionLength"}, {"minutes", 30}}, {false, true, true}, 30, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.call.dump());
        const json after = page.call(step.call, h.game.get());
        EXPECT_EQ(in_training(after), step.in_training);
        EXPECT_EQ(after["minutes"], step.minutes);
        EXPECT_EQ(after["message"], step.message);
    }
    // Kept in the game's own training text, for the page to keep.
    TrainingStore kept{std::filesystem::path()};
    ASSERT_FALSE(kept.load_text(page.call({{"op", "training"}}, h.game.get()).get<std::string>()));
    EXPECT_EQ(kept.record().session_minutes, 30);
    ASSERT_EQ(kept.record().chosen.size(), 2u);
    EXPECT_EQ(kept.record().chosen[0].question, first["facts"][1]["question"]);
    EXPECT_EQ(kept.record().chosen[1].question, first["facts"][2]["question"]);
    // Without the running game there is nothing to choose in.
    EXPECT_EQ(page.raw({{"op", "trainingChoices"}}), "");
}

TEST(PageFamily, APhotoTravelsAsThePageKeepsItAndComesBackOnOpening) {
    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, 60, 40, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(picture.get(), nullptr, SDL_MapRGB(picture->format, 200, 30, 30));
    const std::string png = photo_png(picture.get());
    Page page;
    page.open_with_pin();
    json fact = page.call(
        {{"op", "fill"}, {"kind", "person_face"}, {"subject", "손녀"}, {"answer", "하윤"}});
    fact["wrong"] = {"서연", "지우", "수아"};
    fact["photo"] = {{"png", to_base64(png)}};
    const json added = page.call({{"op", "add"}, {"fact", fact}});
    ASSERT_EQ(added["message"], "");
    const std::string name = added["state"]["facts"][0]["photo"];
    EXPECT_EQ(name.rfind("photo-", 0), 0u);
    // The page learns the bytes it lacks, once.
    json held = page.call({{"op", "photos"}, {"known", "[]"}});
    EXPECT_EQ(held["names"], json::array({name}));
    ASSERT_TRUE(held["photos"].contains(name));
    EXPECT_EQ(from_base64(held["photos"][name].get<std::string>()), png);
    held = page.call({{"op", "photos"}, {"known", json::array({name}).dump()}});
    EXPECT_TRUE(held["photos"].empty());
    const std::string file = page.raw({{"op", "file"}});

    // A later visit: the stored text and the kept photo, and the photo is there.
    Page later;
    const json photos{{name, to_base64(png)}};
    json opened = later.call({{"op", "open"}, {"stored", file}, {"photos", photos.dump()}});
    ASSERT_EQ(opened["facts"].size(), 1u);
    EXPECT_EQ(opened["facts"][0]["photo"], name);
    EXPECT_EQ(opened["notice"], "");
    // Without it (the page's store lost it): the fact in words, and said.
    Page lost;
    opened = lost.call({{"op", "open"}, {"stored", file}, {"photos", "{}"}});
    ASSERT_EQ(opened["facts"].size(), 1u);
    EXPECT_FALSE(opened["facts"][0].contains("photo"));
    EXPECT_EQ(opened["notice"],
              "사진 파일을 찾을 수 없어 그 이야기는 사진 없이 나옵니다. 사진을 다시 넣어 주세요.");
    // Damaged in the page's store: named for the page to keep aside, the
    // facts' own text not taken for damaged.
    Page damaged;
    opened = damaged.call(
        {{"op", "open"}, {"stored", file}, {"photos", json{{name, to_base64("garbage")}}.dump()}});
    ASSERT_EQ(opened["facts"].size(), 1u);
    EXPECT_FALSE(opened["facts"][0].contains("photo"));
    EXPECT_EQ(opened["photosSetAside"], json::array({name}));
    EXPECT_TRUE(opened["damaged"].is_null());
    EXPECT_FALSE(later.call({{"op", "state"}}).contains("photosSetAside"));
    // A fact sent with a photo that is no picture is refused with its field.
    fact["question"] = "이 아이는 누구인가요?";
    fact["photo"] = {{"png", to_base64("not a picture")}};
    const json checked = page.call({{"op", "check"}, {"fact", fact}, {"index", -1}});
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked[0]["field"], "photo");
    EXPECT_EQ(checked[0]["message"], "이야기의 사진이 손상되었습니다.");
    EXPECT_EQ(page.call({{"op", "add"}, {"fact", fact}})["message"],
              "이야기의 사진이 손상되었습니다.");
    EXPECT_EQ(page.call({{"op", "state"}})["facts"].size(), 1u);
}

TEST(PageFamilyOperations, HackingListsEachOperationWithItsFields) {
    std::string expected;
    std::set<std::string> names;
    for (const PageFamilyOperation& op : PAGE_FAMILY_OPERATIONS) {
        EXPECT_TRUE(names.insert(op.op).second) << op.op << " twice";
        EXPECT_NE(op.run, nullptr) << op.op;
        std::string fields;
        for (const char* field : op.fields) {
            fields += (fields.empty() ? "`" : ", `") + std::string(field) + "`";
        }
        expected += "- `" + std::string(op.op) + "` (" + (fields.empty() ? "no fields" : fields) +
                    (op.needs_game ? "; the running game" : "") + "): " + op.what + "\n";
    }
    const std::string hacking =
        read_file(std::filesystem::path(HWIRODAM_SOURCE_ROOT) / "HACKING.md");
    const std::string begin = "<!-- the family bridge's operations: begin -->\n";
    const std::string end = "<!-- the family bridge's operations: end -->";
    const size_t from = hacking.find(begin);
    const size_t to = hacking.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(hacking.substr(from + begin.size(), to - from - begin.size()), expected);
}

// An operation reads only the fields it declares: a field it does not name
// changes nothing, and a name no row has is no call.
TEST(PageFamilyOperations, ACallReadsOnlyItsDeclaredFields) {
    Page page;
    page.open_with_pin();
    const json text = page.call({{"op", "text"}, {"key", "settings"}, {"stored", "x"}});
    EXPECT_EQ(text, json("설정"));
    EXPECT_EQ(page.raw({{"op", "nothing"}}), "");
    EXPECT_EQ(page.raw({{"op", "start"}}), "") << "the game's operations wait for the game";
    // "state" declares no field: what a call adds is not read.
    EXPECT_EQ(page.call({{"op", "state"}, {"digits", "1357"}}), page.call({{"op", "state"}}));
}

}  // namespace
}  // namespace hwirodam::test
