/*
 * Decodes Ogg Vorbis into 16-bit PCM through libvorbisfile, fed either from an open file or from a
 * copy of the whole file in memory. Open picks the input and its callbacks, probes the headers,
 * and takes over the decoder once format and length are known. Read then serves byte positions in
 * the decoded stream, seeking only when a request does not continue the last one. The decoder
 * stores this object's address for its callbacks, so the object must stay in place while open.
 */
#include "core/sound/TOggDataSource.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/sound/TOggVorbisProbe.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace TS50 {

namespace {
// Where a seek of the decoder's input leads, or -1 when the origin is unknown.
int64_t SeekTarget(int64_t offset, int origin, int64_t current, int64_t size) {
    switch (origin) {
    case SEEK_SET:
        return offset;
    case SEEK_CUR:
        return current + offset;
    case SEEK_END:
        return size + offset;
    default:
        return -1;
    }
}
} // namespace

TOggDataSource::TOggDataSource() = default;

TOggDataSource::~TOggDataSource() {
    // The decoder goes first, while its input still exists; having no close callback, it leaves
    // the input to CloseInput.
    if (m_decoder) ov_clear(m_decoder.get());
    CloseInput();
}

void TOggDataSource::CloseInput() {
    m_file.reset();
    m_image.clear();
    m_image.shrink_to_fit();
    m_imagePosition = 0;
}

size_t TOggDataSource::ReadFile(void* destination, size_t size, size_t count, void* self) {
    auto* source = static_cast<TOggDataSource*>(self);
    if (size == 0 || count == 0) return 0;
    // The file reads 32-bit counts, so a larger request is cut and the caller sees a short read.
    const size_t wanted = std::min<size_t>(size * count, UINT32_MAX);
    const uint32_t got = source->m_file->Read(destination, static_cast<uint32_t>(wanted));
    // Only whole elements count: a partial one is read again next time.
    const size_t partial = got % size;
    if (partial != 0) source->m_file->Seek(-static_cast<int32_t>(partial), kSeekCurrent);
    return got / size;
}

int TOggDataSource::SeekFile(void* self, int64_t offset, int origin) {
    TFile& file = *static_cast<TOggDataSource*>(self)->m_file;
    const int64_t size = file.GetLength();
    const int64_t target = SeekTarget(offset, origin, file.Tell(), size);
    // Targets outside the file are refused before the cast to 32 bits, and an unknown origin
    // arrives here as -1.
    if (target < 0 || target > size) return -1;
    file.Seek(static_cast<int32_t>(target), kSeekStart);
    return 0;
}

long TOggDataSource::TellFile(void* self) {
    return static_cast<TOggDataSource*>(self)->m_file->Tell();
}

size_t TOggDataSource::ReadImage(void* destination, size_t size, size_t count, void* self) {
    auto* source = static_cast<TOggDataSource*>(self);
    // The subtraction relies on m_imagePosition never exceeding the image size, which SeekImage
    // ensures by clamping.
    const size_t n = std::min(size * count, source->m_image.size() - source->m_imagePosition);
    if (n == 0) return 0;
    std::memcpy(destination, source->m_image.data() + source->m_imagePosition, n);
    source->m_imagePosition += n;
    return n;
}

int TOggDataSource::SeekImage(void* self, int64_t offset, int origin) {
    auto* source = static_cast<TOggDataSource*>(self);
    // Checked up front because SeekTarget's -1 would otherwise be clamped to 0 and pass for a seek
    // to the start.
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return -1;
    const int64_t size = static_cast<int64_t>(source->m_image.size());
    const int64_t target = SeekTarget(offset, origin, static_cast<int64_t>(source->m_imagePosition), size);
    source->m_imagePosition = static_cast<size_t>(std::clamp<int64_t>(target, 0, size));
    return 0;
}

long TOggDataSource::TellImage(void* self) {
    return static_cast<long>(static_cast<TOggDataSource*>(self)->m_imagePosition);
}

TOggVorbisProbe::TResult TOggDataSource::ProbeFile() {
    TFile& file = *m_file;
    const TOggVorbisProbe::TResult result = TOggVorbisProbe::Probe(
        file.GetLength(), [&file](uint64_t offset, uint8_t* destination, size_t count) {
            // Seek takes a signed 32-bit offset, so anything beyond it reads as no data.
            if (offset > uint64_t(INT32_MAX)) return size_t(0);
            file.Seek(static_cast<int32_t>(offset), kSeekStart);
            return size_t(file.Read(destination, static_cast<uint32_t>(std::min<size_t>(count, UINT32_MAX))));
        });
    // The probe moves the file position; the decoder has to start from the first byte.
    file.Seek(0, kSeekStart);
    return result;
}

TOggVorbisProbe::TResult TOggDataSource::ProbeImage() {
    return TOggVorbisProbe::Probe(
        m_image.size(), [this](uint64_t offset, uint8_t* destination, size_t count) {
            // Copies straight from the image and leaves m_imagePosition at 0 for the decoder.
            if (offset >= m_image.size()) return size_t(0);
            const size_t n = std::min<size_t>(count, m_image.size() - size_t(offset));
            std::memcpy(destination, m_image.data() + offset, n);
            return n;
        });
}

