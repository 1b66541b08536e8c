// pin_pixels.cpp: border, zoom passes, content copy and presentation rows of a pin.
#include "pin/pin_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "capture/capture.h"

namespace velmora {
namespace {

// Row bands for a pass over `rows` rows of `row_bytes` bytes: one band below a megabyte, else one per
// processor (at most 8).
std::vector<IndexRange> row_bands(std::size_t rows, std::size_t row_bytes) {
    if (rows * row_bytes < parallel_pass_min_bytes) return split_even(rows, 1);
    return split_even(rows, std::min(parallelism_or_four(), max_pass_threads));
}

template <typename Fn>
void for_row_bands(std::size_t rows, std::size_t row_bytes, Fn&& fn) {
    const std::vector<IndexRange> bands = row_bands(rows, row_bytes);
    run_chunks(bands, fn);
}

std::optional<Canvas> new_canvas(std::uint32_t w, std::uint32_t h) {
    auto c = Canvas::create(static_cast<int>(std::min<std::uint32_t>(w, INT32_MAX)),
                            static_cast<int>(std::min<std::uint32_t>(h, INT32_MAX)));
    if (!c) return std::nullopt;
    return std::move(*c);
}

// The source index of each destination index for the nearest pass.
std::vector<std::uint32_t> nearest_map(std::uint32_t source, std::uint32_t dest) {
    std::vector<std::uint32_t> map(dest);
    for (std::uint32_t i = 0; i < dest; ++i)
        map[i] = static_cast<std::uint32_t>(std::uint64_t{i} * source / dest);
    return map;
}

// The spans of the box filter: span i is [start[i], start[i + 1]), with the reciprocal of its length.
// Dividing by multiplying: for a length d < 2^16 and a sum n <= 255 d, the error of
// (n x ceil(2^40 / d)) >> 40 stays below n x d / 2^40 < 1 / d, so it is exactly n / d; a multiply costs far
// less than a division. Canvas sides stay below 2^15 + 2.
struct BoxSpans {
    std::vector<std::uint32_t> start;
    std::vector<std::uint64_t> reciprocal;
};

BoxSpans box_spans(std::size_t n, std::size_t m) {
    BoxSpans s;
    s.start.assign(m + 1, 0);
    s.reciprocal.assign(m, 0);
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t first = s.start[i];
        const std::size_t stop = std::min(n, std::max(first + 1, n * (i + 1) / m));
        s.start[i + 1] = static_cast<std::uint32_t>(stop);
        const std::uint64_t d = stop - first;
        s.reciprocal[i] = ((std::uint64_t{1} << 40) + d - 1) / d;
    }
    return s;
}

std::uint32_t divide(std::uint32_t n, std::uint64_t reciprocal) {
    return static_cast<std::uint32_t>((n * reciprocal) >> 40);
}

std::uint32_t average(std::uint64_t sa, std::uint64_t sr, std::uint64_t sg, std::uint64_t sb,
                      std::uint64_t len) {
    return static_cast<std::uint32_t>(sa / len) << 24 | static_cast<std::uint32_t>(sr / len) << 16 |
           static_cast<std::uint32_t>(sg / len) << 8 | static_cast<std::uint32_t>(sb / len);
}

// One row through the spans: box_average_row's result, without its divisions.
void box_row(const std::uint32_t* src, const BoxSpans& spans, std::uint32_t* dst) {
    const std::size_t m = spans.reciprocal.size();
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint32_t first = spans.start[i], stop = spans.start[i + 1];
        if (stop - first == 1) {
            dst[i] = src[first];
            continue;
        }
        std::uint32_t sa = 0, sr = 0, sg = 0, sb = 0;
        for (std::uint32_t k = first; k < stop; ++k) {
            const std::uint32_t v = src[k];
            sa += v >> 24;
            sr += (v >> 16) & 0xFF;
            sg += (v >> 8) & 0xFF;
            sb += v & 0xFF;
        }
        const std::uint64_t r = spans.reciprocal[i];
        dst[i] = divide(sa, r) << 24 | divide(sr, r) << 16 | divide(sg, r) << 8 | divide(sb, r);
    }
}

