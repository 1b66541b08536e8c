// png_encode.cpp: the PNG writer. Rows are filtered and deflated in bands on several threads; the bands
// are raw deflate streams that end byte-aligned (Z_SYNC_FLUSH) except the last, so laid end to end
// behind one zlib header and one combined Adler-32 they are a single valid zlib stream.
#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "output/image_encode.h"
#include "output/png_filters.h"

namespace velmora {
namespace {

// Turns a straight RGBA image into a complete PNG in memory. encode_png checks the size, cuts the
// rows into bands and lets a pool of threads, the calling one included, claim them through a
// shared counter. deflate_band filters its rows through the shared, read-only Filterer and
// compresses them into the buffer of its own Band, so the workers need no lock. After the pool has
// joined, the calling thread looks for errors, combines the checksums and writes the chunks in
// image order.
constexpr std::size_t kWindow = 32768;        // deflate's window: what priming a band can use
constexpr std::size_t kBatchBytes = 1 << 18;  // filtered bytes handed to deflate at once
// Caps the band count for small images: 600 KiB of filtered rows give at most 600 / 256 = 2 bands,
// however many threads there are.
constexpr std::size_t kMinBandBytes = 1 << 18;
constexpr std::uint32_t kMaxPngSide = 0x7FFFFFFF;
// zlib counts in 32-bit units on Windows (uInt, uLong, z_off_t): no band or batch may reach 2 GiB.
constexpr std::size_t kMaxBandBytes = std::size_t{1} << 30;

// Filtering a row reads only source pixels, never earlier filtered output, so any thread can
// produce any row, even one belonging to another band. The image is held by reference and must
// outlive this object.
struct Filterer {
    const StraightRgbaImage& image;
    PngFilter mode;
    std::vector<std::uint8_t> zero_row;

    std::size_t row_bytes() const { return image.stride(); }

    // Filtered row y (the type byte, then stride bytes) into out.
    void row(std::uint32_t y, std::uint8_t* out) const {
        const std::uint8_t* cur = image.row(y);
        const std::uint8_t* prev = y == 0 ? zero_row.data() : image.row(y - 1);
        // A fixed mode is cast straight to the type byte, so those enumerators must carry the
        // format's own filter numbers.
        const std::uint8_t type = mode == PngFilter::Adaptive
                                      ? png_filter::choose_fast(cur, prev, row_bytes())
                                      : static_cast<std::uint8_t>(mode);
        out[0] = type;
        png_filter::apply_fast(type, cur, prev, row_bytes(), out + 1);
    }
};

// Covers rows y0 up to but not including y1. Only the thread that claimed the band writes to it,
// and the results are read after that thread has been joined.
struct Band {
    std::uint32_t y0 = 0;
    std::uint32_t y1 = 0;
    bool last = false;
    std::unique_ptr<std::uint8_t[]> out;  // zlib header room (2 bytes), then the deflate data
    std::size_t out_len = 0;
    // Adler-32 starts at 1, its value for empty input, not at 0.
    uLong adler = 1;
    std::size_t raw_len = 0;
    // Empty means success; worker threads report failure here because they have no return value.
    std::string error;
};

int zlib_strategy(PngStrategy s) {
    switch (s) {
        case PngStrategy::Filtered:
            return Z_FILTERED;
        case PngStrategy::Rle:
            return Z_RLE;
        case PngStrategy::Default:
            break;
    }
    return Z_DEFAULT_STRATEGY;
}

// Ties deflateEnd to scope, so the early returns in deflate_band free the stream. It is not
// copyable because zlib's internal state points back to its z_stream, and a copy would also be
// ended twice.
class Deflater {
  public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (live_) deflateEnd(&zs_);
    }
    int init(int level, int strategy) {
        // Negative window bits ask for raw deflate with a 32 KiB window and no header or checksum,
        // which is what lets the bands be joined.
        const int rc = deflateInit2(&zs_, level, Z_DEFLATED, -15, 9, strategy);
        live_ = rc == Z_OK;
        return rc;
    }
    z_stream& z() { return zs_; }

