// The browser overlay, natively, against a fake page object: payload per
// state, the JSON text form (read back by Python's json module), the bridge's
// sending rules and the page's actions.
#include "browser/web_loop.h"
#include "engine_harness.h"
#include "web_dom_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <sstream>

namespace hwirodam::test {
namespace {

// Stands in for the browser page: a test queues actions for the engine to take and reads back what
// the engine told the page. The row callbacks are empty and the canvas has no metrics, so tests
// here read finished sessions from the harness instead.
class FakePage : public HostPage {
  public:
    bool has_controller() override { return present; }
    std::optional<std::string> consume_action() override {
        // Counted before the queue is looked at, so a poll that finds nothing still counts; a
        // count of zero therefore proves that the page was not asked at all.
        ++consume_calls;
        if (actions.empty()) {
            return std::nullopt;
        }
        auto a = actions.front();
        actions.pop_front();
        return a;
    }
    void set_state(const std::string& text) override {
        sent.push_back(text);  // a failing page swallows it just the same
    }
    void focus_canvas() override { ++focus_calls; }
    void focus_moved(int option) override { told_focus.push_back(option); }
    void session_row_written(const std::string&, const std::string&, bool) override {}
    void answer_row_written(const std::string&, int, const std::string&, bool) override {}
    std::optional<CanvasMetrics> canvas_metrics() override { return std::nullopt; }

    bool present = true;
    // The elements are optional so that a test can queue an explicit empty answer, which is popped
    // like an action but carries none.
    std::deque<std::optional<std::string>> actions;
    std::vector<std::string> sent;
    int focus_calls = 0;
    int consume_calls = 0;
    std::vector<int> told_focus;
};

// Every text must read back through Python's json module and be written
// exactly as json.dumps writes it (", " and ": ", ASCII with \u escapes).
void expect_python_roundtrip(const std::vector<std::string>& texts) {
    TempDir dir;
    std::string joined;
    for (const auto& t : texts) {
        // Texts are split by line on the Python side, so a raw line break inside one would turn it
        // into two broken documents.
        ASSERT_EQ(t.find('\n'), std::string::npos) << "one line only";
        joined += t + "\n";
    }
    write_file(dir.path() / "payloads.txt", joined);
    const std::string out = run_python(
        "import json, sys\n"
        "bad = 0\n"
        "for i, line in enumerate(open(sys.argv[1], encoding='ascii').read().splitlines()):\n"
        "    if json.dumps(json.loads(line)) != line:\n"
        "        bad += 1\n"
        "        print('mismatch', i, line[:200])\n"
        "print('ok' if bad == 0 else 'bad')\n",
        {(dir.path() / "payloads.txt").string()});
    EXPECT_NE(out.find("ok"), std::string::npos) << out;
}

// A complete game with the overlay installed on the fake page. Member order matters: the harness
// and the page exist before the constructor body hands them to the overlay, and the overlay,
// declared last, is destroyed before either of them.
struct Browser {
    Browser() : h(1440, 900, true) {
        overlay = install_web_dom_overlay(*h.game, "velnor_33", page);
    }
    // One pass of the browser loop: the engine's frame step, which the
    // overlay joins (action before the update, payload after the draw).
    bool pass() { return h.game->step(); }
    void passes(int n) {
        for (int i = 0; i < n; ++i) pass();
    }
    // Lets a new screen stand past the press guard.
    void settle() { passes(PRESS_GUARD_FRAMES); }
    // Builds a payload afresh from the game's present state and the overlay's last capture. It
    // does not go through the bridge, so reading it adds nothing to page.sent.
    OverlayPayload payload() const { return _build_payload(*h.game, &overlay->capture); }
    // Plays the first level without a mistake: start, Space past the study screen, then a correct
    // click for each trial. It also waits out the press guard of the closing dialog, so a caller
    // can send "next" at once. Tests that need the dialog fresh have to play the level themselves.
    void to_level_complete() {
        page.actions.push_back("start");
        pass();
        settle();
        h.key(SDLK_SPACE);
        pass();
        settle();
        const int trials = static_cast<int>(h.game->levels()->trials.size());
        for (int i = 0; i < trials; ++i) {
            // The correct option is looked up again for each trial, because its place belongs to
            // the trial now on screen.
            h.click(h.game->run_state().option_rects[static_cast<size_t>(h.correct_index())]);
            // The pass that takes the click already counts one frame of feedback, so exactly
            // FEEDBACK_DURATION passes bring up the next screen. The settle after it is needed
            // before that screen accepts a click.
            passes(FEEDBACK_DURATION);
            settle();
        }
    }

