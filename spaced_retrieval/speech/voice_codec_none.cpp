// A build without libopus and libogg (and the browser, whose page records):
// no recording is made or played here.
#include "speech/caregiver_voice.h"

namespace hwirodam {

bool voice_codec_available() { return false; }

std::string encode_voice(const std::vector<std::int16_t>&) { return {}; }

std::optional<std::vector<std::int16_t>> decode_voice(std::string_view, double) {
    return std::nullopt;
}

}  // namespace hwirodam