  private:
    z_stream zs_{};
    bool live_ = false;
};

void deflate_band(const Filterer& filt, const PngSettings& s, Band& band) {
    const std::size_t line = filt.row_bytes() + 1;
    band.raw_len = line * (band.y1 - band.y0);
    Deflater d;
    if (d.init(std::clamp(s.zlib_level, 0, 9), zlib_strategy(s.strategy)) != Z_OK) {
        band.error = "zlib could not start a deflate stream (out of memory)";
        return;
    }
    z_stream& zs = d.z();
    std::vector<std::uint8_t> batch;
    // With 1920 pixels a line is 7681 bytes, so a batch holds 262144 / 7681 = 34 rows. A row
    // longer than a batch still goes in whole, hence the minimum of 1.
    const std::size_t rows_per_batch = std::max<std::size_t>(1, kBatchBytes / line);
    batch.resize(line * std::min<std::size_t>(rows_per_batch, band.y1 - band.y0));

    // Prime the window with the filtered rows just above the band, which a single stream would have seen.
    if (band.y0 > 0) {
        // Rounded up so the rows cover the window: at 7681 bytes a line, 5 rows give 38405 bytes.
        // They are filtered again here rather than taken from the band above, which may not be
        // finished.
        const std::size_t rows = std::min<std::size_t>(band.y0, (kWindow + line - 1) / line);
        std::vector<std::uint8_t> dict(rows * line);
        for (std::size_t k = 0; k < rows; ++k)
            filt.row(static_cast<std::uint32_t>(band.y0 - rows + k), dict.data() + k * line);
        // Only the tail is used, as matches reach back at most one window from the band's start. A
        // decoder holds the same bytes by then, so matches into them resolve.
        const std::size_t take = std::min(dict.size(), kWindow);
        deflateSetDictionary(&zs, dict.data() + dict.size() - take, static_cast<uInt>(take));
    }

    const uLong bound = deflateBound(&zs, static_cast<uLong>(band.raw_len)) + 64;
    // Plain new leaves the buffer uninitialised, which avoids clearing memory that deflate is
    // about to overwrite.
    band.out.reset(new std::uint8_t[bound + 2]);
    zs.next_out = band.out.get() + 2;
    zs.avail_out = static_cast<uInt>(bound);

    for (std::uint32_t y = band.y0; y < band.y1;) {
        const std::uint32_t end =
            static_cast<std::uint32_t>(std::min<std::size_t>(band.y1, std::size_t{y} + rows_per_batch));
        std::uint8_t* p = batch.data();
        for (std::uint32_t r = y; r < end; ++r, p += line) filt.row(r, p);
        const std::size_t n = static_cast<std::size_t>(p - batch.data());
        // The checksum covers the filtered bytes, type bytes included, because that is what a
        // decoder gets after inflating.
        band.adler = adler32(band.adler, batch.data(), static_cast<uInt>(n));
        zs.next_in = batch.data();
        zs.avail_in = static_cast<uInt>(n);
        const bool final_batch = end == band.y1;
        // Only the end of the band is flushed, since flushing after each batch would cost
        // compression. Z_FINISH marks the final deflate block, so using it before the last band
        // would end the stream early for a decoder.
        const int flush = !final_batch ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
        const int rc = deflate(&zs, flush);
        // The output was sized by deflateBound, so every call consumes all of its input.
        if (rc == Z_STREAM_ERROR || zs.avail_in != 0 || (flush == Z_FINISH && rc != Z_STREAM_END)) {
            band.error = fmt::format("zlib deflate failed ({})", rc);
            return;
        }
        y = end;
    }
    // The length includes the two reserved header bytes, which encode_png skips for all bands but
    // the first.
    band.out_len = static_cast<std::size_t>(zs.next_out - band.out.get());
}

// PNG integers are big-endian: 1920 becomes 00 00 07 80.
void put_u32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(x >> 24), static_cast<std::uint8_t>(x >> 16),
                               static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x)};
    v.insert(v.end(), b, b + 4);
}

// The length field counts the data alone, while the CRC covers type and data, so its start is
// noted after the length is written. Data may be null when len is 0.
void put_chunk(std::vector<std::uint8_t>& v, const char type[4], const std::uint8_t* data, std::size_t len) {
    put_u32(v, static_cast<std::uint32_t>(len));
    const std::size_t at = v.size();
    v.insert(v.end(), type, type + 4);
    if (len) v.insert(v.end(), data, data + len);
    const uLong crc = crc32(0, v.data() + at, static_cast<uInt>(4 + len));
    put_u32(v, static_cast<std::uint32_t>(crc));
}

// zlib's header for a 32 KiB window, FLEVEL telling roughly how hard the compressor tried.
std::array<std::uint8_t, 2> zlib_header(int level) {
    const unsigned flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const unsigned cmf = 0x78;
    unsigned flg = flevel << 6;
    // Makes the two header bytes, read as one big-endian number, a multiple of 31. For level 6 flg
    // starts at 128: 30848 % 31 is 3, so 28 is added and the header is 78 9C.
    flg += 31 - (cmf * 256 + flg) % 31;
    return {static_cast<std::uint8_t>(cmf), static_cast<std::uint8_t>(flg)};
}

