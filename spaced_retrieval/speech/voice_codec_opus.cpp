// Opus in Ogg (RFC 7845) with Debian's libopus and libogg, linked from their
// static archives so that start-up loads no library for them. Speech at
// 32 kbit/s: 15 s take some 60 kB.
#include "speech/caregiver_voice.h"

#include <ogg/ogg.h>
#include <opus/opus.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace hwirodam {

namespace {

constexpr int FRAME = 960;  // 20 ms
constexpr int BITRATE = 32000;
constexpr int MAX_FRAME = 5760;  // 120 ms, the longest packet Opus has
constexpr char VENDOR[] = "hwirodam";

// Byte by byte, so the result does not depend on the machine's byte order: 312 (0x0138) becomes
// 0x38, 0x01.
void put_le16(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

void put_le32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i) & 0xFF);
}

unsigned le16(const unsigned char* at) { return at[0] | unsigned(at[1]) << 8; }

// ready is set after ogg_stream_init succeeds, so that an early return clears nothing that was not
// initialised.
struct Stream {
    ogg_stream_state state{};
    bool ready = false;
    ~Stream() {
        if (ready) ogg_stream_clear(&state);
    }
};

// Without flush, libogg hands out a page when enough data has gathered; with it, whatever is left
// comes out. The page points into the stream's own memory, so it is copied before the next call.
void take_pages(ogg_stream_state& stream, std::string& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) != 0
                 : ogg_stream_pageout(&stream, &page) != 0) {
        out.append(reinterpret_cast<const char*>(page.header),
                   static_cast<std::size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body),
                   static_cast<std::size_t>(page.body_len));
    }
}

// libogg copies the data, so the caller may reuse its buffer straight away. granule is the sample
// count reached at the end of this packet, look-ahead included.
bool put_packet(ogg_stream_state& stream, unsigned char* data, long size, ogg_int64_t granule,
                ogg_int64_t number, bool first, bool last) {
    ogg_packet packet{};
    packet.packet = data;
    packet.bytes = size;
    packet.b_o_s = first ? 1 : 0;
    packet.e_o_s = last ? 1 : 0;
    packet.granulepos = granule;
    packet.packetno = number;
    return ogg_stream_packetin(&stream, &packet) == 0;
}

}  // namespace

bool voice_codec_available() { return true; }

// Writes two header packets, then the audio in frames of 20 ms. Any failure gives an empty string,
// not a partial recording.
std::string encode_voice(const std::vector<std::int16_t>& samples) {
    int error = 0;
    std::unique_ptr<OpusEncoder, void (*)(OpusEncoder*)> encoder(
        opus_encoder_create(VOICE_RATE, 1, OPUS_APPLICATION_VOIP, &error), opus_encoder_destroy);
    if (!encoder || error != OPUS_OK) return {};
    opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(BITRATE));
    opus_int32 lookahead = 0;
    opus_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&lookahead));

    Stream stream;
    // One stream in each file: its serial need not differ between files.
    if (ogg_stream_init(&stream.state, 0x68776964) != 0) return {};
    stream.ready = true;
    std::string out;

    // Version 1, one channel, the look-ahead as pre-skip, the input rate, no gain, mapping family
    // 0. decode_voice reads the channels, pre-skip and family back from the same offsets.
    unsigned char head[19];
    std::memcpy(head, "OpusHead", 8);
    head[8] = 1;
    head[9] = 1;
    put_le16(head + 10, static_cast<unsigned>(lookahead));
    put_le32(head + 12, VOICE_RATE);
    put_le16(head + 16, 0);
    head[18] = 0;
    if (!put_packet(stream.state, head, sizeof head, 0, 0, true, false)) return {};
    // Flushed at once because Ogg Opus wants this header alone on the first page, and the audio to
    // start on a fresh page after the tags.
    take_pages(stream.state, out, true);

    const std::size_t vendor = sizeof VENDOR - 1;
    // The signature, the vendor's length, the vendor without its terminating zero, and a count of
    // zero comments: 8 + 4 + 8 + 4 = 24 bytes.
    std::vector<unsigned char> tags(8 + 4 + vendor + 4);
    std::memcpy(tags.data(), "OpusTags", 8);
    put_le32(tags.data() + 8, static_cast<std::uint32_t>(vendor));
    std::memcpy(tags.data() + 12, VENDOR, vendor);
    put_le32(tags.data() + 12 + vendor, 0);
    if (!put_packet(stream.state, tags.data(), static_cast<long>(tags.size()), 0, 1, false,
                    false)) {
        return {};
    }
    take_pages(stream.state, out, true);

    // The encoder's look-ahead is skipped on decoding: the audio is padded
    // with as much silence at its end so that none of it is lost.
    const std::size_t total = samples.size() + static_cast<std::size_t>(lookahead);
    // Rounded up to whole frames. With 48000 samples and a look-ahead of 312, total is 48312 and
    // frames is 51, which hold 48960 samples; the last granule, 48312, marks the surplus 648 for
    // cutting.
    const std::size_t frames = (total + FRAME - 1) / FRAME;
    std::vector<std::int16_t> frame(FRAME);
    unsigned char packet[4000];
    // The two headers took packet numbers 0 and 1.
    ogg_int64_t number = 2;
    for (std::size_t f = 0; f < frames; ++f) {
        // Cleared each time, so a short last frame, or one past the samples, carries silence and
        // not the remains of the frame before.
        std::fill(frame.begin(), frame.end(), std::int16_t{0});
        const std::size_t from = f * FRAME;
        if (from < samples.size()) {
            const std::size_t n = std::min<std::size_t>(FRAME, samples.size() - from);
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(from), n, frame.begin());
        }
        const opus_int32 size =
            opus_encode(encoder.get(), frame.data(), FRAME, packet, sizeof packet);
        if (size < 0) return {};
        const bool last = f + 1 == frames;
        // The last page's granule ends the audio exactly where it ended.
        const ogg_int64_t granule =
            last ? static_cast<ogg_int64_t>(total) : static_cast<ogg_int64_t>((f + 1) * FRAME);
        if (!put_packet(stream.state, packet, size, granule, number++, false, last)) return {};
        take_pages(stream.state, out, false);
    }
    take_pages(stream.state, out, true);
    return out;
}

