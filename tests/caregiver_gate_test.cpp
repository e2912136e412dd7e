// The caregiver's number on a real facts file: chosen on first use and typed
// twice, asked on every entry after, replaced when forgotten with the
// family's facts kept, and after five wrong numbers a wait that grows; each
// refusal with its message.
#include "family/caregiver_gate.h"
#include "language.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

using Step = CaregiverGate::Step;

// The one fact every case stores before the gate is used, so that the count read back at the end
// can show whether changing the number touched it. Its three wrong answers all differ from the
// right one.
FamilyFact medicine() {
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "아침 아홉 시");
    fact.wrong = {"점심 열두 시", "저녁 일곱 시", "밤 열 시"};
    return fact;
}

// One thing done at the gate. Only ENTER reads digits; the other kinds leave them at the empty
// default.
struct Action {
    enum Kind { ENTER, FORGOT, CHOOSE_AGAIN, BACK } kind;
    const char* digits = "";
};

// What must hold straight after the action at the same index: the step the gate stands on and the
// text shown for a refusal.
struct Expect {
    Step step;
    const char* message;  // "" when nothing is refused
};

// One walk through the gate. actions and after run in parallel and must have the same length.
struct Case {
    const char* what;
    bool has_pin;  // a number "4821" chosen before
    std::vector<Action> actions;
    std::vector<Expect> after;
    bool facts_kept;
};

// Turns a message key into the words shown, and no key into "". The pointer leads into a static
// string that the next call overwrites, so compare it at once and never hold two results together.
const char* text(const std::optional<std::string>& key) {
    static std::string held;
    held = key ? LanguageManager().get_text(*key) : "";
    return held.c_str();
}