// A chunk holds at most 2^31 - 1 bytes.
constexpr std::size_t kMaxChunk = 0x7FFFFFFF;

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(const StraightRgbaImage& image, const PngSettings& settings) {
    if (image.empty()) return fail("PNG encoding failed: the image has no pixels");
    if (image.width() > kMaxPngSide || image.height() > kMaxPngSide)
        return fail(fmt::format("PNG encoding failed: {} x {} exceeds the format's limit", image.width(),
                                image.height()));
    // A band cannot be smaller than one row, so an overlong row could not be brought under the
    // limit by splitting.
    if (image.stride() + 1 > kMaxBandBytes)
        return fail(fmt::format("PNG encoding failed: rows of {} pixels are too long", image.width()));
    try {
        Filterer filt{image, settings.filter, std::vector<std::uint8_t>(image.stride(), 0)};
        const std::size_t line = image.stride() + 1;
        const std::size_t total = line * image.height();

        unsigned threads = settings.threads ? settings.threads : std::thread::hardware_concurrency();
        // hardware_concurrency may return 0 when the count is unknown.
        threads = std::max(1u, threads);
        // More bands than threads, so a band of noisy photo rows does not leave the others idle.
        std::size_t band_count = std::min<std::size_t>(std::size_t{threads} * 4, total / kMinBandBytes);
        if (threads == 1) band_count = 1;
        // The size limit overrides the choices above, so a huge image is split even when one
        // thread was asked for.
        band_count = std::max(band_count, (total + kMaxBandBytes - 1) / kMaxBandBytes);
        // With no more bands than rows, each band gets at least one row.
        band_count = std::clamp<std::size_t>(band_count, 1, image.height());

        std::vector<Band> bands(band_count);
        for (std::size_t i = 0; i < band_count; ++i) {
            // One band's end uses the same formula as the next one's start, so no row is lost or
            // repeated: 10 rows in 3 bands give 0-3, 3-6 and 6-10.
            bands[i].y0 = static_cast<std::uint32_t>(image.height() * i / band_count);
            bands[i].y1 = static_cast<std::uint32_t>(image.height() * (i + 1) / band_count);
        }
        bands.back().last = true;

        std::atomic<std::size_t> next{0};
        auto work = [&] {
            // fetch_add hands each index to exactly one thread, and a thread with easy bands
            // simply comes back for more.
            for (std::size_t i; (i = next.fetch_add(1)) < bands.size();) {
                // An exception leaving a thread's function would end the program, so it is turned
                // into the band's error.
                try {
                    deflate_band(filt, settings, bands[i]);
                } catch (const std::bad_alloc&) {
                    bands[i].error = "out of memory";
                }
            }
        };
        {
            // The jthread destructors join at the end of this scope, so all bands are finished
            // before they are read below.
            std::vector<std::jthread> pool;
            const std::size_t helpers = std::min<std::size_t>(threads, band_count) - 1;
            for (std::size_t k = 0; k < helpers; ++k) {
                try {
                    pool.emplace_back(work);
                } catch (const std::system_error&) {
                    break;  // fewer threads just means slower; the calling thread takes the rest
                }
            }
            work();
        }

        uLong adler = 1;
        std::size_t compressed = 0;
        for (const Band& b : bands) {
            if (!b.error.empty()) return fail("PNG encoding failed: " + b.error);
            // Combining depends on order and needs the uncompressed length of the part being
            // appended.
            adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.raw_len));
            compressed += b.out_len;
        }

        std::vector<std::uint8_t> png;
        // Reserves for the whole file to avoid regrowing while appending. Each chunk adds 12 bytes
        // of length, type and CRC; the signature and the three small chunks take 61 of the 128.
        png.reserve(compressed + 128 + 12 * (compressed / kMaxChunk + band_count));
        static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        png.insert(png.end(), kSignature, kSignature + 8);
        std::vector<std::uint8_t> ihdr;
        put_u32(ihdr, image.width());
        put_u32(ihdr, image.height());
        ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit, RGBA, deflate, adaptive filtering, no interlace
        put_chunk(png, "IHDR", ihdr.data(), ihdr.size());

        const auto header = zlib_header(settings.zlib_level);
        std::memcpy(bands.front().out.get(), header.data(), 2);
        for (std::size_t i = 0; i < band_count; ++i) {
            const std::uint8_t* p = bands[i].out.get() + (i == 0 ? 0 : 2);
            std::size_t len = bands[i].out_len - (i == 0 ? 0 : 2);
            while (len > 0) {
                const std::size_t n = std::min(len, kMaxChunk);
                put_chunk(png, "IDAT", p, n);
                p += n;
                len -= n;
            }
            // Frees each band once copied, so the compressed data is not held twice for longer
            // than needed.
            bands[i].out.reset();
        }
        // The checksum can have a chunk of its own because decoders join the contents of all IDAT
        // chunks into one stream.
        std::vector<std::uint8_t> trailer;
        put_u32(trailer, static_cast<std::uint32_t>(adler));
        put_chunk(png, "IDAT", trailer.data(), trailer.size());
        put_chunk(png, "IEND", nullptr, 0);
        return png;
    } catch (const std::bad_alloc&) {
        return fail("PNG encoding failed: out of memory");
    }
}

}  // namespace velmora
