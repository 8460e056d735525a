#include "core/asset/JpegCodec.h"

#include "core/asset/ImageCodecSupport.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>

#include <jerror.h>

namespace TS50 {

namespace {

constexpr size_t kFileBufferSize = 4096;

// The library's memory limit, which bounds its whole-picture buffers: a picture of several scans
// keeps every coefficient (2 bytes a sample) until its last scan. The most a picture within the size
// bound needs is three components at full resolution, 24 MiB, with room for the library's rows and
// tables; with less the library refuses such a picture ("Backing store not supported").
constexpr long kDecoderMemoryLimit = 3 * 2 * kLargestImagePixels + 8 * 1024 * 1024;

// The most scans a picture may have. Each scan of a progressive picture is another pass over its
// coefficients, so a small file that repeats one scan thousands of times costs as much time as
// thousands of pictures; real pictures have about ten (the library's own progression has ten for
// colour, six for grey) and encoders that tune their scans a few more.
constexpr int kMaxScans = 64;

// The library's error manager plus the recovery point its fatal errors jump back to.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf recovery;
    // The fatal error's text, given in the one line that says the file was not read.
    char message[JMSG_LENGTH_MAX];
    // The first warning's text, logged once the picture is read.
    char warning[JMSG_LENGTH_MAX];
};

void JpegOutputMessage(j_common_ptr cinfo) {
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    TraceLog(str::Printf("%s", buffer));
}

void JpegErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->recovery, 1);
}

// The library's progress monitor, called over and over while the scans are read: it refuses a file
// once its scans pass the bound, with a log line of its own.
struct JpegScanCounter {
    jpeg_progress_mgr pub;
    const char* path;
    volatile bool refused; // read after the jump back
};

void CountScans(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number <= kMaxScans) return;
    auto* counter = reinterpret_cast<JpegScanCounter*>(cinfo->progress);
    TraceLog(str::Printf("JPEG file %s refused: more than %d scans", counter->path, kMaxScans));
    counter->refused = true;
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->recovery, 1);
}

// Warnings (a file cut short, damaged data) do not stop decoding: the decoder makes the best image
// it can, as content may rely on. Only the first warning of a decode is logged, once the picture
// is read; a file that is then refused gets its one line of refusal alone.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    jpeg_error_mgr* err = cinfo->err;
    if (level >= 0) return; // trace messages
    if (err->num_warnings == 0)
        (*err->format_message)(cinfo, reinterpret_cast<JpegErrorManager*>(err)->warning);
    err->num_warnings++;
}

void InstallErrorManager(JpegErrorManager& manager, j_common_ptr cinfo) {
    cinfo->err = jpeg_std_error(&manager.pub);
    manager.pub.output_message = JpegOutputMessage;
    manager.pub.error_exit = JpegErrorExit;
    manager.pub.emit_message = JpegEmitMessage;
}

// Data source over an engine file.
struct JpegFileSource {
    jpeg_source_mgr pub;
    TFile* file;
    JOCTET* buffer;
    bool startOfFile;
    bool atEnd; // the file is read to its end and an end marker put in its place
};

void SourceInit(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegFileSource*>(cinfo->src);
    src->startOfFile = true;
    src->atEnd = false;
}

boolean SourceFill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegFileSource*>(cinfo->src);
    size_t count = FileRead(src->file, src->buffer, kFileBufferSize);
    if (count == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        count = 2;
        src->atEnd = true;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = count;
    src->startOfFile = false;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* source = reinterpret_cast<JpegFileSource*>(cinfo->src);
    jpeg_source_mgr* src = cinfo->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        (*src->fill_input_buffer)(cinfo);
        // At the file's end the buffer holds the end marker put there: what is left to skip lies
        // past the end, so the marker stays to be read rather than being skipped two bytes at a time.
        if (source->atEnd) return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void SourceTerm(j_decompress_ptr) {}

// Data destination over an engine file.
struct JpegFileDest {
    jpeg_destination_mgr pub;
    TFile* file;
    JOCTET* buffer;
};

void DestInit(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kFileBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kFileBufferSize;
}

boolean DestEmpty(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    // A short write (full disk) is fatal, so that a cut file is never reported as saved.
    if (FileWrite(dest->file, dest->buffer, kFileBufferSize) != kFileBufferSize)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kFileBufferSize;
    return TRUE;
}

void DestTerm(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    size_t used = kFileBufferSize - dest->pub.free_in_buffer;
    if (used > 0 && FileWrite(dest->file, dest->buffer, static_cast<uint32_t>(used)) != used)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

} // namespace

// The library's data source over an engine file; the 4096-byte buffer comes from the permanent pool
// and is reused when the decompressor reads another file.
void jpeg_stdio_src(j_decompress_ptr cinfo, TFile* file) {
    if (cinfo->src == nullptr) {
        auto* src = static_cast<JpegFileSource*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegFileSource)));
        src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                      JPOOL_PERMANENT, kFileBufferSize));
        cinfo->src = &src->pub;
    }
    auto* src = reinterpret_cast<JpegFileSource*>(cinfo->src);
    src->pub.init_source = SourceInit;
    src->pub.fill_input_buffer = SourceFill;
    src->pub.skip_input_data = SourceSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = SourceTerm;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->file = file;
    src->startOfFile = true;
    src->atEnd = false;
}