    EngineHarness h;
    FakePage page;
    std::unique_ptr<WebDomOverlay> overlay;
};

// Walks one game from the menu through study, trial and feedback to the guide, checking at each
// stop which parts of the payload are filled. The texts are gathered on the way and checked in one
// Python run at the end.
TEST(WebPayload, EachStateShowsWhatThePageNeeds) {
    Browser b;
    std::vector<std::string> texts;

    b.pass();
    OverlayPayload p = b.payload();
    EXPECT_TRUE(p.menuVisible);
    EXPECT_FALSE(p.hudVisible);
    EXPECT_FALSE(p.modalVisible);
    // The pointer is blocked on the menu and under a dialog, where the page has its own buttons,
    // and let through during play, where clicks must reach the options on the canvas.
    EXPECT_TRUE(p.blockPointer);
    EXPECT_TRUE(p.leftLines.empty());
    EXPECT_TRUE(p.contentBlocks.empty());
    texts.push_back(to_json(p));

    b.page.actions.push_back("start");
    b.pass();
    p = b.payload();
    EXPECT_FALSE(p.menuVisible);
    EXPECT_TRUE(p.hudVisible);
    EXPECT_FALSE(p.blockPointer);
    EXPECT_EQ(p.leftLines, (Lines{"단계 1"}));
    EXPECT_EQ(p.rightLines, (Lines{"1 / 1"}));
    EXPECT_EQ(p.centerLine, "외워 둘 내용을 보세요.");
    EXPECT_EQ(p.contentBlocks.size(), 4u) << "title, fact, closing sentence, hint";
    texts.push_back(to_json(p));

    // The study screen has just appeared; without this wait Space would fall within the press
    // guard and the test would stay on the study screen.
    b.settle();
    b.h.key(SDLK_SPACE);
    b.pass();
    b.settle();
    p = b.payload();
    EXPECT_EQ(p.leftLines, (Lines{"단계 1", "문항 1 / 6"}));
    EXPECT_EQ(p.rightLines, (Lines{"점수 0"}));
    EXPECT_EQ(p.centerLine, "알맞은 답을 골라 주세요.");
    EXPECT_EQ(p.contentBlocks.size(), 5u);
    EXPECT_EQ(p.toastText, "");
    texts.push_back(to_json(p));

    b.h.click(b.h.game->run_state().option_rects[static_cast<size_t>(b.h.correct_index())]);
    b.pass();
    p = b.payload();
    EXPECT_EQ(b.h.game->run_state().state, GameState::FEEDBACK);
    // The timer is set and counted down within the same pass, so one pass after the click it
    // already stands one below the full duration.
    EXPECT_EQ(b.h.game->run_state().feedback_timer, FEEDBACK_DURATION - 1)
        << "natively built: 72 frames";
    EXPECT_EQ(p.toastText, "맞았습니다.");
    EXPECT_TRUE(p.hudVisible);
    EXPECT_EQ(p.contentBlocks.size(), 5u);
    texts.push_back(to_json(p));

    b.h.key(SDLK_ESCAPE);
    b.pass();
    b.h.key(SDLK_i);
    b.pass();
    p = b.payload();
    EXPECT_TRUE(p.modalVisible);
    EXPECT_TRUE(p.blockPointer);
    EXPECT_FALSE(p.hudVisible);
    EXPECT_EQ(p.modalKicker, "GUIDE");
    EXPECT_EQ(p.modalTitle, "게임 안내");
    EXPECT_EQ(p.modalBody, "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.");
    // The page shows the guide's whole text, line by line as the game keeps it.
    EXPECT_EQ(p.modalLines, _license_lines(b.h.game->language()->get_license_text()));
    ASSERT_GT(p.modalLines.size(), 10u);
    EXPECT_NE(std::find(p.modalLines.begin(), p.modalLines.end(), ""), p.modalLines.end())
        << "blank lines stay as gaps";
    for (const std::string& line : p.modalLines) {
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    EXPECT_EQ(p.primaryAction, "menu");
    EXPECT_EQ(p.primaryLabel, "메인으로 돌아가기");
    EXPECT_EQ(p.secondaryAction, "");
    texts.push_back(to_json(p));

    expect_python_roundtrip(texts);
}

// Reaches the level dialog by playing, so that the captured score line is real, then calls the
// capture functions directly for the last-level and end-of-game variants, which would otherwise
// take a whole run to reach.
TEST(WebPayload, LevelAndGameCompleteDialogs) {
    Browser b;
    b.to_level_complete();
    ASSERT_EQ(b.h.game->run_state().state, GameState::LEVEL_COMPLETE);
    OverlayPayload p = b.payload();
    EXPECT_EQ(p.modalKicker, "ROUND CLEAR");
    EXPECT_EQ(p.modalTitle, "단계를 마쳤습니다");
    EXPECT_EQ(p.modalBody, "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.");
    EXPECT_EQ(p.modalLines, (Lines{"이번 단계 점수 6 / 6"}));
    EXPECT_EQ(p.primaryAction, "next");
    EXPECT_EQ(p.primaryLabel, "다음 단계");
    EXPECT_EQ(p.secondaryAction, "menu");
    EXPECT_EQ(p.secondaryLabel, "메인으로");
    EXPECT_TRUE(p.leftLines.empty());
    EXPECT_TRUE(p.contentBlocks.empty());
    EXPECT_EQ(p.toastText, "");

    // The flag marks the last level. It changes the title, the body and the button label, since
    // the next step is then the closing screen and not another level.
    const OverlayModal last = _capture_level_complete({"x"}, true);
    EXPECT_EQ(last.modalTitle, "마지막 단계를 마쳤습니다");
    EXPECT_EQ(last.modalBody, "버튼이나 스페이스바로 마무리 화면으로 넘어갑니다.");
    EXPECT_EQ(last.primaryLabel, "마무리 보기");

    const OverlayModal done = _capture_game_complete({"전체 점수 1 / 2"});
    EXPECT_EQ(done.modalKicker, "COMPLETE");
    EXPECT_EQ(done.modalTitle, "모든 단계를 마쳤습니다");
    EXPECT_EQ(done.modalBody, "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.");
    EXPECT_EQ(done.modalLines, (Lines{"전체 점수 1 / 2"}));
    EXPECT_EQ(done.primaryAction, "menu");
    EXPECT_EQ(done.secondaryLabel, "");
}

// Covers a payload asked for before the overlay has captured a dialog. The state is forced through
// EngineSeam without a pass, and the null capture makes the builder fall back on default dialogs:
// no score lines for a finished level, but the full text for the guide.
TEST(WebPayload, DefaultsWhenNothingWasCaptured) {
    Browser b;
    EngineSeam::run(*b.h.game).state = GameState::LEVEL_COMPLETE;
    OverlayPayload p = _build_payload(*b.h.game, nullptr);
    EXPECT_EQ(p.modalTitle, "단계를 마쳤습니다") << "the not-last variant";
    EXPECT_TRUE(p.modalLines.empty());
    EngineSeam::run(*b.h.game).state = GameState::GAME_COMPLETE;
    EXPECT_EQ(_build_payload(*b.h.game, nullptr).modalKicker, "COMPLETE");
    EngineSeam::run(*b.h.game).state = GameState::LICENSE;
    EXPECT_EQ(_build_payload(*b.h.game, nullptr).modalKicker, "GUIDE");
    EXPECT_EQ(_build_payload(*b.h.game, nullptr).modalLines,
              _license_lines(b.h.game->language()->get_license_text()))
        << "the default guide dialog carries the text too";

    // A toast or blocks captured outside the active states are not sent.
    OverlayCapture cap;
    // The toast sits in the capture and the block in the game itself, so the payload builder has
    // to filter both sources by state. LEVEL_COMPLETE shows neither, although both are present.
    cap.toast = "맞았습니다.";
    b.h.game->_add_web_content_block({0, 0, 5, 5}, "가", {});
    EngineSeam::run(*b.h.game).state = GameState::LEVEL_COMPLETE;
    p = _build_payload(*b.h.game, &cap);
    EXPECT_EQ(p.toastText, "");
    EXPECT_TRUE(p.contentBlocks.empty());
}

// Pins the wire format for a trial: the order of the keys, and the style entries written flat into
// the block beside x, y, w, h and text, not as a nested object.
TEST(WebJson, ExactTextOfATrialFrame) {
    OverlayPayload p;
    p.hudVisible = true;
    p.leftLines = {"단계 3", "문항 2 / 6"};
    p.rightLines = {"점수 1"};
    p.centerLine = "알맞은 답을 골라 주세요.";
    WebContentBlock block{160, 436, 1120, 88, "목요일", {}};
    // Style entries keep the order given here, and the number kind decides the text: of(49) is
    // written as 49, while of_float(1.15) goes through the floating-point form and comes out as
    // 1.15.
    block.style = {{"fontSize", StyleValue::of(49)},
                   {"fontWeight", StyleValue::of(800)},
                   {"color", StyleValue::of(std::string("#32343e"))},
                   {"paddingX", StyleValue::of(14)},
                   {"paddingY", StyleValue::of(8)},
                   {"lineHeight", StyleValue::of_float(1.15)}};
    p.contentBlocks = {block};
    const std::string expected =
        R"({"menuVisible": false, "hudVisible": true, "modalVisible": false, "blockPointer": false, )"
        R"("leftLines": ["\ub2e8\uacc4 3", "\ubb38\ud56d 2 / 6"], "rightLines": ["\uc810\uc218 1"], )"
        R"("centerLine": "\uc54c\ub9de\uc740 \ub2f5\uc744 \uace8\ub77c \uc8fc\uc138\uc694.", )"
        R"("contentBlocks": [{"x": 160, "y": 436, "w": 1120, "h": 88, "text": "\ubaa9\uc694\uc77c", )"
        R"("fontSize": 49, "fontWeight": 800, "color": "#32343e", "paddingX": 14, "paddingY": 8, )"
        R"("lineHeight": 1.15}], "toastText": "", "modalKicker": "", "modalTitle": "", )"
        R"("modalBody": "", "modalLines": [], "primaryAction": "", "primaryLabel": "", )"
        R"("secondaryAction": "", "secondaryLabel": ""})";
    EXPECT_EQ(to_json(p), expected);
    // The hand-written literal is itself given to Python, so a slip in the expected text cannot
    // pass merely because the encoder makes the same one.
    expect_python_roundtrip({expected});
}

// Checks the JSON of the three dialogs as the capture functions produce them. The part before
// modalKicker is the same for each and is kept once in head; a case holds only the rest, up to the
// closing brace.
TEST(WebJson, ExactTextOfEachDialog) {
    struct Case {
        OverlayModal modal;
        std::string expected_tail;
    };
    const Case cases[] = {
        {_capture_level_complete({"이번 단계 점수 6 / 6"}, false),
         R"("modalKicker": "ROUND CLEAR", "modalTitle": "\ub2e8\uacc4\ub97c \ub9c8\ucce4\uc2b5\ub2c8\ub2e4", )"
         R"("modalBody": "\ub2e4\uc74c \ub2e8\uacc4 \ubc84\ud2bc\uc774\ub098 \uc2a4\ud398\uc774\uc2a4\ubc14\ub85c \uacc4\uc18d \uc9c4\ud589\ud560 \uc218 \uc788\uc2b5\ub2c8\ub2e4.", )"
         R"("modalLines": ["\uc774\ubc88 \ub2e8\uacc4 \uc810\uc218 6 / 6"], "primaryAction": "next", )"
         R"("primaryLabel": "\ub2e4\uc74c \ub2e8\uacc4", "secondaryAction": "menu", "secondaryLabel": "\uba54\uc778\uc73c\ub85c"})"},
        {_capture_game_complete({"전체 점수 240 / 240"}),
         R"("modalKicker": "COMPLETE", "modalTitle": "\ubaa8\ub4e0 \ub2e8\uacc4\ub97c \ub9c8\ucce4\uc2b5\ub2c8\ub2e4", )"
         R"("modalBody": "\uba54\uc778\uc73c\ub85c \ub3cc\uc544\uac00\uba74 \ub2e4\uc2dc \ucc98\uc74c\ubd80\ud130 \uc2dc\uc791\ud560 \uc218 \uc788\uc2b5\ub2c8\ub2e4.", )"
         R"("modalLines": ["\uc804\uccb4 \uc810\uc218 240 / 240"], "primaryAction": "menu", )"
         R"("primaryLabel": "\uba54\uc778\uc73c\ub85c", "secondaryAction": "", "secondaryLabel": ""})"},
        {_capture_license({"가", "", "- b"}),
         R"("modalKicker": "GUIDE", "modalTitle": "\uac8c\uc784 \uc548\ub0b4", )"
         R"("modalBody": "\uba54\uc778\uc73c\ub85c \ub3cc\uc544\uac00\uae30 \ubc84\ud2bc\uc774\ub098 Esc \ud0a4\ub85c \ube60\uc838\ub098\uc62c \uc218 \uc788\uc2b5\ub2c8\ub2e4.", )"
         R"("modalLines": ["\uac00", "", "- b"], "primaryAction": "menu", )"
         R"("primaryLabel": "\uba54\uc778\uc73c\ub85c \ub3cc\uc544\uac00\uae30", "secondaryAction": "", "secondaryLabel": ""})"},
    };
    const std::string head =
        R"({"menuVisible": false, "hudVisible": false, "modalVisible": true, "blockPointer": true, )"
        R"("leftLines": [], "rightLines": [], "centerLine": "", "contentBlocks": [], "toastText": "", )";
    std::vector<std::string> texts;
    for (const Case& c : cases) {
        // The modal's fields are copied into an otherwise empty payload, so the test depends on
        // the dialog texts and the encoder alone and needs no running game.
        OverlayPayload p;
        p.modalVisible = true;
        p.blockPointer = true;
        p.modalKicker = c.modal.modalKicker;
        p.modalTitle = c.modal.modalTitle;
        p.modalBody = c.modal.modalBody;
        p.modalLines = c.modal.modalLines;
        p.primaryAction = c.modal.primaryAction;
        p.primaryLabel = c.modal.primaryLabel;
        p.secondaryAction = c.modal.secondaryAction;
        p.secondaryLabel = c.modal.secondaryLabel;
        EXPECT_EQ(to_json(p), head + c.expected_tail);
        texts.push_back(to_json(p));
    }
    expect_python_roundtrip(texts);
}

// A line break ends a line and does not open another: "a\n" gives one line, "\n" gives one empty
// line, and an empty text gives none. Empty lines in the middle are kept, a carriage return before
// the break is dropped, and leading spaces survive because they carry the indentation.
TEST(WebPayload, GuideLinesSplitAtLineBreaks) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"한 줄", {"한 줄"}},
        {"a\nb", {"a", "b"}},
        {"a\n", {"a"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"\n", {""}},
        {"  - 들여쓴 줄", {"  - 들여쓴 줄"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_license_lines(c.text), c.lines) << c.text;
    }
}

// Checks json_string byte for byte, first on valid text and then on broken UTF-8, which must still
// yield valid JSON and not fail or be passed through.
TEST(WebJson, StringEscapes) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The four-byte case is U+1F600: less 0x10000 it leaves 0xF600, whose upper ten bits give
    // 0xD83D and lower ten 0xDE00. In the broken sequences the bytes are replaced one by one, so
    // the three bytes of a lone surrogate become three U+FFFD. The string holding a NUL is built
    // with an explicit length, since a plain literal would end at "x".
    const Case cases[] = {
        {"단계", R"("\ub2e8\uacc4")"},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},  // beyond the BMP: a surrogate pair
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string("x\0y", 3), R"("x\u0000y")"},
        {" ~", R"(" ~")"},
        // Invalid UTF-8: each stray byte becomes U+FFFD.
        {"\xFF", R"("\ufffd")"},
        {"a\xC3", R"("a\ufffd")"},
        {"\xC0\xAF", R"("\ufffd\ufffd")"},                      // overlong
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},            // a lone surrogate
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
    };
    std::vector<std::string> texts;
    for (const Case& c : cases) {
        EXPECT_EQ(json_string(c.in), c.out);
        texts.push_back(json_string(c.in));
    }
    expect_python_roundtrip(texts);
}