bool TOggDataSource::Open(const str& name, bool streaming) {
    if (m_decoder) ov_clear(m_decoder.get());
    CloseInput();
    auto decoder = std::make_unique<OggVorbis_File>();
    std::memset(decoder.get(), 0, sizeof(OggVorbis_File));

    auto file = std::make_unique<TFile>();
    // The name is tried as given first, then with ".ogg" added.
    if (!file->Open(name, kFileRead) && !file->Open(name + ".ogg", kFileRead)) return false;

    // The input stays ours: the decoder gets no close callback and we close it ourselves.
    ov_callbacks callbacks{};
    if (streaming) {
        m_file = std::move(file);
        callbacks.read_func = &TOggDataSource::ReadFile;
        callbacks.seek_func = &TOggDataSource::SeekFile;
        callbacks.tell_func = &TOggDataSource::TellFile;
    } else {
        file->Seek(0, kSeekEnd);
        const int32_t size = std::max<int32_t>(file->Tell(), 0);
        file->Seek(0, kSeekStart);
        m_image.resize(static_cast<size_t>(size));
        // Trims the image to the bytes actually read, so a short read leaves no filler for the
        // decoder.
        m_image.resize(file->Read(m_image.data(), static_cast<uint32_t>(size)));
        file->Close();
        callbacks.read_func = &TOggDataSource::ReadImage;
        callbacks.seek_func = &TOggDataSource::SeekImage;
        callbacks.tell_func = &TOggDataSource::TellImage;
    }

    // What the headers would make the decoder set up, before it sees them.
    const TOggVorbisProbe::TResult probe = streaming ? ProbeFile() : ProbeImage();
    // Refused input is dropped before libvorbisfile allocates anything for it.
    if (probe.verdict != TOggVorbisProbe::TVerdict::kUsable) {
        const uint64_t size = streaming ? m_file->GetLength() : m_image.size();
        if (probe.verdict == TOggVorbisProbe::TVerdict::kNotVorbis)
            TraceLog("OGG file could not be opened");
        else
            TraceLog(str::Printf("OGG file %s refused: %s", name.CStr(),
                                 TOggVorbisProbe::Describe(probe, size).c_str()));
        CloseInput();
        return false;
    }

    bool usable = ov_open_callbacks(this, decoder.get(), nullptr, 0, callbacks) == 0;
    vorbis_info* info = usable ? ov_info(decoder.get(), -1) : nullptr;
    const ogg_int64_t frames = usable ? ov_pcm_total(decoder.get(), -1) : -1;
    if (usable && (!info || info->channels <= 0 || info->rate <= 0 || frames < 0)) {
        // Opened, but the stream cannot tell its format or its length.
        ov_clear(decoder.get());
        usable = false;
    }
    if (!usable) {
        TraceLog("OGG file could not be opened");
        CloseInput();
        return false;
    }
    m_decoder = std::move(decoder);
    // info still points to valid data, because the move hands over the pointer and not the
    // structure.
    m_sampleRate = static_cast<int>(info->rate);
    m_channels = info->channels;
    m_length = static_cast<float>(ov_time_total(m_decoder.get(), -1));
    // Two bytes per sample and channel: 44100 stereo frames make 176400 bytes.
    m_size = static_cast<uint64_t>(frames) * static_cast<uint64_t>(m_channels) * 2u;
    // If this rewind fails, the first Read seeks again before decoding.
    m_positionKnown = ov_pcm_seek(m_decoder.get(), 0) == 0;
    m_position = 0;
    return true;
}

uint32_t TOggDataSource::Read(void* destination, uint32_t position, uint32_t count) {
    if (!m_decoder) return 0;
    // Consecutive reads skip the seek, as m_position already stands where the last one ended.
    if (!m_positionKnown || position != m_position) {
        // Byte positions become frames: 176400 in stereo is divided by 4, giving frame 44100.
        const ogg_int64_t frame = position / (static_cast<uint32_t>(m_channels) * 2u);
        if (ov_pcm_seek(m_decoder.get(), frame) != 0) {
            m_positionKnown = false;
            return 0;
        }
        m_position = position;
        m_positionKnown = true;
    }
    auto* bytes = static_cast<char*>(destination);
    // The decoder delivers whole frames, and nothing at all where less than one is wanted.
    count -= count % GetFrameBytes();
    uint32_t done = 0;
    while (done < count) {
        const int want = static_cast<int>(std::min<uint32_t>(count - done, INT_MAX));
        int link = 0;
        // Asks for little-endian, 16-bit, signed samples. One call may deliver far less than
        // wanted, hence the loop.
        const long got = ov_read(m_decoder.get(), bytes + done, want, 0, 2, 1, &link);
        // A hole (lost or damaged pages) is skipped; the end or any other error ends the stream.
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
    }
    m_position += done;
    return done;
}

} // namespace TS50
