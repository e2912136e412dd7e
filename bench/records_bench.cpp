// The caregiver's view of the records: from its row in the caregiver's area
// (behind the number) to its first frame
// presented, on a game just started, with 100,000 answer rows and 10,000
// sessions stored against the same with 100 rows, as a ratio measured in the
// same run. Beside them, the long history without a kept summary (every row
// read when the view opens), as it would cost without one.
#include "../tests/sdl_events.h"
#include "family/caregiver_area.h"
#include "family/caregiver_pin.h"
#include "family/family_store.h"
#include "game.h"
#include "records/answer_summary.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hwirodam;

const std::string KEY = "velnor_33_spaced_retrieval";
constexpr long long TODAY = 20806;
constexpr int REPETITIONS = 15;

// `rows` answers in `sessions` sessions, three a day back from TODAY: the
// built-in facts and eight of the family's, fillers between them.
void write_history(const fs::path& dir, int rows, int sessions) {
    fs::create_directories(dir);
    std::ofstream answers(dir / answers_file_name(KEY), std::ios::binary);
    answers << csv_row(ANSWER_COLUMNS);
    std::ofstream log(dir / (KEY + "_sessions.csv"), std::ios::binary);
    log << csv_row(SESSION_COLUMNS);
    const int per_session = std::max(1, rows / sessions);
    int written = 0;
    for (int s = 0; s < sessions; ++s) {
        const long long day = TODAY - (sessions - 1 - s) / 3;
        const LocalTime start = LocalTime(std::chrono::sys_days(std::chrono::days(day))) +
                                std::chrono::hours(9 + 3 * (s % 3));
        for (int i = 0; i < per_session && written < rows; ++i, ++written) {
            AnswerRecord a;
            a.started_at = start;
            a.answered_at = start + std::chrono::seconds(10 * i);
            a.level = 1 + i / 12;
            a.trial = 1 + i % 12;
            a.is_target = i % 3 == 1;
            a.facts = s % 4 == 0 ? FactSet::Family : FactSet::BuiltIn;
            a.question = a.is_target ? "내용 " + std::to_string((s + i) % 8 + 1) + "은 무엇인가요?"
                                     : "사과는 무슨 색인가요?";
            a.chosen = "답";
            a.correct = (s + i) % 5 != 0;
            if (a.is_target) a.gap = i % 4;
            a.response_ms = 900 + i;
            // Each session's own id, as the log gives one.
            const std::string n = std::to_string(s);
            answers << answer_row(a, std::string(32 - n.size(), 'a') + n);
        }
        const std::string started = format_timestamp(start);
        log << csv_row(
            {KEY, "completed", started, started, "300", "ko", "1", "8", "4", "0", "0", "8"});
    }
}

struct Case {
    const char* name;
    fs::path dir;
    bool kept;
};

// One start of the game on `c`'s history: milliseconds from R to the view's
// first frame.
double open_once(const Case& c) {
    if (c.kept) {
        // The summary as the game keeps it: up to date with every row.
        AnswerSummaryStore(c.dir / answers_file_name(KEY), c.dir / answer_summary_file_name(KEY))
            .refresh();
    } else {
        fs::remove(c.dir / answer_summary_file_name(KEY));
    }
    EngineOptions o;
    o.log_dir = c.dir;
    o.log_fallback_dir = c.dir / "fallback";
    o.player_data_dir = c.dir / "player";
    o.settings = PlayerSettings{};
    o.records_today = TODAY;
    o.open_report = [](const fs::path&) { return false; };
    // A caregiver's number kept, so that the area opens on its first screen.
    o.family_file = c.dir / "family" / "family_facts.json";
    FamilyRecord family;
    std::mt19937_64 engine(3);
    family.pin = make_pin("1234", engine);
    fs::create_directories(o.family_file->parent_path());
    std::ofstream(*o.family_file, std::ios::binary) << family_to_json(family, true);
    Game game(o);
    game.recover_sessions();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const auto press_key = [&game](SDL_Keycode k) {
        SDL_Event e = events::key(k);
        SDL_PushEvent(&e);
        for (int i = 0; i < PRESS_GUARD_FRAMES + 2; ++i) game.step();
    };
    for (int i = 0; i < PRESS_GUARD_FRAMES + 2; ++i) game.step();
    for (SDL_Keycode k : {SDLK_g, SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_RETURN}) press_key(k);
    for (int i = 0; i < 20; ++i) {
        const CaregiverArea* area = game.caregiver_area();
        if (area == nullptr) break;
        std::vector<AreaAction> actions;
        for (const AreaWidget& w : area->widgets()) {
            if (w.focusable()) actions.push_back(w.action);
        }
        const auto f = static_cast<size_t>(area->focus());
        if (f < actions.size() && actions[f] == AreaAction::RECORDS) break;
        press_key(SDLK_DOWN);
    }
    SDL_Event e = events::key(SDLK_RETURN);
    SDL_PushEvent(&e);
    const long long before = game.frames_presented();
    const auto start = std::chrono::steady_clock::now();
    while (game.frames_presented() == before) game.step();
    const auto end = std::chrono::steady_clock::now();
    if (game.top_screen<RecordsScreen>() == nullptr) {
        std::fprintf(stderr, "%s: the view did not open\n", c.name);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    init_display_constants(1440, 900);
    char pattern[] = "/tmp/hwirodam-records-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = made;
    const Case cases[] = {
        {"100 rows", root / "small", true},
        {"100,000 rows", root / "large", true},
        {"100,000 rows, no kept summary", root / "large", false},
    };
    write_history(cases[0].dir, 100, 10);
    write_history(cases[1].dir, 100000, 10000);
    std::vector<std::vector<double>> times(std::size(cases));
    // Interleaved, so that the machine's load falls on every case alike.
    for (int r = 0; r < REPETITIONS; ++r) {
        for (size_t i = 0; i < std::size(cases); ++i) times[i].push_back(open_once(cases[i]));
    }
    const double small = median(times[0]);
    std::printf(
        "\nThe records view's first frame after its row, on a game just started (median of %d)\n",
        REPETITIONS);
    std::printf("%-32s %10s %8s\n", "history", "ms", "x 100");
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::printf("%-32s %10.2f %8.2f\n", cases[i].name, median(times[i]),
                    median(times[i]) / small);
    }
    const double ratio = median(times[1]) / small;
    const bool ok = ratio <= 2.0;
    std::printf("target: 100,000 rows within 2 x 100 rows: %s (%.2f x)\n", ok ? "met" : "NOT MET",
                ratio);
    fs::remove_all(root);
    SDL_Quit();
    return ok ? 0 : 1;
}