// Compares json_number with Python's own output instead of fixed strings. The values lie around
// the places where the form changes: 1e15 is written out in full but 1e16 becomes 1e+16, and
// 0.0001 stays decimal but 0.00001 becomes 1e-05. Negative zero keeps its sign, and the smallest
// and largest doubles are included.
TEST(WebJson, NumbersAsPythonWritesThem) {
    const double values[] = {1.25,    1.15,
                             1.0,     0.0,
                             -0.0,    0.1,
                             100.0,   1e15,
                             1e16,    0.0001,
                             0.00001, 123.456,
                             -2.5,    1.0 / 3.0,
                             5e-324,  1.7976931348623157e308,
                             2.0e-7,  12345678901234567890.0};
    TempDir dir;
    std::string hexes;
    std::vector<std::string> ours;
    for (double v : values) {
        char buffer[64];
        // %a writes the exact bits in hexadecimal, so Python rebuilds the very same double. A
        // decimal text could already be rounded, and the test would then compare two different
        // numbers.
        std::snprintf(buffer, sizeof buffer, "%a", v);
        hexes += std::string(buffer) + "\n";
        ours.push_back(json_number(v));
    }
    write_file(dir.path() / "values.txt", hexes);
    const std::string out = run_python(
        "import json, sys\n"
        "for line in open(sys.argv[1]).read().split():\n"
        "    print(json.dumps(float.fromhex(line)))\n",
        {(dir.path() / "values.txt").string()});
    std::istringstream lines(out);
    for (const std::string& mine : ours) {
        // Declared inside the loop so that it starts empty: if Python printed too few lines, the
        // comparison fails instead of reusing the previous answer.
        std::string theirs;
        std::getline(lines, theirs);
        EXPECT_EQ(mine, theirs);
    }
}

