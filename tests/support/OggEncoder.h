/*
 * Builds interleaved float samples and turns them into a complete Ogg Vorbis file held in a
 * string. The encoder passes samples through libvorbis in chunks: analysis yields blocks, blocks
 * yield packets, and the Ogg stream gathers packets into pages that are appended to the result.
 * Headers go out first, and an end mark then releases what the encoder still holds.
 */
#pragma once

// Test sounds made on the spot: sine waves, encoded as Ogg Vorbis with libvorbisenc.

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace TS50::test {

// Interleaved samples in [-1, 1]: a sine of the frequency and amplitude in every channel.
inline std::vector<float> SineWave(double frequency, double seconds, float amplitude, int channels,
                                   int rate) {
    // Rounds, so a product falling just under a whole number does not lose a frame.
    const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const float value =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = value;
    }
    return samples;
}

// The samples as an Ogg Vorbis file (variable bit rate of the given quality, -0.1 to 1).
inline std::string EncodeOgg(const std::vector<float>& samples, int channels, int rate,
                             float quality = 0.8f) {
    std::string out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Settings the encoder refuses end the test program at once.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20240601);

    ogg_page page;
    // A page points into the stream's own memory, so its bytes are copied out before the next page
    // is requested.
    auto append = [&out](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), p.header_len);
        out.append(reinterpret_cast<const char*>(p.body), p.body_len);
    };
    ogg_packet header, commentHeader, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing forces out a part-filled page, so audio starts on a fresh one, as the Vorbis format
    // requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    // Empties the encoder of each block that is ready. Only pages that are full enough leave here;
    // the rest wait for the final flush.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    append(page);
            }
        }
    };
    const size_t frames = samples.size() / channels;
    constexpr size_t kChunk = 4096;
    // 10000 frames go in as 4096, 4096 and 1808.
    for (size_t done = 0; done < frames; done += kChunk) {
        const size_t n = std::min(kChunk, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        // libvorbis wants one array per channel, so the interleaved samples are split up.
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = samples[(done + i) * channels + c];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    // Writing zero frames marks the end of the sound; the drain after it collects the last blocks.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    // Cleared in reverse order of set-up, since the block depends on the analysis state and that
    // on the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace TS50::test