// Rows first, then columns; both passes per destination row, so the row-reduced lines of one span are
// made, summed and dropped by the thread that owns that destination row, and nothing the size of the
// image sits in between. The sums are the same as walking each column of a whole intermediate image.
std::optional<Canvas> box_resize(const Canvas& base, PinSize size) {
    const std::size_t W = static_cast<std::size_t>(base.width()), H = static_cast<std::size_t>(base.height());
    const std::size_t w = size.width, h = size.height;
    auto out = new_canvas(size.width, size.height);
    if (!out) return std::nullopt;
    const BoxSpans across = box_spans(W, w);
    const BoxSpans down = box_spans(H, h);
    for_row_bands(h, W * 4 * (H / h + 1), [&](IndexRange rows) {
        std::vector<std::uint32_t> line(w);
        std::vector<std::uint32_t> sums(w * 4);
        for (std::size_t j = rows.begin; j < rows.end; ++j) {
            std::uint32_t* dst = out->row(static_cast<int>(j));
            const std::uint32_t first = down.start[j], stop = down.start[j + 1];
            if (stop - first == 1) {
                box_row(base.row(static_cast<int>(first)), across, dst);
                continue;
            }
            std::fill(sums.begin(), sums.end(), 0);
            for (std::uint32_t y = first; y < stop; ++y) {
                box_row(base.row(static_cast<int>(y)), across, line.data());
                for (std::size_t x = 0; x < w; ++x) {
                    const std::uint32_t v = line[x];
                    sums[4 * x] += v >> 24;
                    sums[4 * x + 1] += (v >> 16) & 0xFF;
                    sums[4 * x + 2] += (v >> 8) & 0xFF;
                    sums[4 * x + 3] += v & 0xFF;
                }
            }
            const std::uint64_t r = down.reciprocal[j];
            for (std::size_t x = 0; x < w; ++x)
                dst[x] = divide(sums[4 * x], r) << 24 | divide(sums[4 * x + 1], r) << 16 |
                         divide(sums[4 * x + 2], r) << 8 | divide(sums[4 * x + 3], r);
        }
    });
    return out;
}

// Bilinear sampling at pixel centres with the edge pixels repeated outward, in 8-bit fixed point. The
// canvas starts transparent, so drawing with source-over equals storing the sample.
struct Tap {
    std::uint32_t i0 = 0, i1 = 0;
    std::uint32_t f = 0;  // weight of i1, 0 to 256
};

std::vector<Tap> bilinear_taps(std::uint32_t source, std::uint32_t dest) {
    std::vector<Tap> taps(dest);
    const double ratio = static_cast<double>(source) / dest;
    for (std::uint32_t i = 0; i < dest; ++i) {
        double s = (i + 0.5) * ratio - 0.5;
        s = std::clamp(s, 0.0, static_cast<double>(source - 1));
        const auto i0 = static_cast<std::uint32_t>(s);
        const std::uint32_t i1 = std::min(i0 + 1, source - 1);
        taps[i] = {i0, i1, static_cast<std::uint32_t>((s - i0) * 256.0 + 0.5)};
    }
    return taps;
}

std::uint32_t lerp_pixel(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    // R and B in one word, A and G in another; 8-bit weights keep the lanes apart.
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb =
        (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag =
        ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
    return ag << 8 | rb;
}

std::optional<Canvas> bilinear_resize(const Canvas& base, PinSize size) {
    auto out = new_canvas(size.width, size.height);
    if (!out) return std::nullopt;
    const std::vector<Tap> xs = bilinear_taps(static_cast<std::uint32_t>(base.width()), size.width);
    const std::vector<Tap> ys = bilinear_taps(static_cast<std::uint32_t>(base.height()), size.height);
    for_row_bands(size.height, std::size_t{size.width} * 4, [&](IndexRange rows) {
        // Each source row is interpolated across once and kept while the next destination rows use it.
        std::vector<std::uint32_t> lines[2] = {std::vector<std::uint32_t>(size.width),
                                               std::vector<std::uint32_t>(size.width)};
        std::uint32_t held[2] = {UINT32_MAX, UINT32_MAX};
        const auto across = [&](std::uint32_t source_row) -> const std::uint32_t* {
            for (int k = 0; k < 2; ++k)
                if (held[k] == source_row) return lines[k].data();
            // Replace the line that is not the other one in use (rows only move down).
            const int k = held[0] == UINT32_MAX || (held[1] != UINT32_MAX && held[0] < held[1]) ? 0 : 1;
            const std::uint32_t* src = base.row(static_cast<int>(source_row));
            std::uint32_t* line = lines[k].data();
            for (std::uint32_t x = 0; x < size.width; ++x)
                line[x] = lerp_pixel(src[xs[x].i0], src[xs[x].i1], xs[x].f);
            held[k] = source_row;
            return line;
        };
        for (std::size_t y = rows.begin; y < rows.end; ++y) {
            const Tap ty = ys[y];
            std::uint32_t* dst = out->row(static_cast<int>(y));
            const std::uint32_t* top = across(ty.i0);
            if (ty.f == 0 || ty.i0 == ty.i1) {
                std::memcpy(dst, top, std::size_t{size.width} * 4);
                continue;
            }
            const std::uint32_t* bottom = across(ty.i1);
            top = across(ty.i0);  // still held: the two rows differ, so neither pushed the other out
            for (std::uint32_t x = 0; x < size.width; ++x) dst[x] = lerp_pixel(top[x], bottom[x], ty.f);
        }
    });
    return out;
}

}  // namespace

Result<Canvas> pin_canvas_from_rgba(const StraightRgbaImage& image) {
    if (image.empty() || image.width() > static_cast<std::uint32_t>(Canvas::kMaxSide) ||
        image.height() > static_cast<std::uint32_t>(Canvas::kMaxSide))
        return fail("the image size is out of range");
    return Canvas::from_rgba(image.data(), static_cast<int>(image.width()), static_cast<int>(image.height()),
                             image.stride());
}

