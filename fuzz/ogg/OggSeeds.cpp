// Seeds for the Ogg harness: short tones made with the encoder (mono, stereo, a cut one, 3, 6 and 8
// channels, 8 channels of silence), and files written header field by header field: chained
// streams, one whose second link's headers are cut short, codebooks that ask the decoder for far
// more than their bytes, too many channels, the largest format with the longest blocks, and
// streams whose blocks or packets ask the decoder for far more work than ordinary ones.
#include "tests/support/OggEncoder.h"
#include "tests/support/OggVorbisHeaders.h"

#include <cstdio>
#include <string>

namespace {

void Write(const std::string& path, const std::string& bytes) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

// A stream whose setup header is the one given, with a number of audio packets of silence.
std::string Crafted(int serial, int channels, int longBlock, const TS50::test::TVorbisSetup& setup,
                    int packets = 16) {
    using namespace TS50::test;
    return OggStream(serial, VorbisIdPacket(channels, 44100, 256, longBlock), VorbisCommentPacket(),
                     VorbisSetupPacket(setup), packets, longBlock);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    using namespace TS50::test;
    Write(folder + "/mono-8k", EncodeOgg(SineWave(440.0, 0.2, 0.5f, 1, 8000), 1, 8000, 0.0f));
    const std::string stereo = EncodeOgg(SineWave(660.0, 0.3, 0.5f, 2, 22050), 2, 22050, 0.2f);
    Write(folder + "/stereo-22k", stereo);
    Write(folder + "/stereo-cut", stereo.substr(0, stereo.size() * 2 / 3));
    // Frames of 6 and 12 bytes: no read of 65,536 bytes is whole frames.
    Write(folder + "/three-channels", EncodeOgg(SineWave(440.0, 0.3, 0.5f, 3, 11025), 3, 11025, 0.0f));
    Write(folder + "/six-channels", EncodeOgg(SineWave(440.0, 0.3, 0.5f, 6, 11025), 6, 11025, 0.0f));
    // 3.3 kB of 8 channels, and 3.7 kB of 8 channels of silence that decode to 1.4 MB.
    Write(folder + "/eight-channels-11k", EncodeOgg(SineWave(440.0, 0.1, 0.5f, 8, 11025), 8, 11025, -0.1f));
    Write(folder + "/eight-channels-silence-2s",
          EncodeOgg(SineWave(440.0, 2.0, 0.0f, 8, 44100), 8, 44100, -0.1f));

    // Two streams one after the other; and the second cut after its beginning pages, two of them
    // (the library's open of such a chain loses the list of their serial numbers, 16 bytes).
    const std::string second = Crafted(77, 1, 2048, TVorbisSetup{});
    const std::string third = Crafted(78, 1, 2048, TVorbisSetup{});
    Write(folder + "/chained", stereo + second);
    Write(folder + "/chained-second-link-cut",
          stereo + second.substr(0, second.find("OggS", 4)) + third.substr(0, third.find("OggS", 4)));

    // Codebooks: 16 of 65,536 entries (each 1.7 MB of decoding tables from 12 bytes), one of
    // 2^20 (whose codewords the decoder would sort in 12 MB of stack), a lattice of 65,536 pairs.
    TVorbisSetup wide;
    wide.books.assign(16, TVorbisSetup::TBook{1, 65536, 16, 0});
    Write(folder + "/codebooks-16-of-65536", Crafted(5, 2, 2048, wide));
    TVorbisSetup huge;
    huge.books = {TVorbisSetup::TBook{1, 1 << 20, 20, 0}};
    Write(folder + "/codebook-of-2-20", Crafted(6, 2, 2048, huge));
    TVorbisSetup lattice;
    lattice.books = {TVorbisSetup::TBook{2, 65536, 16, 1}};
    Write(folder + "/lattice-65536-pairs", Crafted(7, 2, 2048, lattice));
    // A residue's partition map: 64 partitions of a phrase book of dimension 2, 4,096 values.
    TVorbisSetup partitioned;
    partitioned.books = {TVorbisSetup::TBook{2, 4096, 12, 0}};
    partitioned.residuePartitions = 64;
    partitioned.residues = 64;
    Write(folder + "/residues-64-of-4096-partitions", Crafted(8, 2, 2048, partitioned));

    // Nine channels; and the largest format read: 8 channels of 8,192-sample blocks.
    Write(folder + "/nine-channels", Crafted(9, 9, 2048, TVorbisSetup{}));
    Write(folder + "/eight-channels-8192-blocks", Crafted(10, 8, 8192, TVorbisSetup{}, 64));

    // Work in every block: a floor of type 0 of order 255 evaluated at each of a long block's
    // points, the same floor unused (silence: the cost of the stream itself), and 256 coupling
    // steps; a rate of a million; 20,000 one-byte packets of 8 channels of 8,192-sample blocks.
    TVorbisSetup floor0;
    floor0.books = {TVorbisSetup::TBook{1, 2, 1, 0}, TVorbisSetup::TBook{15, 2, 1, 1}};
    floor0.floor0Order = 255;
    floor0.floor0BarkMap = 65535;
    floor0.floor0Book = 1;
    floor0.longBlocks = true;
    const std::string floor0Id = VorbisIdPacket(1, 44100, 256, 2048);
    Write(folder + "/floor0-order-255-map-65535",
          OggStream(11, floor0Id, VorbisCommentPacket(), VorbisSetupPacket(floor0), 400, 2048,
                    Floor0AudioPacket(1, true, 255, 15)));
    Write(folder + "/floor0-order-255-unused",
          OggStream(12, floor0Id, VorbisCommentPacket(), VorbisSetupPacket(floor0), 400, 2048,
                    Floor0AudioPacket(1, true, 255, 15, true)));
    TVorbisSetup coupled;
    coupled.channels = 2;
    coupled.couplingSteps = 256;
    Write(folder + "/coupling-256-steps", Crafted(13, 2, 2048, coupled, 64));
    Write(folder + "/rate-1000000",
          OggStream(14, VorbisIdPacket(1, 1000000, 256, 2048), VorbisCommentPacket(),
                    VorbisSetupPacket(TVorbisSetup{}), 64, 2048));
    TVorbisSetup longBlocks;
    longBlocks.longBlocks = true;
    Write(folder + "/eight-channels-20000-one-byte-packets", Crafted(15, 8, 8192, longBlocks, 20000));
    return 0;
}