// The bridge remembers the last text it sent and stays silent while the payload encodes to the
// same one. Thirty passes on the menu thus send one text, and thirty more after "start" send one
// more, for the study screen.
TEST(WebBridge, SendsOncePerChangeAndNeverRepeatsAText) {
    Browser b;
    b.passes(30);
    EXPECT_EQ(b.page.sent.size(), 1u) << "an unchanged menu is sent once";
    b.page.actions.push_back("start");
    b.passes(30);
    EXPECT_EQ(b.page.sent.size(), 2u);

    // The page goes away and comes back: nothing until the screen changes.
    b.page.present = false;
    b.passes(5);
    b.page.present = true;
    b.passes(5);
    EXPECT_EQ(b.page.sent.size(), 2u);
    // The study screen has stood for more than the press guard by now, so Space moves on to the
    // first trial, whose different payload is the third text.
    b.h.key(SDLK_SPACE);
    b.pass();
    EXPECT_EQ(b.page.sent.size(), 3u);
    for (const auto& text : b.page.sent) {
        EXPECT_EQ(text.find_first_of("\n"), std::string::npos);
    }
    expect_python_roundtrip(b.page.sent);
}

// Drives the bridge alone, without a game. With no controller it must leave the queued action with
// the page, where it can still be taken later.
TEST(WebBridge, AbsentControllerSkipsEverything) {
    FakePage page;
    page.present = false;
    page.actions.push_back("start");
    BrowserOverlayBridge bridge(page);
    EXPECT_EQ(bridge._bridge(), nullptr);
    EXPECT_FALSE(bridge.consume_action().has_value());
    EXPECT_EQ(page.consume_calls, 0);
    bridge.sync(OverlayPayload{});
    EXPECT_TRUE(page.sent.empty());
    // If the payload were remembered here, it would count as sent, and a page arriving later would
    // not get it while the screen stayed the same.
    EXPECT_FALSE(bridge._cache.has_value()) << "nothing is encoded without a page";
    bridge.focus();
    EXPECT_EQ(page.focus_calls, 0);
}

