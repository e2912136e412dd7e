// The caregiver's recordings natively: Opus in Ogg made and read back (its
// length to the sample, its pitch), damaged and over-long files refused, and
// SDL's disk audio driver standing in for the microphone and the
// loudspeaker: a known tone recorded, stopped by itself at the limit, and
// heard again in what is played. Without a sound device nothing records or
// plays, and the form says so. Built for Windows too and run under Wine.
#include "speech/caregiver_voice.h"

#include "engine_harness.h"
#include "family/caregiver_pin.h"
#include "family/family_store.h"
#include "language.h"
#include "records_through_area.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace hwirodam {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

std::vector<std::int16_t> tone(double hz, double seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * VOICE_RATE));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::int16_t>(
            9000 * std::sin(2 * std::numbers::pi * hz * double(i) / VOICE_RATE));
    }
    return out;
}

// Upward zero crossings per second over the loud part of `samples`.
double pitch(const std::vector<std::int16_t>& samples) {
    std::size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) < 2000) ++first;
    std::size_t last = samples.size();
    while (last > first && std::abs(samples[last - 1]) < 2000) --last;
    // A little in from each end, past the codec's start and fade.
    first += VOICE_RATE / 20;
    last = last > VOICE_RATE / 20 ? last - VOICE_RATE / 20 : 0;
    if (last <= first + 1) return 0;
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    }
    return crossings * double(VOICE_RATE) / double(last - first);
}

std::string raw_bytes(const std::vector<std::int16_t>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// SDL takes file names in UTF-8 on every system.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

std::vector<std::int16_t> samples_of(const std::string& raw) {
    std::vector<std::int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

// A computer without a sound device: a driver no system has; and, where the
// runner has taken every device away (Wine without its sound drivers), the
// system's own drivers (nullopt).
std::vector<std::optional<std::string>> no_sound_device() {
    std::vector<std::optional<std::string>> drivers = {"none-here"};
    if (std::getenv("HWIRODAM_TEST_NO_SOUND_DEVICE") != nullptr) drivers.push_back(std::nullopt);
    return drivers;
}

const CaregiverArea& area(const test::EngineHarness& h) {
    const CaregiverArea* a = h.game->caregiver_area();
    if (a == nullptr) throw std::runtime_error("the caregiver's area is not open");
    return *a;
}

int count_widgets(const test::EngineHarness& h, const std::string& text) {
    int n = 0;
    for (const AreaWidget& w : area(h).widgets()) n += w.focusable() && w.text == text;
    return n;
}

// A click on the first button that says `text`, and the screen let settle.
void press(test::EngineHarness& h, const std::string& text) {
    for (const AreaWidget& w : area(h).widgets()) {
        if (w.focusable() && w.text == text) {
            h.click(w.rect);
            h.frame();
            h.settle();
            return;
        }
    }
    ADD_FAILURE() << "no button \"" << text << "\"";
}

TEST(CaregiverVoice, AToneComesBackAtItsLengthAndPitch) {
    if (!voice_codec_available()) GTEST_SKIP() << "built without libopus and libogg";
    struct Case {
        double hz;
        double seconds;
    };
    for (const Case c : {Case{440, 0.5}, Case{440, 3}, Case{880, 1.25}, Case{220, 14.9}}) {
        const std::vector<std::int16_t> input = tone(c.hz, c.seconds);
        const std::string ogg = encode_voice(input);
        ASSERT_EQ(ogg.substr(0, 4), "OggS") << c.seconds;
        // Speech's bit rate: some 4 kB a second.
        EXPECT_LT(ogg.size(), static_cast<std::size_t>(c.seconds * 5000 + 2000)) << c.seconds;
        const auto back = decode_voice(ogg, 15);
        ASSERT_TRUE(back.has_value()) << c.seconds;
        EXPECT_EQ(back->size(), input.size()) << c.seconds;
        EXPECT_NEAR(pitch(*back), c.hz, c.hz * 0.02) << c.seconds;
    }
}

TEST(CaregiverVoice, DamagedCutShortForeignAndOverLongFilesAreRefused) {
    if (!voice_codec_available()) GTEST_SKIP() << "built without libopus and libogg";
    const std::string good = encode_voice(tone(440, 2));
    ASSERT_TRUE(decode_voice(good, 15).has_value());
    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    std::string head_changed = good;
    head_changed.replace(head_changed.find("OpusHead"), 8, "OpusHeaX");
    struct Case {
        const char* name;
        std::string bytes;
        double max_seconds;
    };
    const std::vector<Case> cases = {
        {"empty", "", 15},
        {"not Ogg", "<html>not a sound</html>", 15},
        {"cut short", good.substr(0, good.size() / 2), 15},
        {"a byte changed", flipped, 15},
        {"another codec's head", head_changed, 15},
        {"longer than allowed", good, 1.5},
        {"two files end to end", good + good, 15},
    };
    for (const Case& c : cases) EXPECT_FALSE(decode_voice(c.bytes, c.max_seconds)) << c.name;
}

// SDL's disk driver reads the "microphone" from one file and writes the
// "loudspeaker" to another, at the pace a real device would.
class DiskAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!voice_codec_available()) GTEST_SKIP() << "built without libopus and libogg";
        if (!test::has_disk_audio()) GTEST_SKIP() << "this SDL has no disk audio driver";
        in_ = dir_.path() / "microphone.raw";
        out_ = dir_.path() / "loudspeaker.raw";
        write_file(in_, raw_bytes(tone(440, 3)));
        test::set_env("SDL_AUDIODRIVER", "disk");
        test::set_env("SDL_DISKAUDIOFILEIN", utf8(in_));
        test::set_env("SDL_DISKAUDIOFILE", utf8(out_));
        ASSERT_EQ(SDL_Init(0), 0);
    }
    void TearDown() override {
        SDL_Quit();
        test::unset_env("SDL_AUDIODRIVER");
    }
    TempDir dir_;
    std::filesystem::path in_;
    std::filesystem::path out_;
};

