#pragma once

#include "core/base/str.h"
#include "core/sound/TOggVorbisProbe.h"
#include "core/sound/TSoundDataSource.h"

#include <cstdint>
#include <memory>
#include <vector>

struct OggVorbis_File;

namespace TS50 {

class TFile;

// An Ogg Vorbis file decoded as it is read: streamed from its file, or from a copy of the whole
// compressed file in memory. Reading at a position other than where the last read ended seeks
// the decoder first (several instances of a sound share one source).
class TOggDataSource : public TSoundDataSource {
public:
    TOggDataSource();
    ~TOggDataSource() override;
    TOggDataSource(const TOggDataSource&) = delete;
    TOggDataSource& operator=(const TOggDataSource&) = delete;

    uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
    uint64_t GetSize() const override { return m_size; }
    int GetSampleRate() const override { return m_sampleRate; }
    int GetChannels() const override { return m_channels; }
    float GetLength() const override { return m_length; }

    // Opens the file (or the name with ".ogg" added) and its stream headers. False, with the log
    // line "OGG file could not be opened" when the data is not Ogg Vorbis, and quietly when
    // there is no such file. The headers are read first (TOggVorbisProbe): a file whose headers
    // would make the decoder set up more than its size allows, that chains several streams, that
    // has more than 8 channels or a rate outside 8,000-192,000 Hz, whose blocks would cost far
    // more work a sample than ordinary ones, or whose packets together more work than its size
    // allows, is refused with "OGG file <name> refused: <why>".
    bool Open(const str& name, bool streaming);

private:
    // The decoder's input callbacks, over the engine file or over the memory image.
    static size_t ReadFile(void* destination, size_t size, size_t count, void* self);
    static int SeekFile(void* self, int64_t offset, int origin);
    static long TellFile(void* self);
    static size_t ReadImage(void* destination, size_t size, size_t count, void* self);
    static int SeekImage(void* self, int64_t offset, int origin);
    static long TellImage(void* self);

    void CloseInput();
    TOggVorbisProbe::TResult ProbeFile();
    TOggVorbisProbe::TResult ProbeImage();

    int m_sampleRate = 0;
    int m_channels = 0;
    float m_length = 0.0f;
    uint64_t m_size = 0;
    std::unique_ptr<OggVorbis_File> m_decoder;
    // Where the decoder's next byte lies; unknown after a failed seek, so that the next read
    // seeks again.
    uint32_t m_position = 0;
    bool m_positionKnown = false;
    std::unique_ptr<TFile> m_file;
    std::vector<uint8_t> m_image;
    size_t m_imagePosition = 0;
};

} // namespace TS50