TEST(CaregiverGate, EachWayThroughTheDoor) {
    const Case cases[] = {
        {"first use: chosen and typed again",
         false,
         {{Action::ENTER, "1357"}, {Action::ENTER, "1357"}},
         {{Step::CONFIRM, ""}, {Step::OPEN, ""}},
         true},
        {"first use: the second typing differs",
         false,
         {{Action::ENTER, "1357"}, {Action::ENTER, "1358"}, {Action::ENTER, "2468"}},
         {{Step::CONFIRM, ""},
          {Step::CHOOSE, "처음 정한 번호와 다릅니다. 다시 정해 주세요."},
          {Step::CONFIRM, ""}},
         true},
        {"not four digits",
         false,
         {{Action::ENTER, "135"}, {Action::ENTER, "13a7"}, {Action::ENTER, "13570"}},
         {{Step::CHOOSE, "숫자 네 자리를 눌러 주세요."},
          {Step::CHOOSE, "숫자 네 자리를 눌러 주세요."},
          {Step::CHOOSE, "숫자 네 자리를 눌러 주세요."}},
         true},
        {"back from the second typing",
         false,
         {{Action::ENTER, "1357"}, {Action::BACK}},
         {{Step::CONFIRM, ""}, {Step::CHOOSE, ""}},
         true},
        {"the right number opens", true, {{Action::ENTER, "4821"}}, {{Step::OPEN, ""}}, true},
        {"a wrong number, then the right one",
         true,
         {{Action::ENTER, "1234"}, {Action::ENTER, "4821"}},
         {{Step::ASK, "번호가 맞지 않습니다. 다시 눌러 주세요."}, {Step::OPEN, ""}},
         true},
        {"forgotten, then remembered after all",
         true,
         {{Action::FORGOT}, {Action::BACK}, {Action::ENTER, "4821"}},
         {{Step::FORGOT, ""}, {Step::ASK, ""}, {Step::OPEN, ""}},
         true},
        {"forgotten: a new number is chosen and the facts stay",
         true,
         {{Action::FORGOT},
          {Action::CHOOSE_AGAIN},
          {Action::ENTER, "9999"},
          {Action::ENTER, "9999"}},
         {{Step::FORGOT, ""}, {Step::CHOOSE, ""}, {Step::CONFIRM, ""}, {Step::OPEN, ""}},
         true},
        {"a new number begun, then left: the old one still opens",
         true,
         {{Action::FORGOT},
          {Action::CHOOSE_AGAIN},
          {Action::BACK},
          {Action::ENTER, "9999"},
          {Action::ENTER, "4821"}},
         {{Step::FORGOT, ""},
          {Step::CHOOSE, ""},
          {Step::ASK, ""},
          {Step::ASK, "번호가 맞지 않습니다. 다시 눌러 주세요."},
          {Step::OPEN, ""}},
         true},
        {"digits typed while asked to choose again do nothing",
         true,
         {{Action::FORGOT}, {Action::ENTER, "4821"}},
         {{Step::FORGOT, ""}, {Step::FORGOT, ""}},
         true},
    };
    // Each case has its own folder, store and PinTries, so neither a stored number nor a count of
    // wrong tries leaks into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto file = dir.path() / "family_facts.json";
        // The fixed seed makes the pin built from it the same on every run.
        std::mt19937_64 engine(6);
        {
            // The file is prepared by a store that is gone before the one under test loads it, so
            // the gate starts from what was really written. add_fact and set_pin give back
            // something that tests false when they succeed.
            FamilyStore setup(file);
            setup.load();
            ASSERT_FALSE(setup.add_fact(medicine()));
            if (c.has_pin) {
                ASSERT_FALSE(setup.set_pin(*make_pin("4821", engine)));
            }
        }
        FamilyStore store(file);
        store.load();
        PinTries tries;
        CaregiverGate gate(store, engine, tries);
        // The first step follows from the file alone: a stored number is asked for, and without
        // one a number must be chosen.
        EXPECT_EQ(gate.step(), c.has_pin ? Step::ASK : Step::CHOOSE);
        // This has to stop the test, as the loop below indexes both lists with the same i and a
        // shorter after would be read past its end.
        ASSERT_EQ(c.actions.size(), c.after.size());
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            SCOPED_TRACE("action " + std::to_string(i));
            const Action& a = c.actions[i];
            // Only enter can refuse with a message; for the other actions this stays empty and
            // compares equal to "".
            std::optional<std::string> message;
            switch (a.kind) {
                case Action::ENTER:
                    message = gate.enter(a.digits);
                    break;
                case Action::FORGOT:
                    gate.forgot();
                    break;
                case Action::CHOOSE_AGAIN:
                    gate.choose_again();
                    break;
                case Action::BACK:
                    gate.back();
                    break;
            }
            EXPECT_EQ(gate.step(), c.after[i].step);
            EXPECT_STREQ(text(message), c.after[i].message);
        }
        // What the file holds afterwards, read anew.
        FamilyStore reread(file);
        reread.load();
        EXPECT_EQ(reread.record().facts.size(), c.facts_kept ? 1u : 0u);
        if (gate.step() == Step::OPEN) {
            ASSERT_TRUE(reread.record().pin.has_value());
            // Each case that ends in OPEN has ENTER as its last action, so those digits must match
            // the stored pin: 9999 once a change was finished, but still 4821 where it was begun
            // and left.
            const std::string typed = c.actions.back().digits;
            EXPECT_TRUE(pin_matches(*reread.record().pin, typed));
        }
    }
}

TEST(CaregiverGate, EachStepAsksInItsOwnWords) {
    test::TempDir dir;
    FamilyStore store(dir.path() / "family_facts.json");
    store.load();
    std::mt19937_64 engine(1);
    PinTries tries;
    CaregiverGate gate(store, engine, tries);
    const LanguageManager language;
    EXPECT_EQ(language.get_text(gate.prompt_key()),
              "보호자 번호로 쓸 숫자 네 자리를 정해 주세요. 정한 번호는 종이에 적어 잘 두세요.");
    ASSERT_FALSE(gate.enter("0000"));
    EXPECT_EQ(language.get_text(gate.prompt_key()), "같은 번호를 한 번 더 눌러 주세요.");
    ASSERT_FALSE(gate.enter("0000"));
    EXPECT_EQ(language.get_text(gate.prompt_key()), "보호자 설정");
    // Leaving the open area leads to ASK and no longer to CHOOSE, because the second typing has
    // stored a number.
    gate.back();
    EXPECT_EQ(language.get_text(gate.prompt_key()), "보호자 번호 네 자리를 눌러 주세요.");
    gate.forgot();
    EXPECT_EQ(language.get_text(gate.prompt_key()),
              "새 번호를 정할 수 있습니다. 넣어 둔 가족 이야기는 그대로 남습니다. 이 번호는 "
              "어르신이 잘못 눌러 설정이 바뀌는 것을 막을 뿐, 가족을 막는 자물쇠가 아닙니다. "
              "새 번호를 정할까요?");
}