TEST_F(DiskAudio, ARecordingStopsByItselfAtItsLimitAndIsHeardAsRecorded) {
    VoiceRecorder recorder(1);
    ASSERT_TRUE(recorder.start()) << SDL_GetError();
    while (recorder.recording()) {
        recorder.poll();
        SDL_Delay(10);
    }
    const std::string ogg = recorder.stop();
    const auto heard = decode_voice(ogg, 15);
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(heard->size(), static_cast<std::size_t>(VOICE_RATE));
    EXPECT_NEAR(pitch(*heard), 440, 9);

    VoicePlayer player;
    ASSERT_TRUE(player.play(ogg, 15)) << SDL_GetError();
    while (player.playing()) SDL_Delay(10);
    player.stop();
    const std::vector<std::int16_t> played = samples_of(read_file(out_));
    EXPECT_GE(played.size(), static_cast<std::size_t>(VOICE_RATE));
    EXPECT_NEAR(pitch(played), 440, 9);
}

TEST_F(DiskAudio, StoppedByHandItKeepsWhatWasHeardAndNothingIsNoRecording) {
    VoiceRecorder recorder(15);
    ASSERT_TRUE(recorder.start());
    // Nothing heard yet: no recording at all.
    recorder.poll();
    VoiceRecorder quiet(15);
    EXPECT_TRUE(quiet.stop().empty());
    std::size_t polls = 0;
    while (polls++ < 200) {
        recorder.poll();
        SDL_Delay(5);
    }
    const auto heard = decode_voice(recorder.stop(), 15);
    ASSERT_TRUE(heard.has_value());
    EXPECT_GT(heard->size(), static_cast<std::size_t>(VOICE_RATE / 10));
    EXPECT_LT(heard->size(), static_cast<std::size_t>(15 * VOICE_RATE));
    EXPECT_FALSE(recorder.recording());
}

TEST(CaregiverVoiceNoDevice, WithoutASoundSystemRecordingIsRefusedAndNothingPlays) {
    if (!voice_codec_available()) GTEST_SKIP() << "built without libopus and libogg";
    for (const std::optional<std::string>& driver : no_sound_device()) {
        const std::string name = driver.value_or("the system's own");
        driver ? test::set_env("SDL_AUDIODRIVER", *driver) : test::unset_env("SDL_AUDIODRIVER");
        ASSERT_EQ(SDL_Init(0), 0);
        VoiceRecorder recorder(15);
        EXPECT_FALSE(recorder.start()) << name;
        EXPECT_FALSE(recorder.recording()) << name;
        VoicePlayer player;
        EXPECT_FALSE(player.play("not a recording", 15)) << name;
        EXPECT_FALSE(player.play(encode_voice(tone(440, 1)), 15)) << name;
        EXPECT_FALSE(player.playing()) << name;
        SDL_Quit();
    }
    test::unset_env("SDL_AUDIODRIVER");
}

// The same computer in the caregiver's form: pressing record says no
// microphone was found, the row keeps its record button, and the fact is
// still saved, without a recording.
TEST(CaregiverVoiceNoDevice, TheFormSaysNoMicrophoneAndTheFactIsStillSaved) {
    if (!voice_codec_available()) GTEST_SKIP() << "built without libopus and libogg";
    FamilyRecord family;
    FamilyFact fact = fill_template(FactKind::PERSON_NAME, "손자", "민준");
    fact.wrong = {"서준", "지호", "도현"};
    family.facts.push_back(fact);
    std::mt19937_64 engine(7);
    family.pin = *make_pin("1234", engine);
    const std::string no_microphone = LanguageManager().get_text("voice_no_microphone");
    for (const std::optional<std::string>& driver : no_sound_device()) {
        const std::string name = driver.value_or("the system's own");
        driver ? test::set_env("SDL_AUDIODRIVER", *driver) : test::unset_env("SDL_AUDIODRIVER");
        test::SdlSession sdl;
        test::EngineHarness h(test::PlayerFolder{}, family_to_json(family, true));
        test::open_area_row(h, AreaAction::SHOW_FACTS);
        h.settle();
        press(h, "고치기");
        press(h, "내 목소리 녹음");
        ASSERT_EQ(area(h).screen(), CaregiverArea::Screen::VOICES) << name;
        press(h, "녹음하기");
        EXPECT_EQ(area(h).message(), no_microphone) << name;
        EXPECT_EQ(count_widgets(h, "멈추기"), 0) << name;
        EXPECT_EQ(count_widgets(h, "녹음하기"), 2) << name;
        h.key(SDLK_ESCAPE);
        h.frame();
        h.settle();
        ASSERT_EQ(area(h).screen(), CaregiverArea::Screen::FORM) << name;
        press(h, "저장하기");
        ASSERT_EQ(area(h).screen(), CaregiverArea::Screen::FACTS) << name << area(h).message();
        const std::vector<FamilyFact>& kept = h.game->family_store()->record().facts;
        ASSERT_EQ(kept.size(), 1u) << name;
        EXPECT_TRUE(kept[0].voice_fact.empty() && kept[0].voice_question.empty()) << name;
    }
    test::unset_env("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace hwirodam
