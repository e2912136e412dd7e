// Reading aloud through the real speech-dispatcher: a daemon of the test's
// own (started by the game's library, as on a player's desktop) with a
// stand-in output module that writes each text it is given to a file, so the
// test sees exactly what would have been spoken. Each test runs in a process
// of its own (CTest's), as the library starts and finds its daemon once.
#include "engine_harness.h"
#include "family/family_facts.h"
#include "screens/settings_screen.h"
#include "speech/system_voice.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace hwirodam {
namespace {

namespace fs = std::filesystem;
using test::EngineHarness;

// A speech-dispatcher set up in a folder of its own: its configuration,
// the stand-in module's voices, its socket, and the file of what was said.
class Daemon {
  public:
    explicit Daemon(const std::string& voice_language) {
        const fs::path config = dir_.path() / "config" / "speech-dispatcher";
        fs::create_directories(config / "modules");
        fs::create_directories(run_dir());
        fs::permissions(run_dir(), fs::perms::owner_all);
        test::write_file(config / "speechd.conf",
                         "AddModule \"standin\" \"sd_generic\" \"standin.conf\"\n"
                         "DefaultModule standin\n"
                         // The stand-in plays nothing; libao opens without a sound server.
                         "AudioOutputMethod \"libao\"\n");
        // sd_generic runs this through the shell with $DATA the text.
        test::write_file(config / "modules" / "standin.conf",
                         "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " +
                             said_file().string() + "\"\n" + "AddVoice \"" + voice_language +
                             "\" \"female1\" \"standin\"\n" + "DefaultVoice \"standin\"\n" +
                             "GenericLanguage \"" + voice_language + "\" \"any\" \"utf-8\"\n");
        setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run_dir().c_str(), 1);
        unsetenv("SPEECHD_ADDRESS");
    }
    // The daemon the library started, ended by the id it wrote.
    ~Daemon() {
        std::ifstream pid_file(run_dir() / "speech-dispatcher" / "pid" / "speech-dispatcher.pid");
        long pid = 0;
        if (pid_file >> pid && pid > 1) kill(static_cast<pid_t>(pid), SIGTERM);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    fs::path said_file() const { return dir_.path() / "said.txt"; }

    // Everything said so far, as one line.
    std::string said() const {
        std::ifstream in(said_file());
        std::string all;
        std::string line;
        while (std::getline(in, line)) all += (all.empty() ? "" : " ") + line;
        return all;
    }

    // The daemon speaks in its own time: waits until `words` have been said.
    bool heard(const std::string& words) const {
        for (int i = 0; i < 400; ++i) {
            if (said().find(words) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

  private:
    fs::path run_dir() const { return dir_.path() / "run"; }
    test::TempDir dir_;
};

TEST(ReadAloudSpeechd, TheSystemVoiceFindsTheKoreanVoiceAndSpeaks) {
    Daemon daemon("ko");
    Voice voice = system_voice();
    ASSERT_TRUE(voice.korean());
    voice.say("오후 두 시에 약을 드세요");
    EXPECT_TRUE(daemon.heard("오후 두 시에 약을 드세요")) << daemon.said();
}

TEST(ReadAloudSpeechd, WithoutAKoreanVoiceNothingIsSaidAndTheSettingSaysSo) {
    Daemon daemon("en");
    EngineHarness h([](EngineOptions& o) { o.voice = system_voice(); });
    h.frame();
    h.settle();
    h.key(SDLK_s);
    h.frame();
    h.settle();
    // Reading aloud is the player's own setting, the first of 설정.
    h.key(SDLK_RETURN);
    h.frame();
    EXPECT_EQ(h.game->top_screen<SettingsScreen>()->rows().at(0),
              "소리 내어 읽기: 한국어 음성이 없습니다");
    EXPECT_FALSE(h.game->top_screen<SettingsScreen>()->draft().read_aloud);
    EXPECT_EQ(daemon.said(), "");
}

// The game on the real daemon: the caregiver's fact with its time in digits
// is said as people say it, then the question with its options by number,
// then the feedback.
TEST(ReadAloudSpeechd, TheGameReadsTheStudyTheQuestionAndTheFeedback) {
    Daemon daemon("ko");
    EngineHarness h([](EngineOptions& o) {
        o.voice = system_voice();
        PlayerSettings settings;
        settings.read_aloud = true;
        o.settings = settings;
    });
    FamilyFact fact = fill_template(FactKind::MEDICINE_TIME, "약", "오후 2시");
    fact.wrong = {"오전 10시", "저녁 7시", "밤 9시 30분"};
    h.frame();
    ASSERT_TRUE(h.game->start_family_game(to_fact_table({fact})));
    h.frame();
    EXPECT_TRUE(daemon.heard("약은 오후 두 시에 드세요.")) << daemon.said();
    h.settle();
    h.key(SDLK_SPACE);
    h.frame();
    EXPECT_TRUE(daemon.heard("약은 몇 시에 드시기로 했나요?")) << daemon.said();
    EXPECT_TRUE(daemon.heard("번, 밤 아홉 시 삼십 분.")) << daemon.said();
    EXPECT_TRUE(daemon.heard("일 번, ")) << daemon.said();
    h.settle();
    h.answer(true);
    EXPECT_TRUE(daemon.heard("맞았습니다.")) << daemon.said();
    EXPECT_EQ(daemon.said().find("2시"), std::string::npos) << "no digits reach the voice";
}

}  // namespace
}  // namespace hwirodam