// One row of the action table: how to reach a state, the action sent there, and what must follow.
// rows is the number of finished sessions on record afterwards.
struct ActionCase {
    const char* name;
    std::function<void(Browser&)> reach;
    std::string action;
    GameState expected;
    bool honoured;
    size_t rows;
};

// Sends page actions in states where they do and do not belong. The state alone cannot tell a
// refused "start" during play from an accepted one, since both end in PLAYING; the focus call
// does, because the canvas gets the focus only for an honoured action.
TEST(WebActions, EachActionInEachState) {
    const auto menu = [](Browser& b) { b.pass(); };
    const auto playing = [](Browser& b) {
        b.page.actions.push_back("start");
        b.pass();
    };
    const auto level_complete = [](Browser& b) { b.to_level_complete(); };
    const auto license = [](Browser& b) {
        b.h.key(SDLK_i);
        b.pass();
    };
    // Only "menu" on the finished level leaves a row: it ends a session that is still open. "next"
    // keeps that session going, and the guide is opened here without a session.
    const ActionCase cases[] = {
        {"start in menu", menu, "start", GameState::PLAYING, true, 0},
        {"next in menu", menu, "next", GameState::MENU, false, 0},
        {"menu in menu", menu, "menu", GameState::MENU, false, 0},
        {"start in playing", playing, "start", GameState::PLAYING, false, 0},
        {"menu in playing", playing, "menu", GameState::PLAYING, false, 0},
        {"next in level complete", level_complete, "next", GameState::PLAYING, true, 0},
        {"menu in level complete", level_complete, "menu", GameState::MENU, true, 1},
        {"start in level complete", level_complete, "start", GameState::LEVEL_COMPLETE, false, 0},
        {"menu in license", license, "menu", GameState::MENU, true, 0},
        {"next in license", license, "next", GameState::LICENSE, false, 0},
        {"unknown in menu", menu, "jump", GameState::MENU, false, 0},
        {"a number's text in menu", menu, "3", GameState::MENU, false, 0},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Browser b;
        c.reach(b);
        // Reaching the state may itself have used an honoured "start", which already focused the
        // canvas, so the test looks at the difference and not the total.
        const int focus_before = b.page.focus_calls;
        b.page.actions.push_back(c.action);
        b.pass();
        EXPECT_EQ(b.h.game->run_state().state, c.expected);
        EXPECT_EQ(b.page.focus_calls - focus_before, c.honoured ? 1 : 0);
        EXPECT_EQ(b.h.rows().size(), c.rows);
    }
}

// A click on a page button must not carry over to a screen that has only just appeared. The test
// sends the action 12 or 36 frames after the screen came up, on both sides of the guard, once for
// the level dialog and once for the menu behind it.
TEST(WebActions, StartAndNextWaitOutTheNewScreensPressGuard) {
    struct Case {
        const char* name;
        bool via_menu;  // "start" on the menu that a level's "menu" led to
        int frames;     // passes after the screen appeared
        GameState expected;
    };
    const Case cases[] = {
        {"next at 0.2 s", false, 12, GameState::LEVEL_COMPLETE},
        {"next at 0.6 s", false, 36, GameState::PLAYING},
        {"start at 0.2 s", true, 12, GameState::MENU},
        {"start at 0.6 s", true, 36, GameState::PLAYING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Browser b;
        b.page.actions.push_back("start");
        b.pass();
        b.settle();
        b.h.key(SDLK_SPACE);
        b.pass();
        b.settle();
        const int trials = static_cast<int>(b.h.game->levels()->trials.size());
        for (int i = 0; i < trials; ++i) {
            b.h.click(b.h.game->run_state().option_rects[static_cast<size_t>(b.h.correct_index())]);
            // The last trial gets the feedback frames alone, so the dialog is brand new when the
            // counting starts. The shared to_level_complete() would already have waited out the
            // guard.
            b.passes(i + 1 < trials ? FEEDBACK_DURATION + PRESS_GUARD_FRAMES : FEEDBACK_DURATION);
        }
        ASSERT_EQ(b.h.game->run_state().state, GameState::LEVEL_COMPLETE);
        // Here the dialog's guard is waited out first so that "menu" is accepted; the menu appears
        // in that pass, and its own guard is the one under test.
        if (c.via_menu) {
            b.passes(PRESS_GUARD_FRAMES);
            b.page.actions.push_back("menu");
            b.pass();
            ASSERT_EQ(b.h.game->run_state().state, GameState::MENU);
        }
        // One pass fewer than asked, because the pass that takes the action is itself counted: for
        // 12 frames, 11 pass quietly and the action falls in the twelfth.
        b.passes(c.frames - 1);
        const int focus_before = b.page.focus_calls;
        b.page.actions.push_back(c.via_menu ? "start" : "next");
        b.pass();
        EXPECT_EQ(b.h.game->run_state().state, c.expected);
        EXPECT_EQ(b.page.focus_calls - focus_before, c.expected == GameState::PLAYING ? 1 : 0);
    }
}

// Leftovers of an earlier run are planted first, so the zeros afterwards show that "start" cleared
// them and not that they were untouched.
TEST(WebActions, StartResetsTheRunAndOpensASession) {
    Browser b;
    EngineSeam::run(*b.h.game).total_score = 7;
    EngineSeam::run(*b.h.game).total_trials = 9;
    EngineSeam::run(*b.h.game).license_scroll_offset = 4;
    EngineSeam::run(*b.h.game).summary_lines = {"x"};
    b.page.actions.push_back("start");
    b.pass();
    EXPECT_EQ(b.h.game->run_state().total_score, 0);
    EXPECT_EQ(b.h.game->run_state().total_trials, 0);
    EXPECT_EQ(b.h.game->run_state().license_scroll_offset, 0);
    EXPECT_TRUE(b.h.game->run_state().summary_lines.empty());
    EXPECT_TRUE(b.h.game->run_state().session_active);
    EXPECT_EQ(b.h.game->levels()->current_level, 0);
}

// "menu" would be honoured on the finished level but is met after "next" has opened the second
// one, so it is refused. Were it judged by the screen on which it was queued, it would close the
// session and leave a row.
TEST(WebActions, NextThenMenuQueuedOnLevelComplete) {
    Browser b;
    b.to_level_complete();
    b.page.actions.push_back("next");
    b.page.actions.push_back("menu");
    b.pass();
    EXPECT_EQ(b.h.game->run_state().state, GameState::PLAYING);
    EXPECT_EQ(b.h.game->levels()->current_level, 1);
    b.pass();
    EXPECT_EQ(b.h.game->run_state().state, GameState::PLAYING)
        << "menu is not honoured while playing";
    EXPECT_TRUE(b.h.rows().empty());
}

// Runs two sessions in one process and checks that the counters do not leak from the first row
// into the second.
TEST(WebActions, MenuAfterLevelCompleteThenStartOpensANewSession) {
    Browser b;
    b.to_level_complete();
    b.page.actions.push_back("menu");
    b.pass();
    auto rows = b.h.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][COL_STATUS], "stopped");
    EXPECT_EQ(rows[0][COL_CORRECT], "6");

    // The second game counts only its own answers.
    b.settle();
    b.page.actions.push_back("start");
    b.pass();
    EXPECT_EQ(b.h.game->run_state().total_trials, 0);
    EXPECT_EQ(b.h.game->levels()->current_level, 0);
    b.settle();
    b.h.key(SDLK_SPACE);
    b.pass();
    b.settle();
    b.h.click(b.h.game->run_state().option_rects[static_cast<size_t>(b.h.wrong_index())]);
    b.pass();
    EXPECT_EQ(b.h.game->run_state().total_trials, 1);
    EXPECT_EQ(b.h.game->run_state().total_score, 0);
    // Esc during the feedback ends the session straight away. The answer was counted in the pass
    // that took the click, so the row already holds it: one wrong, none correct.
    b.h.key(SDLK_ESCAPE);
    b.pass();
    rows = b.h.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][COL_WRONG], "1");
    EXPECT_EQ(rows[1][COL_CORRECT], "0");
}