std::optional<Canvas> add_pin_border(const Canvas& source, bool border) {
    if (source.empty()) return std::nullopt;
    if (!border) {
        auto copy = source.clone();
        if (!copy) return std::nullopt;
        return std::move(*copy);
    }
    const int w = source.width(), h = source.height();
    auto out = Canvas::create(w + 2, h + 2);
    if (!out) return std::nullopt;
    const std::uint32_t ring = pack_premul(kPinBorderColor);
    std::fill_n(out->row(0), w + 2, ring);
    std::fill_n(out->row(h + 1), w + 2, ring);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = out->row(y + 1);
        row[0] = ring;
        row[w + 1] = ring;
        std::memcpy(row + 1, source.row(y), std::size_t(w) * 4);
    }
    return std::move(*out);
}

std::optional<Canvas> sample_nearest(const Canvas& base, PinSize size) {
    if (base.empty() || size.width == 0 || size.height == 0) return std::nullopt;
    auto out = new_canvas(size.width, size.height);
    if (!out) return std::nullopt;
    const std::vector<std::uint32_t> xs = nearest_map(static_cast<std::uint32_t>(base.width()), size.width);
    const std::vector<std::uint32_t> ys = nearest_map(static_cast<std::uint32_t>(base.height()), size.height);
    for_row_bands(size.height, std::size_t{size.width} * 4, [&](IndexRange rows) {
        for (std::size_t y = rows.begin; y < rows.end; ++y) {
            const std::uint32_t* src = base.row(static_cast<int>(ys[y]));
            std::uint32_t* dst = out->row(static_cast<int>(y));
            for (std::uint32_t x = 0; x < size.width; ++x) dst[x] = src[xs[x]];
        }
    });
    return out;
}

void box_average_row(const std::uint32_t* source, std::size_t n, std::uint32_t* destination, std::size_t m) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t stop = std::min(n, std::max(start + 1, n * (i + 1) / m));
        std::uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
        for (std::size_t k = start; k < stop; ++k) {
            const std::uint32_t v = source[k];
            sa += v >> 24;
            sr += (v >> 16) & 0xFF;
            sg += (v >> 8) & 0xFF;
            sb += v & 0xFF;
        }
        destination[i] = average(sa, sr, sg, sb, stop - start);
        start = stop;
    }
}

std::optional<Canvas> resize_pin_image(const Canvas& base, PinSize size) {
    if (base.empty() || size.width == 0 || size.height == 0) return std::nullopt;
    const auto W = static_cast<std::uint32_t>(base.width()), H = static_cast<std::uint32_t>(base.height());
    if (size.width == W && size.height == H) {
        auto copy = base.clone();
        if (!copy) return std::nullopt;
        return std::move(*copy);
    }
    if (W >= size.width && H >= size.height) return box_resize(base, size);
    return bilinear_resize(base, size);
}

std::optional<StraightRgbaImage> copy_pin_content(const Canvas& shown, std::int32_t inset) {
    const std::int64_t d = std::max<std::int32_t>(inset, 0);
    const std::int64_t w = std::max<std::int64_t>(0, shown.width() - 2 * d);
    const std::int64_t h = std::max<std::int64_t>(0, shown.height() - 2 * d);
    if (w == 0 || h == 0) return std::nullopt;
    auto image = StraightRgbaImage::create(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (!image) return std::nullopt;
    for (std::int64_t y = 0; y < h; ++y)
        convert::premul_to_rgba_fast(shown.row(static_cast<int>(y + d)) + d,
                                     image->row(static_cast<std::uint32_t>(y)), static_cast<int>(w));
    return std::move(*image);
}

void pin_present_rows(const Canvas& shown, std::uint8_t opacity, std::span<std::uint8_t> dib) {
    const std::size_t w = static_cast<std::size_t>(shown.width()), h = static_cast<std::size_t>(shown.height());
    if (dib.size() < w * h * 4) return;
    // x * opacity / 255 for every byte value: a lookup instead of four divisions per pixel.
    std::array<std::uint8_t, 256> scale{};
    for (unsigned v = 0; v < 256; ++v) scale[v] = static_cast<std::uint8_t>(v * opacity / 255);
    for_row_bands(h, w * 4, [&](IndexRange rows) {
        for (std::size_t y = rows.begin; y < rows.end; ++y) {
            const std::uint32_t* src = shown.row(static_cast<int>(y));
            std::uint8_t* dst = dib.data() + y * w * 4;
            if (opacity == 255 && std::endian::native == std::endian::little) {
                // The canvas word is already B, G, R, A in memory.
                std::memcpy(dst, src, w * 4);
                continue;
            }
            for (std::size_t x = 0; x < w; ++x) {
                const PremulPixel p = unpack_premul(src[x]);
                dst[4 * x + 0] = scale[p.b];
                dst[4 * x + 1] = scale[p.g];
                dst[4 * x + 2] = scale[p.r];
                dst[4 * x + 3] = scale[p.a];
            }
        }
    });
}

}  // namespace velmora