TEST(CaregiverGate, ANumberThatCannotBeStoredIsNotTakenAsChosen) {
    test::TempDir dir;
    // A plain file stands where the store's folder would have to be, so writing beneath it fails.
    test::write_file(dir.path() / "blocked", "");
    FamilyStore store(dir.path() / "blocked" / "family_facts.json");
    store.load();
    std::mt19937_64 engine(1);
    PinTries tries;
    CaregiverGate gate(store, engine, tries);
    ASSERT_FALSE(gate.enter("2580"));
    // The failure shows only at the second typing; the first one merely moves on to CONFIRM and
    // saves nothing.
    EXPECT_EQ(gate.enter("2580"), "family_save_failed");
    EXPECT_EQ(gate.step(), Step::CHOOSE);
    // The record in memory must not hold a number that the disk doesn't.
    EXPECT_FALSE(store.record().pin.has_value());
}

// Four wrong numbers are only wrong; the fifth starts a wait of 30 s, each
// one after it twice the last, up to 15 minutes. While it runs even the
// right number waits; when it has run out the right number opens and the
// count starts again. The wait is frames, and outlives the gate.
TEST(CaregiverGate, WrongNumbersBuyAGrowingWait) {
    test::TempDir dir;
    const auto file = dir.path() / "family_facts.json";
    std::mt19937_64 engine(3);
    FamilyStore store(file);
    store.load();
    ASSERT_FALSE(store.set_pin(*make_pin("4821", engine)));
    PinTries tries;
    // Held by pointer so that the gate can be replaced midway while the store and tries live on.
    auto gate = std::make_unique<CaregiverGate>(store, engine, tries);
    const LanguageManager language;

    // Stops one short of the limit, so the first wrong number in the loop over waits is the one
    // that starts a wait.
    for (int i = 1; i < PIN_TRIES_BEFORE_WAIT; ++i) {
        EXPECT_EQ(gate->enter("0000"), "caregiver_pin_wrong") << i;
        EXPECT_EQ(gate->wait_frames(), 0) << i;
    }
    struct Wait {
        long long frames;
        long long seconds;
    };
    // Sixty frames make a second: 1800 / 60 = 30. Doubling 480 would give 960, so the cap of 900
    // applies, and the repeated last row shows that it holds.
    const Wait waits[] = {{1800, 30},   {3600, 60},   {7200, 120}, {14400, 240},
                          {28800, 480}, {54000, 900}, {54000, 900}};
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.seconds);
        // After a wait has run out, a single wrong number is enough to start the next one.
        EXPECT_EQ(gate->enter("0000"), "caregiver_pin_wait");
        EXPECT_EQ(gate->wait_frames(), w.frames);
        EXPECT_EQ(gate->wait_seconds(), w.seconds);
        // The right number waits too, and a gate opened anew keeps the wait.
        gate = std::make_unique<CaregiverGate>(store, engine, tries);
        // Leaves exactly one frame, to test the last moment at which the right number is still
        // refused. That refused entry doesn't lengthen the next wait, or the sequence above would
        // not fit.
        tries.tick(w.frames - 1);
        EXPECT_EQ(gate->enter("4821"), "caregiver_pin_wait");
        EXPECT_EQ(gate->step(), Step::ASK);
        // A part of a second is rounded up: one frame left still reads as 1, not 0.
        EXPECT_EQ(gate->wait_seconds(), 1);
        tries.tick(1);
        EXPECT_EQ(gate->wait_frames(), 0);
    }
    EXPECT_EQ(language.get_text("caregiver_pin_wait"),
              "번호가 여러 번 맞지 않았습니다. {seconds}초 뒤에 다시 눌러 주세요.");
    EXPECT_FALSE(gate->enter("4821"));
    EXPECT_EQ(gate->step(), Step::OPEN);
    // Opened: the count starts again.
    gate->back();
    // Had opening not cleared the count, this wrong number would start another wait of 54000
    // frames.
    EXPECT_EQ(gate->enter("0000"), "caregiver_pin_wrong");
    EXPECT_EQ(gate->wait_frames(), 0);
}

}  // namespace
}  // namespace hwirodam