// Entering the closing screen finishes the session and writes its row as "completed". The later
// "menu" finds no open session, so it changes the screen and writes nothing.
TEST(WebActions, NextOnTheLastLevelCompletesTheRunOnce) {
    Browser b;
    b.to_level_complete();
    // Levels count from zero, so this is the last one. The index is moved after the first level
    // was really finished, which spares playing the others.
    EngineSeam::level_manager(*b.h.game)->current_level = TOTAL_LEVELS - 1;
    b.page.actions.push_back("next");
    b.pass();
    EXPECT_EQ(b.h.game->run_state().state, GameState::GAME_COMPLETE);
    ASSERT_EQ(b.h.rows().size(), 1u);
    EXPECT_EQ(b.h.rows()[0][COL_STATUS], "completed");
    b.page.actions.push_back("menu");
    b.pass();
    EXPECT_EQ(b.h.game->run_state().state, GameState::MENU);
    EXPECT_EQ(b.h.rows().size(), 1u) << "no second row for a finished session";
}

// A quit event makes step() return false, but that pass runs to its end: the session's row is
// written and the state stays PLAYING.
TEST(WebLoop, TheQuitPassStillDrawsAndSends) {
    Browser b;
    b.page.actions.push_back("start");
    b.pass();
    const size_t sent = b.page.sent.size();
    b.h.quit();
    b.page.actions.push_back(std::nullopt);
    b.h.game->_add_web_content_block({0, 0, 1, 1}, "x", {});
    EXPECT_FALSE(b.pass());
    EXPECT_EQ(b.h.game->run_state().state, GameState::PLAYING);
    EXPECT_EQ(b.h.rows().size(), 1u);
    // The capture changed nothing on screen, so nothing new need be sent; the
    // clean-up then finds the session finished.
    EXPECT_EQ(b.page.sent.size(), sent);
    // Ending a session that is already finished must do nothing, or the clean-up after the loop
    // would add a duplicate row.
    b.h.game->end_session();
    EXPECT_EQ(b.h.rows().size(), 1u);
}

// ---- The loop asleep on still screens --------------------------------------

