// The caregiver's own voice natively: her recording taken from the
// microphone with SDL's audio capture, kept as Opus in Ogg, and played back
// through SDL in place of the system's voice. The codec is per build
// (voice_codec_opus.cpp where libopus and libogg were found, else none).
#pragma once

#include "family/family_facts.h"

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwirodam {

// The rate and layout everything is recorded and played in.
inline constexpr int VOICE_RATE = 48000;

// Whether this build can record and play recordings at all.
bool voice_codec_available();
// 16-bit mono samples at VOICE_RATE as Opus in Ogg; empty without a codec.
std::string encode_voice(const std::vector<std::int16_t>& samples);
// The samples of Opus in Ogg, mono at VOICE_RATE; nullopt when it is not one
// of ours: damaged, cut short, another format, or longer than `max_seconds`.
std::optional<std::vector<std::int16_t>> decode_voice(std::string_view ogg, double max_seconds);

// Whether a recording is one this game plays: Opus in Ogg, whole, at most
// VOICE_MAX_SECONDS. A build without the codec keeps what it is given.
bool is_playable_voice(const FactVoice& voice);

// The microphone, opened when she presses record. Each frame `poll` takes
// what it heard; at `max_seconds` it stops by itself.
class VoiceRecorder {
  public:
    explicit VoiceRecorder(int max_seconds) : max_samples_(std::size_t(max_seconds) * VOICE_RATE) {}
    ~VoiceRecorder();
    VoiceRecorder(const VoiceRecorder&) = delete;
    VoiceRecorder& operator=(const VoiceRecorder&) = delete;

    // False when there is no microphone (or no codec) to record with.
    bool start();
    void poll();
    bool recording() const { return device_ != 0; }
    // Ends the recording: its Opus in Ogg, empty when nothing was heard.
    std::string stop();

  private:
    void close();
    // The browser's build keeps none of these (caregiver_voice_web.cpp).
    [[maybe_unused]] std::size_t max_samples_;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> samples_;
    [[maybe_unused]] bool audio_opened_ = false;
};

// The loudspeaker, opened for each recording played.
class VoicePlayer {
  public:
    VoicePlayer() = default;
    ~VoicePlayer();
    VoicePlayer(const VoicePlayer&) = delete;
    VoicePlayer& operator=(const VoicePlayer&) = delete;

    // From its start; false when it cannot be played here.
    bool play(std::string_view ogg, double max_seconds);
    void stop();
    bool playing() const;

  private:
    [[maybe_unused]] SDL_AudioDeviceID device_ = 0;
    [[maybe_unused]] bool audio_opened_ = false;
};

}  // namespace hwirodam
