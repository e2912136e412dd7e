// In the browser the page records and plays the caregiver's voice itself
// (web/js/view/voices.js): the game opens no microphone and no loudspeaker,
// and SDL's audio is left out of the page's download.
#include "family/family_store.h"
#include "speech/caregiver_voice.h"

namespace hwirodam {

bool is_playable_voice(const FactVoice& voice) { return looks_like_voice(voice); }

VoiceRecorder::~VoiceRecorder() = default;
bool VoiceRecorder::start() { return false; }
void VoiceRecorder::poll() {}
std::string VoiceRecorder::stop() { return {}; }
void VoiceRecorder::close() {}

VoicePlayer::~VoicePlayer() = default;
bool VoicePlayer::play(std::string_view, double) { return false; }
void VoicePlayer::stop() {}
bool VoicePlayer::playing() const { return false; }

}  // namespace hwirodam