TEST(WebLoop, SleepCountsTheVisibleFramesItSlept) {
    // One frame in milliseconds. Only whole frames count, so 0.9 of one gives 0. The half
    // millisecond added to several wake times keeps a rounding error from turning an exact second
    // into one frame too few.
    constexpr double P = 1000.0 / FPS;
    struct Visibility {
        double at_ms;
        bool visible;
    };
    struct Case {
        const char* name;
        double sleep_at;
        std::vector<Visibility> changes;
        double wake_at;
        long long frames;
    };
    // For "hidden half the time" the loop sleeps at 0, is visible until 500 and again from 1000 to
    // 1500.5; that is 1000.5 ms seen, hence one second of frames. In "hidden before it slept" the
    // visible part is 2000 to 2500.5, half a second. A wake time before the sleep time counts as
    // nothing, not as a negative number.
    const Case cases[] = {
        {"less than a frame", 100.0, {}, 100.0 + 0.9 * P, 0},
        {"one second", 100.0, {}, 1100.0 + 0.5, FPS},
        {"hidden half the time", 0.0, {{500.0, false}, {1000.0, true}}, 1500.0 + 0.5, FPS},
        {"woken while hidden", 0.0, {{1000.0 + 0.5, false}}, 5000.0, FPS},
        {"hidden before it slept", 0.0, {{-50.0, false}, {2000.0, true}}, 2500.0 + 0.5, FPS / 2},
        {"a clock that went back", 1000.0, {}, 400.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopSleep sleep;
        std::size_t next = 0;
        // Changes dated before the sleep are reported while still awake, so that the sleeper must
        // remember it was already hidden when it falls asleep.
        while (next < c.changes.size() && c.changes[next].at_ms < c.sleep_at) {
            sleep.set_visible(c.changes[next].visible, c.changes[next].at_ms);
            ++next;
        }
        sleep.sleep(c.sleep_at);
        EXPECT_TRUE(sleep.asleep());
        for (; next < c.changes.size(); ++next) {
            sleep.set_visible(c.changes[next].visible, c.changes[next].at_ms);
        }
        EXPECT_EQ(sleep.wake(c.wake_at, P), c.frames);
        EXPECT_FALSE(sleep.asleep());
        // Waking ends the sleep, so ten more frame lengths on the clock add nothing; otherwise two
        // inputs in a row would count the same time twice.
        EXPECT_EQ(sleep.wake(c.wake_at + 10 * P, P), 0) << "a second wake counts nothing";
    }
}

// The browser loop as main.cpp runs it, on the test's own clock: a pass in
// each frame slot while awake, none while asleep; an input or a page action
// between two slots wakes it with the frames it slept.
struct SleepyLoop {
    static constexpr double P = 1000.0 / FPS;
    // Frame slots gone by; a loop that never slept has stepped this many.
    long long slot = 0;
    int passes = 0;
    LoopSleep sleep;
    Browser b;

    void run(int slots) {
        for (int i = 0; i < slots; ++i, ++slot) {
            // The slot number goes up even when no pass is made, which is what makes time go by
            // for a sleeping loop.
            if (sleep.asleep()) {
                continue;
            }
            b.pass();
            ++passes;
            // Asked after the pass, and the sleep is dated to that pass's slot, so the frame just
            // stepped is not counted again on waking.
            if (b.h.game->idle()) {
                sleep.sleep(static_cast<double>(slot) * P);
            }
        }
    }
    void wake() {
        // The wake falls halfway between the last slot and the next. Asleep since slot 4 with slot
        // 10 to come, it is 5.5 frames later and yields 5, for slots 5 to 9; slot 10 then counts
        // itself in its own pass. Thus after a wake and a pass frame_count equals slot. If the
        // loop is awake, nothing is added.
        b.h.game->add_slept_frames(sleep.wake((static_cast<double>(slot) - 0.5) * P, P));
    }
    void key(SDL_Keycode sym) {
        b.h.key(sym);
        wake();
    }
    void action(const char* name) {
        b.page.actions.push_back(name);
        wake();
    }
    long long frames() const { return b.h.game->run_state().frame_count; }
};

// The last answer's response time, read from the answers file by its header.
long long last_response_ms(const ChoiceGame& game) {
    std::istringstream lines(read_file(game.answers_log().log_path()));
    std::string line;
    std::vector<std::string> header;
    std::string last;
    while (std::getline(lines, line)) {
        // With CRLF line ends getline leaves the carriage return behind, and a header cell
        // carrying it would not match the name searched for.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (header.empty()) {
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) {
                header.push_back(cell);
            }
        } else {
            last = line;
        }
    }
    // The question may hold quoted commas: count columns from the right.
    const auto at = std::find(header.begin(), header.end(), "response_ms");
    if (at == header.end() || last.empty()) {
        ADD_FAILURE() << "no response_ms column or no answer row";
        return -1;
    }
    // The number of columns to the right of response_ms. This works as long as those columns hold
    // no commas themselves, whatever the question to their left contains.
    std::size_t from_right = static_cast<std::size_t>(header.end() - at) - 1;
    std::size_t end = last.size();
    // Each step moves end back to the comma before the last remaining cell. With one column to the
    // right, a single step leaves end just behind the response time.
    while (from_right-- > 0) {
        end = last.rfind(',', end - 1);
    }
    // If the value were in the first column, rfind would find no comma and return npos; adding one
    // wraps it to 0, the start of the line.
    const std::size_t begin = last.rfind(',', end - 1) + 1;
    return std::stoll(last.substr(begin, end - begin));
}

// Plays the opening of a game on a loop that sleeps whenever it can, and checks that the frame
// count, the press guard and the answer time come out as if it had run throughout. The sums hold
// only because the slept frames are added before the next pass handles the input.
TEST(WebLoop, AsleepOnStillScreensAndEveryClockAsIfItRan) {
    SleepyLoop loop;
    loop.run(5);
    ASSERT_TRUE(loop.sleep.asleep()) << "the menu stands still";
    const int on_menu = loop.passes;
    loop.run(10 * FPS);
    EXPECT_EQ(loop.passes, on_menu) << "ten seconds on the menu step nothing";
    EXPECT_EQ(loop.frames(), on_menu) << "and count nothing until something wakes the loop";

    loop.action("start");
    loop.run(1);
    EXPECT_EQ(loop.frames(), loop.slot) << "the frames slept are counted on waking";
    ASSERT_TRUE(loop.b.h.game->level_study_active());
    // The press guard counts the frames slept: Space at 0.2 s is too soon,
    // at 0.6 s it passes the study screen.
    loop.run(11);
    // The guard is not a reason to stay awake: the screen is still, and the frames slept count
    // towards the guard once a key wakes the loop. The two Space keys land 12 and 36 frames after
    // the study screen appeared.
    EXPECT_TRUE(loop.sleep.asleep());
    loop.key(SDLK_SPACE);
    loop.run(1);
    EXPECT_TRUE(loop.b.h.game->level_study_active()) << "Space within the press guard";
    loop.run(23);
    loop.key(SDLK_SPACE);
    loop.run(1);
    ASSERT_FALSE(loop.b.h.game->level_study_active());
    EXPECT_EQ(loop.frames(), loop.slot);

    // The trial waits two seconds; the arrow's frame is drawn at the pass
    // after the key, and the answer's time holds the seconds slept.
    loop.run(2 * FPS);
    EXPECT_TRUE(loop.sleep.asleep());
    const int asleep_passes = loop.passes;
    // Counts frames really drawn, so the check after the key shows that the ring's move is drawn
    // in the very next pass and not one later.
    const long long drawn = loop.b.h.game->frames_presented();
    loop.key(SDLK_DOWN);
    loop.run(1);
    EXPECT_EQ(loop.b.h.game->frames_presented(), drawn + 1);
    EXPECT_EQ(loop.b.page.told_focus.back(), 1) << "the page told where the ring went";
    EXPECT_LE(loop.passes - asleep_passes, 1);
    loop.run(2);
    EXPECT_TRUE(loop.sleep.asleep());
    loop.key(SDLK_UP);
    loop.run(1);
    EXPECT_EQ(loop.b.page.told_focus.back(), 0);
    // The whole run's frame count is a loose upper limit for the answer time. The lower limit is
    // the two seconds the trial stood before the first key.
    const long long shown_for = loop.frames();
    loop.key(SDLK_RETURN);
    loop.run(1);
    ASSERT_EQ(loop.b.h.game->run_state().state, GameState::FEEDBACK);
    const long long ms = last_response_ms(*loop.b.h.game);
    EXPECT_GE(ms, frames_to_ms(2LL * FPS, FPS)) << "the answer's time lost the frames slept";
    EXPECT_LE(ms, frames_to_ms(shown_for, FPS));

    // The feedback's count keeps the loop awake until it ends.
    const int before_feedback = loop.passes;
    const int feedback = feedback_frames(FeedbackPace::Brief);
    // The pass that took Return used up one frame of the feedback, so this many more leave one
    // frame to go and the loop must still be awake. The next five slots end the feedback, draw the
    // new trial and let the loop fall asleep.
    loop.run(feedback - 2);
    EXPECT_EQ(loop.passes - before_feedback, feedback - 2);
    EXPECT_FALSE(loop.sleep.asleep());
    loop.run(2 + 3);
    EXPECT_NE(loop.b.h.game->run_state().state, GameState::FEEDBACK);
    EXPECT_TRUE(loop.sleep.asleep()) << "the next trial stands still";
    // Nothing steps after this wake: the slept frames alone must bring the count up to the slot
    // number.
    loop.wake();
    EXPECT_EQ(loop.frames(), loop.slot);
}