// The library's data destination over an engine file.
void jpeg_stdio_dest(j_compress_ptr cinfo, TFile* file) {
    if (cinfo->dest == nullptr) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegFileDest)));
    }
    auto* dest = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    dest->pub.init_destination = DestInit;
    dest->pub.empty_output_buffer = DestEmpty;
    dest->pub.term_destination = DestTerm;
    dest->file = file;
    dest->buffer = nullptr;
}

namespace {

// The decoder reads the frame, its tables, its scans and restart markers, and the two application
// markers the library itself reads for the colour space (APP0 of JFIF files, APP14 of Adobe ones).
// Every other application marker and every comment is skipped by its length, never kept.
void SaveNoMarkers(j_decompress_ptr cinfo) {
    jpeg_save_markers(cinfo, JPEG_COM, 0);
    for (int marker = JPEG_APP0; marker <= JPEG_APP0 + 15; ++marker)
        jpeg_save_markers(cinfo, marker, 0);
}

// The library part of LoadJpeg. Only plain data lives in this frame, so that a fatal error may
// jump back into it.
bool DecodeJpeg(TFile* file, const str& path, unsigned char*& pixels, int& width, int& height) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    errors.message[0] = '\0';
    errors.warning[0] = '\0';
    JpegScanCounter scans = {};
    unsigned char* volatile buffer = nullptr;
    InstallErrorManager(errors, reinterpret_cast<j_common_ptr>(&cinfo));
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] buffer;
        if (!scans.refused)
            TraceLog(str::Printf("Could not read JPEG file %s: %s", path.CStr(), errors.message));
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kDecoderMemoryLimit;
    scans.pub.progress_monitor = CountScans;
    scans.path = path.CStr();
    cinfo.progress = &scans.pub;
    jpeg_stdio_src(&cinfo, file);
    SaveNoMarkers(&cinfo);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;

    size_t bytes = CheckedImageBytes(cinfo.image_width, cinfo.image_height, path);
    if (bytes == 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Started first, so that a picture the library cannot convert (four components) is refused
    // before its pixels are allocated.
    jpeg_start_decompress(&cinfo);
    buffer = new (std::nothrow) unsigned char[bytes];
    if (buffer == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        TraceLog(str::Printf("Out of memory reading JPEG file %s", path.CStr()));
        return false;
    }
    size_t rowBytes = static_cast<size_t>(cinfo.output_width) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = buffer + cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    if (errors.warning[0] != '\0') TraceLog(str::Printf("JPEG file %s: %s", path.CStr(), errors.warning));
    pixels = buffer;
    return true;
}

bool EncodeJpeg(TFile* file, const str& path, float quality, int width, int height, int pitch,
                const unsigned char* pixels) {
    jpeg_compress_struct cinfo;
    JpegErrorManager errors;
    errors.message[0] = '\0';
    errors.warning[0] = '\0';
    InstallErrorManager(errors, reinterpret_cast<j_common_ptr>(&cinfo));
    if (setjmp(errors.recovery)) {
        jpeg_destroy_compress(&cinfo);
        TraceLog(str::Printf("Could not write JPEG file %s: %s", path.CStr(), errors.message));
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.image_width = width < 0 ? 0 : static_cast<JDIMENSION>(width);
    cinfo.image_height = height < 0 ? 0 : static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, static_cast<int>(static_cast<double>(quality) * 100.0), TRUE);
    jpeg_stdio_dest(&cinfo, file);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<unsigned char*>(pixels) + static_cast<ptrdiff_t>(cinfo.next_scanline) * pitch;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool LoadJpeg(const str& path, unsigned char*& pixels, int& width, int& height) {
    pixels = nullptr;
    width = 0;
    height = 0;
    TFile* file = FileOpen(path, kFileRead);
    if (file == nullptr) return false;
    bool ok = DecodeJpeg(file, path, pixels, width, height);
    FileClose(file);
    return ok;
}

bool SaveJpeg(const str& path, float quality, int width, int height, int pitch, const unsigned char* pixels) {
    if (pixels == nullptr) return false;
    TFile* file = FileOpen(path, kFileWrite);
    if (file == nullptr) return false;
    bool ok = EncodeJpeg(file, path, quality, width, height, pitch, pixels);
    FileClose(file);
    return ok;
}

void FreeJpegPixels(unsigned char* pixels) {
    delete[] pixels;
}

} // namespace TS50
