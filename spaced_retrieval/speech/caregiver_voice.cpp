#include "speech/caregiver_voice.h"

#include "family/family_store.h"

namespace hwirodam {

namespace {

// Audio is started only when a recording is made or played, so a game that
// never uses one never opens a sound device.
bool open_audio(bool& opened) {
    if (!opened) opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return opened;
}

SDL_AudioSpec wanted_spec() {
    SDL_AudioSpec want{};
    want.freq = VOICE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 960;
    return want;
}

}  // namespace

bool is_playable_voice(const FactVoice& voice) {
    if (!voice_codec_available()) return looks_like_voice(voice);
    // Half a second over: a recording stopped at the limit by a browser's timer.
    return voice.type == NATIVE_VOICE_TYPE && voice.bytes.size() <= MAX_KEPT_VOICE_BYTES &&
           decode_voice(voice.bytes, VOICE_MAX_SECONDS + 0.5).has_value();
}

VoiceRecorder::~VoiceRecorder() {
    close();
    if (audio_opened_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool VoiceRecorder::start() {
    close();
    samples_.clear();
    if (!voice_codec_available() || !open_audio(audio_opened_)) return false;
    const SDL_AudioSpec want = wanted_spec();
    SDL_AudioSpec have{};
    // SDL converts whatever the microphone gives into the wanted format.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void VoiceRecorder::poll() {
    if (device_ == 0) return;
    std::int16_t buffer[4096];
    for (;;) {
        const Uint32 got = SDL_DequeueAudio(device_, buffer, sizeof buffer);
        if (got == 0) break;
        samples_.insert(samples_.end(), buffer, buffer + got / sizeof(std::int16_t));
    }
    if (samples_.size() >= max_samples_) {
        samples_.resize(max_samples_);
        // Stopped by itself: what was heard waits for stop().
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

std::string VoiceRecorder::stop() {
    poll();
    close();
    if (samples_.size() > max_samples_) samples_.resize(max_samples_);
    std::string out = samples_.empty() ? std::string() : encode_voice(samples_);
    samples_.clear();
    return out;
}

void VoiceRecorder::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

VoicePlayer::~VoicePlayer() {
    stop();
    if (audio_opened_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool VoicePlayer::play(std::string_view ogg, double max_seconds) {
    stop();
    const std::optional<std::vector<std::int16_t>> samples = decode_voice(ogg, max_seconds);
    if (!samples || samples->empty() || !open_audio(audio_opened_)) return false;
    const SDL_AudioSpec want = wanted_spec();
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    if (SDL_QueueAudio(device_, samples->data(),
                       static_cast<Uint32>(samples->size() * sizeof(std::int16_t))) != 0) {
        stop();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void VoicePlayer::stop() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

bool VoicePlayer::playing() const { return device_ != 0 && SDL_GetQueuedAudioSize(device_) > 0; }

}  // namespace hwirodam