// Idle lets the loop sleep, so a wrong yes would leave a frame undrawn or a payload unsent until
// the next input. A pass that has just drawn the first frame, a page not yet there and an action
// that was taken but refused each keep the loop awake; an empty answer does not.
TEST(WebLoop, IdleOnlyWhenNothingIsOwedOrWaiting) {
    struct Case {
        const char* name;
        bool page_present;
        std::vector<std::optional<std::string>> actions;
        int passes;
        bool idle;
    };
    const Case cases[] = {
        {"the first frame was drawn", true, {}, 1, false},
        {"the menu after its first frame", true, {}, 2, true},
        {"no page yet: the first payload is owed", false, {}, 5, false},
        {"an action not honoured on the menu", true, {"next"}, 3, false},
        {"an action answered by nothing", true, {std::nullopt}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Browser b;
        b.page.present = c.page_present;
        // One pass is held back so that the actions are queued just before the last one, and
        // idle() is judged right after the pass that took them.
        b.passes(c.passes - 1);
        for (const auto& a : c.actions) {
            b.page.actions.push_back(a);
        }
        b.pass();
        EXPECT_EQ(b.h.game->idle(), c.idle);
    }
}

// The page hears of the ring when its position changes, not on each pass: the ten passes after a
// key add one entry. The first trial reports option 0 unasked, and leaving for the menu reports
// -1, for no option.
TEST(WebLoop, TheFocusRingIsToldWhenItMovesOnly) {
    Browser b;
    b.page.actions.push_back("start");
    b.pass();
    b.settle();
    EXPECT_EQ(b.page.told_focus, std::vector<int>{}) << "no options on the study screen";
    b.h.key(SDLK_SPACE);
    b.pass();
    b.settle();
    ASSERT_FALSE(b.h.game->level_study_active());
    EXPECT_EQ(b.page.told_focus, std::vector<int>{0});
    const struct {
        SDL_Keycode key;
        int told;
    } moves[] = {{SDLK_DOWN, 1}, {SDLK_DOWN, 2}, {SDLK_UP, 1}};
    std::vector<int> expected{0};
    for (const auto& m : moves) {
        b.h.key(m.key);
        b.passes(10);
        expected.push_back(m.told);
        EXPECT_EQ(b.page.told_focus, expected);
    }
    b.h.key(SDLK_ESCAPE);
    b.passes(3);
    expected.push_back(-1);
    EXPECT_EQ(b.page.told_focus, expected) << "the menu has no options";
}

// Outside the browser apply_web_dom_overlay installs nothing and returns null, and the game must
// go on drawing its own texts. Were drawing switched off all the same, the band where the title
// stands would be plain background.
TEST(WebOverlay, NativeBuildIsLeftUnchanged) {
    EngineHarness h;
    EXPECT_EQ(apply_web_dom_overlay(*h.game, "velnor_33"), nullptr);
    h.frame();
    // The renderer still draws the menu itself: the title's ink is on screen.
    SDL_Surface* s = EngineSeam::frame(*h.game);
    const Uint32 background =
        SDL_MapRGB(s->format, COLORS.BACKGROUND.r, COLORS.BACKGROUND.g, COLORS.BACKGROUND.b);
    int ink = 0;
    SDL_LockSurface(s);
    for (int y = 90; y < 90 + FONT_SIZE_LARGE; ++y) {
        // pitch is the row length in bytes and may exceed the visible width, so rows are stepped
        // in bytes before the cast to 32-bit pixels.
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            // The top byte is masked off on both sides, so a difference there alone does not count
            // as ink.
            ink += (row[x] & 0xFFFFFF) != (background & 0xFFFFFF) ? 1 : 0;
        }
    }
    SDL_UnlockSurface(s);
    EXPECT_GT(ink, 100);
}

// Level 19 is the last when counting from zero, so 18 must still answer no.
TEST(WebOverlay, SafeIsLast) {
    Browser b;
    EngineSeam::level_manager(*b.h.game)->current_level = 18;
    EXPECT_FALSE(_safe_is_last(*b.h.game));
    EngineSeam::level_manager(*b.h.game)->current_level = 19;
    EXPECT_TRUE(_safe_is_last(*b.h.game));
    // With the level manager moved out, the helper has nothing to ask and must answer false
    // instead of reaching through a null pointer. The manager is put back so that the game is
    // whole again when it is torn down.
    auto keep = std::move(EngineSeam::level_manager(*b.h.game));
    EXPECT_FALSE(_safe_is_last(*b.h.game));
    EngineSeam::level_manager(*b.h.game) = std::move(keep);
}

}  // namespace
}  // namespace hwirodam::test