// Checks the container and decodes in one pass: pages from sync, packets from stream, the first
// two packets as headers and the rest as audio. The result is mono at VOICE_RATE; damaged,
// truncated or overlong input gives nullopt.
std::optional<std::vector<std::int16_t>> decode_voice(std::string_view ogg, double max_seconds) {
    ogg_sync_state sync{};
    ogg_sync_init(&sync);
    std::unique_ptr<ogg_sync_state, int (*)(ogg_sync_state*)> sync_owner(&sync, ogg_sync_clear);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
    if (buffer == nullptr) return std::nullopt;
    std::memcpy(buffer, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));

    Stream stream;
    std::unique_ptr<OpusDecoder, void (*)(OpusDecoder*)> decoder(nullptr, opus_decoder_destroy);
    int channels = 0;
    unsigned pre_skip = 0;
    ogg_int64_t packets = 0;
    ogg_int64_t end_granule = -1;
    bool ended = false;
    const std::size_t limit = static_cast<std::size_t>(max_seconds * VOICE_RATE);
    std::vector<std::int16_t> out;
    // Room for the longest packet in stereo, since opus_decode takes its limit per channel.
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(MAX_FRAME) * 2);

    ogg_page page;
    for (;;) {
        const int got = ogg_sync_pageout(&sync, &page);
        // All the input was handed over before the loop, so a call for more data means there are
        // no more whole pages.
        if (got == 0) break;
        // A hole or a page that fails its checksum: damaged.
        if (got < 0) return std::nullopt;
        if (!stream.ready) {
            if (!ogg_page_bos(&page) ||
                ogg_stream_init(&stream.state, ogg_page_serialno(&page)) != 0) {
                return std::nullopt;
            }
            stream.ready = true;
        }
        // One stream only, and nothing after its end.
        if (ended || ogg_page_serialno(&page) != stream.state.serialno) return std::nullopt;
        if (ogg_stream_pagein(&stream.state, &page) != 0) return std::nullopt;
        ogg_packet packet;
        for (;;) {
            const int p = ogg_stream_packetout(&stream.state, &packet);
            // No complete packet is left; one that runs over the page boundary is finished by the
            // next page.
            if (p == 0) break;
            if (p < 0) return std::nullopt;
            if (packets == 0) {
                if (packet.bytes < 19 || std::memcmp(packet.packet, "OpusHead", 8) != 0 ||
                    (packet.packet[8] & 0xF0) != 0) {
                    return std::nullopt;
                }
                channels = packet.packet[9];
                pre_skip = le16(packet.packet + 10);
                // Mono or stereo with the family's mapping: what a recording is.
                if (channels < 1 || channels > 2 || packet.packet[18] != 0) return std::nullopt;
                int error = 0;
                decoder.reset(opus_decoder_create(VOICE_RATE, channels, &error));
                if (!decoder || error != OPUS_OK) return std::nullopt;
            } else if (packets == 1) {
                if (packet.bytes < 8 || std::memcmp(packet.packet, "OpusTags", 8) != 0) {
                    return std::nullopt;
                }
            } else {
                const int n =
                    opus_decode(decoder.get(), packet.packet, static_cast<opus_int32>(packet.bytes),
                                pcm.data(), MAX_FRAME, 0);
                if (n < 0) return std::nullopt;
                for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
                    // n counts samples per channel, and stereo lies interleaved. Both sides are
                    // averaged into one: 1000 and 500 give 750.
                    const int sum = channels == 2 ? (pcm[2 * i] + pcm[2 * i + 1]) / 2 : int{pcm[i]};
                    out.push_back(static_cast<std::int16_t>(sum));
                }
                // Stops a long file while decoding, before it fills memory. The allowance covers
                // the pre-skip and the last packet's padding, which are cut later; the exact limit
                // is tested at the end.
                if (out.size() > limit + pre_skip + MAX_FRAME) return std::nullopt;
                // libogg gives -1 for packets that do not carry the page's position, so the last
                // known one is kept.
                if (packet.granulepos >= 0) end_granule = packet.granulepos;
            }
            ++packets;
            if (packet.e_o_s) ended = true;
        }
    }
    // Cut short: no end, or not even the two header packets.
    if (packets < 2 || !ended) return std::nullopt;
    // The end is cut before the start because the granule counts the pre-skip too. In the
    // encoder's example, 48960 decoded samples become 48312, and taking off 312 leaves the
    // original 48000.
    if (end_granule >= 0 && static_cast<std::size_t>(end_granule) < out.size()) {
        out.resize(static_cast<std::size_t>(end_granule));
    }
    // Erasing more than there is would be undefined, so audio shorter than its pre-skip is
    // refused.
    if (out.size() < pre_skip) return std::nullopt;
    out.erase(out.begin(), out.begin() + pre_skip);
    if (out.size() > limit) return std::nullopt;
    return out;
}

}  // namespace hwirodam
