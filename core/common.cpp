// Graphics decoding, element drawing, bitmap copies and fills.
#include "core/common.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/driver.h"
#include "host/osdepend.h"

namespace {

// Bit b of a source counts from the most significant bit of byte b / 8.
inline int source_bit(const unsigned char* src, long long offset) {
    if (offset < 0)
        return 0;
    return (src[offset >> 3] >> (7 - (offset & 7))) & 1;
}

inline int orientation() { return Machine ? Machine->orientation : 0; }

}  // namespace

// ---- decoding

void decodechar(GfxSet* gfx, int num, const unsigned char* src, const GfxLayout* gl) {
    if (!gfx || !gl || !src || num < 0 || num >= gfx->total_elements)
        return;
    const int orient = orientation();
    const int w = gfx->width, h = gfx->height;
    for (int y = 0; y < h; ++y) {
        unsigned char* dst = gfx->gfxdata->line[num * h + y];
        for (int x = 0; x < w; ++x) {
            int c = (orient & ORIENT_FLIP_X) ? w - 1 - x : x;
            int r = (orient & ORIENT_FLIP_Y) ? h - 1 - y : y;
            if (orient & ORIENT_SWAP_XY)
                std::swap(c, r);
            const long long base = static_cast<long long>(num) * gl->charincrement + gl->yoffset[r] + gl->xoffset[c];
            int pen = 0;
            for (int p = 0; p < gl->planes; ++p)
                pen = (pen << 1) | source_bit(src, base + gl->planeoffset[p]);
            dst[x] = static_cast<unsigned char>(pen);
        }
    }
    if (gfx->pen_usage) {
        uint32_t mask = 0;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = gfx->gfxdata->line[num * h + y];
            for (int x = 0; x < w; ++x)
                mask |= 1u << row[x];
        }
        gfx->pen_usage[num] = mask;
    }
}

GfxSet* decodegfx(const unsigned char* src, const GfxLayout* gl) {
    // An element count of 0 would make every draw divide by it, and larger
    // elements than the offset tables describe would read past them.
    if (!gl || gl->total == 0 || gl->width == 0 || gl->height == 0 || gl->width > 32 || gl->height > 32 ||
        gl->planes > 8)
        return nullptr;
    auto* gfx = static_cast<GfxSet*>(std::calloc(1, sizeof(GfxSet)));
    if (!gfx)
        return nullptr;
    const bool swap = orientation() & ORIENT_SWAP_XY;
    gfx->width = swap ? gl->height : gl->width;
    gfx->height = swap ? gl->width : gl->height;
    // osd_new_bitmap turns its arguments itself under a swap.
    gfx->gfxdata = swap ? osd_new_bitmap(gl->width * gl->total, gl->height, 8)
                        : osd_new_bitmap(gl->width, gl->height * gl->total, 8);
    if (!gfx->gfxdata) {
        std::free(gfx);
        return nullptr;
    }
    gfx->total_elements = gl->total;
    gfx->color_granularity = 1 << gl->planes;
    if (gfx->color_granularity <= 32)
        gfx->pen_usage = static_cast<uint32_t*>(std::calloc(gl->total, sizeof(uint32_t))); // may stay NULL
    for (int n = 0; n < gl->total; ++n)
        decodechar(gfx, n, src, gl);
    return gfx;
}

void freegfx(GfxSet* gfx) {
    if (!gfx)
        return;
    std::free(gfx->pen_usage);
    if (gfx->gfxdata)
        osd_free_bitmap(gfx->gfxdata);
    std::free(gfx);
}

// ---- the element drawing core

namespace {

// The placement, the per-pixel helpers and the lambdas of the row loops
// must melt into their callers: left as calls, each costs more than the
// pixels it handles. The row loops themselves stay out of line, so that
// the setup around them keeps its values in registers.
#if defined(__GNUC__) || defined(__clang__)
#define HOT_INLINE __attribute__((always_inline))
#define OUT_OF_LINE __attribute__((noinline))
#else
#define HOT_INLINE
#define OUT_OF_LINE
#endif

// The area an element covers after orientation and clipping, in physical
// pixels; sx and sy are the element's corner before clipping.
struct Placement {
    long long sx, sy;
    int first_x, last_x, first_y, last_y;
    int flipx, flipy;
};

// Applies the orientation and clips; false when nothing remains.
HOT_INLINE inline bool place(const OsdBitmap* bitmap, int w, int h, int flipx, int flipy, long long sx,
                              long long sy, const ClipRect* clip, Placement& out) {
    const int orient = orientation();
    ClipRect c{};
    if (clip)
        c = *clip;
    // Most systems run unturned; the turned case is kept off their path.
    if (orient != 0) [[unlikely]] {
        if (orient & ORIENT_SWAP_XY) {
            std::swap(sx, sy);
            std::swap(flipx, flipy);
            c = ClipRect{c.min_y, c.max_y, c.min_x, c.max_x};
        }
        if (orient & ORIENT_FLIP_X) {
            sx = static_cast<long long>(bitmap->width) - w - sx;
            c = ClipRect{bitmap->width - 1 - c.max_x, bitmap->width - 1 - c.min_x, c.min_y, c.max_y};
        }
        if (orient & ORIENT_FLIP_Y) {
            sy = static_cast<long long>(bitmap->height) - h - sy;
            c = ClipRect{c.min_x, c.max_x, bitmap->height - 1 - c.max_y, bitmap->height - 1 - c.min_y};
        }
    }
    long long fx = std::max(sx, 0LL), lx = std::min(sx + w - 1, static_cast<long long>(bitmap->width) - 1);
    long long fy = std::max(sy, 0LL), ly = std::min(sy + h - 1, static_cast<long long>(bitmap->height) - 1);
    if (clip) {
        fx = std::max<long long>(fx, c.min_x);
        lx = std::min<long long>(lx, c.max_x);
        fy = std::max<long long>(fy, c.min_y);
        ly = std::min<long long>(ly, c.max_y);
    }
    if (fx > lx || fy > ly)
        return false;
    out = Placement{sx, sy, static_cast<int>(fx), static_cast<int>(lx), static_cast<int>(fy), static_cast<int>(ly),
                    flipx, flipy};
    return true;
}

// One destination pixel of a mode. The skip modes blend the new value with
// the old through a mask instead of branching, so that scattered
// transparent pens cost no mispredicted jumps.
template <typename D>
HOT_INLINE inline void blend(D* d, unsigned v, bool keep) {
    const unsigned m = 0u - static_cast<unsigned>(keep);
    *d = static_cast<D>((v & ~m) | (*d & m));
}

template <typename D, int Mode, bool CT>
HOT_INLINE inline void draw_pixel(D* d, unsigned p, const unsigned short* C, int T) {
    const unsigned v = CT ? C[p] : p;
    if constexpr (Mode == DRAWMODE_OPAQUE)
        *d = static_cast<D>(v);
    else if constexpr (Mode == DRAWMODE_SKIP_PEN)
        blend(d, v, static_cast<int>(p) == T);
    else if constexpr (Mode == DRAWMODE_SKIP_COLOR)
        blend(d, v, static_cast<int>(v) == T);
    else if constexpr (Mode == DRAWMODE_ONLY_ON_COLOR)
        blend(d, v, static_cast<int>(*d) != T);
    else // pens of 32 or more have no bit in the mask and are drawn
        blend(d, v, p < 32 && ((static_cast<uint32_t>(T) >> (p & 31)) & 1));
}

// Calls f(std::integral_constant<int, K>) for K = 0 .. N - 1, written out
// in place, so that short fixed runs carry no loop and every lane's shift
// is a constant.
template <int N, typename F>
HOT_INLINE inline void unrolled(F&& f) {
    [&]<int... K>(std::integer_sequence<int, K...>) HOT_INLINE {
        (f(std::integral_constant<int, K>{}), ...);
    }(std::make_integer_sequence<int, N>{});
}

// Groups of 8-bit pixels travel as one word, four in a uint32_t or eight
// in a uint64_t; pixel k of a group is byte lane k, wherever the byte order
// puts it.
template <typename Word, int K>
constexpr int lane_shift = std::endian::native == std::endian::little ? 8 * K : 8 * (int(sizeof(Word)) - 1 - K);

template <typename Word>
constexpr Word every_lane(uint8_t b) {
    return static_cast<Word>(~Word{0} / 0xFF * b);
}

template <typename Word>
HOT_INLINE inline Word load_word(const void* p) {
    Word v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename Word>
HOT_INLINE inline void store_word(void* p, Word v) { std::memcpy(p, &v, sizeof v); }

template <typename Word>
HOT_INLINE inline Word reverse_lanes(Word v) {
    Word r = 0;
    unrolled<int(sizeof(Word))>([&](auto k) HOT_INLINE {
        constexpr int K = decltype(k)::value;
        r |= ((v >> (8 * K)) & 0xFF) << (8 * (int(sizeof(Word)) - 1 - K));
    });
    return r;
}

// 0xFF in each byte lane of x that is not 0, and 0 in each lane that is.
// The low seven bits of a lane are summed apart from its top bit, so no
// carry reaches the next lane and the answer is exact for every value.
template <typename Word>
HOT_INLINE inline Word nonzero_lanes(Word x) {
    constexpr Word low7 = every_lane<Word>(0x7F), top_bits = every_lane<Word>(0x80);
    const Word top = (((x & low7) + low7) | x) & top_bits;
    return (top >> 7) * 0xFF;
}

// The pens of destination pixels i .. i + lanes - 1, lane k holding pixel
// i + k; under a flip the source runs backwards from s.
template <typename Word, bool FX>
HOT_INLINE inline Word pen_lanes(const uint8_t* s, int i) {
    if constexpr (FX)
        return reverse_lanes(load_word<Word>(s - i - (int(sizeof(Word)) - 1)));
    else
        return load_word<Word>(s + i);
}

template <typename S, bool FX>
HOT_INLINE inline unsigned pen_at(const S* s, int i) {
    return FX ? s[-i] : s[i];
}

// Runs f(i) for i = 0 .. n - 1: fully written out when the width W is known,
// otherwise four at a time and then the rest.
template <int W, typename F>
HOT_INLINE inline void each_pixel(int n, F&& f) {
    if constexpr (W > 0) {
        unrolled<W>([&](auto k) HOT_INLINE { f(static_cast<int>(decltype(k)::value)); });
    } else {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            unrolled<4>([&](auto k) HOT_INLINE { f(i + static_cast<int>(decltype(k)::value)); });
        for (; i < n; ++i)
            f(i);
    }
}

// An opaque row: every pixel is stored.
template <typename D, typename S, bool CT, bool FX, int W>
HOT_INLINE inline void opaque_row(D* d, const S* s, int n, const unsigned short* C) {
    if constexpr (!CT && !FX) {
        std::memcpy(d, s, static_cast<size_t>(n) * sizeof(D));
    } else {
        each_pixel<W>(n, [&](int i) HOT_INLINE {
            const unsigned p = pen_at<S, FX>(s, i);
            d[i] = static_cast<D>(CT ? C[p] : p);
        });
    }
}

// One group of a row that skips the 8-bit pen T: all its pens are tested
// in one comparison, a group of transparent pens is passed over whole, and
// any other is blended into the destination in one word.
template <typename Word, bool CT, bool FX>
HOT_INLINE inline void skip_pen_group(uint8_t* d, const uint8_t* s, int i, const unsigned short* C, uint8_t T) {
    const Word w = pen_lanes<Word, FX>(s, i);
    const Word x = w ^ every_lane<Word>(T);
    if (x == 0)
        return;
    const Word drawn = nonzero_lanes(x);
    Word v = w;
    if constexpr (CT) {
        v = 0;
        unrolled<int(sizeof(Word))>([&](auto k) HOT_INLINE {
            constexpr int K = decltype(k)::value;
            v |= static_cast<Word>(static_cast<uint8_t>(C[pen_at<uint8_t, FX>(s, i + K)])) << lane_shift<Word, K>;
        });
    }
    store_word<Word>(d + i, (v & drawn) | (load_word<Word>(d + i) & ~drawn));
}

// A row skipping pen T in 8-bit pixels: groups of four, and an 8-wide row
// as one group of eight.
template <bool CT, bool FX, int W>
HOT_INLINE inline void skip_pen_row8(uint8_t* d, const uint8_t* s, int n, const unsigned short* C, uint8_t T) {
    if constexpr (W == 8) {
        skip_pen_group<uint64_t, CT, FX>(d, s, 0, C, T);
    } else if constexpr (W > 0) {
        static_assert(W % 4 == 0);
        unrolled<W / 4>([&](auto g) HOT_INLINE {
            skip_pen_group<uint32_t, CT, FX>(d, s, 4 * static_cast<int>(decltype(g)::value), C, T);
        });
    } else {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            skip_pen_group<uint32_t, CT, FX>(d, s, i, C, T);
        for (; i < n; ++i) {
            const unsigned p = pen_at<uint8_t, FX>(s, i);
            blend(d + i, CT ? C[p] : p, p == T);
        }
    }
}

// One group of 8-bit pixels in the modes that test each pixel on its own
// (a colour, the destination, a pen mask): the new values and the lanes
// to draw are gathered in two words and merged with one store.
template <typename Word, int Mode, bool CT, bool FX>
HOT_INLINE inline void tested_group8(uint8_t* d, const uint8_t* s, int i, const unsigned short* C, int T) {
    const Word old = load_word<Word>(d + i);
    Word v = 0, drawn = 0;
    // The destination test takes all lanes at once; the caller has made
    // sure that T is an 8-bit value.
    if constexpr (Mode == DRAWMODE_ONLY_ON_COLOR) {
        drawn = ~nonzero_lanes<Word>(old ^ every_lane<Word>(static_cast<uint8_t>(T)));
        if (drawn == 0)
            return;
    }
    unrolled<int(sizeof(Word))>([&](auto k) HOT_INLINE {
        constexpr int K = decltype(k)::value;
        const unsigned p = pen_at<uint8_t, FX>(s, i + K);
        const unsigned c = CT ? C[p] : p;
        v |= static_cast<Word>(static_cast<uint8_t>(c)) << lane_shift<Word, K>;
        if constexpr (Mode != DRAWMODE_ONLY_ON_COLOR) {
            bool draw;
            if constexpr (Mode == DRAWMODE_SKIP_COLOR)
                draw = static_cast<int>(c) != T;
            else // pens of 32 or more have no bit in the mask and are drawn
                draw = !(p < 32 && ((static_cast<uint32_t>(T) >> (p & 31)) & 1));
            drawn |= static_cast<Word>(draw ? 0xFF : 0) << lane_shift<Word, K>;
        }
    });
    store_word<Word>(d + i, (v & drawn) | (old & ~drawn));
}

template <int Mode, bool CT, bool FX, int W>
HOT_INLINE inline void tested_row8(uint8_t* d, const uint8_t* s, int n, const unsigned short* C, int T) {
    if constexpr (W == 8) {
        tested_group8<uint64_t, Mode, CT, FX>(d, s, 0, C, T);
    } else if constexpr (W > 0) {
        static_assert(W % 4 == 0);
        unrolled<W / 4>([&](auto g) HOT_INLINE {
            tested_group8<uint32_t, Mode, CT, FX>(d, s, 4 * static_cast<int>(decltype(g)::value), C, T);
        });
    } else {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            tested_group8<uint32_t, Mode, CT, FX>(d, s, i, C, T);
        for (; i < n; ++i)
            draw_pixel<uint8_t, Mode, CT>(d + i, pen_at<uint8_t, FX>(s, i), C, T);
    }
}

// A skip-pen row into 16-bit pixels from 8-bit pens: groups of four
// transparent pens are passed over in one comparison.
template <bool FX, int W>
HOT_INLINE inline void skip_pen_row16(uint16_t* d, const uint8_t* s, int n, const unsigned short* C, uint8_t T) {
    auto group = [&](int g) HOT_INLINE {
        if (pen_lanes<uint32_t, FX>(s, g) == every_lane<uint32_t>(T))
            return;
        unrolled<4>([&](auto k) HOT_INLINE {
            const int j = g + static_cast<int>(decltype(k)::value);
            draw_pixel<uint16_t, DRAWMODE_SKIP_PEN, true>(d + j, pen_at<uint8_t, FX>(s, j), C, T);
        });
    };
    if constexpr (W > 0) {
        static_assert(W % 4 == 0);
        unrolled<W / 4>([&](auto g) HOT_INLINE { group(4 * static_cast<int>(decltype(g)::value)); });
    } else {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            group(i);
        for (; i < n; ++i)
            draw_pixel<uint16_t, DRAWMODE_SKIP_PEN, true>(d + i, pen_at<uint8_t, FX>(s, i), C, T);
    }
}

// One loop per destination depth, mode, colour-table presence, x flip and
// (for 8-wide elements) width, so that no per-pixel choice is left but the
// mode's own test. Row addresses are taken from the line tables once per
// row; the y flip is only the direction the source row moves in.
template <typename D, typename S, int Mode, bool CT, bool FX, int W>
OUT_OF_LINE void draw_rows(OsdBitmap* bitmap, const GfxSet* gfx, unsigned code, const unsigned short* C,
                           const Placement& pl, int T) {
    const int w = gfx->width, h = gfx->height;
    const int n = W > 0 ? W : pl.last_x - pl.first_x + 1;
    const int col0 = static_cast<int>(pl.first_x - pl.sx);
    const int scol = FX ? w - 1 - col0 : col0;
    const int dy0 = static_cast<int>(pl.first_y - pl.sy);
    int srow = static_cast<int>(code) * h + (pl.flipy ? h - 1 - dy0 : dy0);
    const int step = pl.flipy ? -1 : 1;
    unsigned char* const* const sline = gfx->gfxdata->line;
    unsigned char* const* const dline = bitmap->line;
    const int x0 = pl.first_x, last_y = pl.last_y;
    for (int y = pl.first_y; y <= last_y; ++y, srow += step) {
        const S* s = reinterpret_cast<const S*>(sline[srow]) + scol;
        D* d = reinterpret_cast<D*>(dline[y]) + x0;
        if constexpr (Mode == DRAWMODE_OPAQUE)
            opaque_row<D, S, CT, FX, W>(d, s, n, C);
        else if constexpr (Mode == DRAWMODE_SKIP_PEN && sizeof(S) == 1 && sizeof(D) == 1)
            skip_pen_row8<CT, FX, W>(d, s, n, C, static_cast<uint8_t>(T));
        else if constexpr (Mode == DRAWMODE_SKIP_PEN && sizeof(S) == 1)
            skip_pen_row16<FX, W>(d, s, n, C, static_cast<uint8_t>(T));
        else if constexpr (sizeof(S) == 1 && sizeof(D) == 1)
            tested_row8<Mode, CT, FX, W>(d, s, n, C, T);
        else
            each_pixel<W>(n, [&](int i) HOT_INLINE { draw_pixel<D, Mode, CT>(d + i, pen_at<S, FX>(s, i), C, T); });
    }
}

template <typename D, typename S, bool CT, bool FX, int W>
void draw_mode(OsdBitmap* bitmap, const GfxSet* gfx, unsigned code, const unsigned short* C, const Placement& pl,
               int mode, int T) {
    switch (mode) {
    case DRAWMODE_OPAQUE: draw_rows<D, S, DRAWMODE_OPAQUE, CT, FX, W>(bitmap, gfx, code, C, pl, T); break;
    case DRAWMODE_SKIP_PEN: draw_rows<D, S, DRAWMODE_SKIP_PEN, CT, FX, W>(bitmap, gfx, code, C, pl, T); break;
    case DRAWMODE_SKIP_COLOR: draw_rows<D, S, DRAWMODE_SKIP_COLOR, CT, FX, W>(bitmap, gfx, code, C, pl, T); break;
    case DRAWMODE_ONLY_ON_COLOR:
        draw_rows<D, S, DRAWMODE_ONLY_ON_COLOR, CT, FX, W>(bitmap, gfx, code, C, pl, T);
        break;
    case DRAWMODE_SKIP_PEN_MASK:
        if constexpr (CT)
            draw_rows<D, S, DRAWMODE_SKIP_PEN_MASK, CT, FX, W>(bitmap, gfx, code, C, pl, T);
        break;
    default: break;
    }
}

// Rows exactly 8 pixels wide, the common tile, get loops of their own.
template <typename D, typename S, bool CT, bool FX>
void draw_width(OsdBitmap* bitmap, const GfxSet* gfx, unsigned code, const unsigned short* C, const Placement& pl,
                int mode, int T) {
    if (pl.last_x - pl.first_x == 7)
        draw_mode<D, S, CT, FX, 8>(bitmap, gfx, code, C, pl, mode, T);
    else
        draw_mode<D, S, CT, FX, 0>(bitmap, gfx, code, C, pl, mode, T);
}

template <typename D>
void drawgfx_core(OsdBitmap* bitmap, const GfxSet* gfx, unsigned code, unsigned color, int flipx, int flipy,
                  int sx, int sy, const ClipRect* clip, int mode, int value, bool report) {
    if (!gfx || !bitmap || !gfx->gfxdata || gfx->total_elements < 1 || mode < 0 || mode > DRAWMODE_SKIP_PEN_MASK)
        return;
    const bool ct = gfx->colortable != nullptr;
    // The source is read at the destination's depth unless a colour table
    // maps its pens; any other pairing would read past its rows.
    if (gfx->gfxdata->depth != (ct ? 8 : static_cast<int>(sizeof(D) * 8)))
        return;
    if (!ct && mode == DRAWMODE_SKIP_PEN_MASK)
        return;
    // Codes and colours are nearly always in range already; the division
    // is skipped for them.
    if (code >= static_cast<unsigned>(gfx->total_elements))
        code %= static_cast<unsigned>(gfx->total_elements);
    if (color >= static_cast<unsigned>(gfx->total_colors))
        color = gfx->total_colors > 0 ? color % static_cast<unsigned>(gfx->total_colors) : 0;
    int T = value;
    if (mode == DRAWMODE_SKIP_COLOR || mode == DRAWMODE_ONLY_ON_COLOR)
        T = (Machine && Machine->pens) ? Machine->pens[value] : value;
    const unsigned short* C = ct ? gfx->colortable + static_cast<size_t>(gfx->color_granularity) * color : nullptr;

    if (gfx->pen_usage) {
        bool have_mask = true;
        uint32_t M = 0;
        if (mode == DRAWMODE_SKIP_PEN)
            M = (T >= 0 && T < 32) ? 1u << T : 0;
        else if (mode == DRAWMODE_SKIP_PEN_MASK)
            M = static_cast<uint32_t>(T);
        else if (mode == DRAWMODE_SKIP_COLOR && ct) {
            for (int i = 0; i < gfx->color_granularity && i < 32; ++i)
                if (C[i] == T)
                    M |= 1u << i;
        } else
            have_mask = false; // no pen is known to be skipped
        if (have_mask) {
            const uint32_t U = gfx->pen_usage[code];
            if ((U & ~M) == 0)
                return;
            if ((U & M) == 0)
                mode = DRAWMODE_OPAQUE;
        }
    }

    Placement pl;
    if (!place(bitmap, gfx->width, gfx->height, flipx, flipy, sx, sy, clip, pl))
        return;
    if (report)
        osd_mark_dirty(pl.first_x, pl.first_y, pl.last_x, pl.last_y, 0);
    // A pen to skip that no source pixel can hold skips nothing, and a
    // colour that no destination pixel can hold is never drawn on.
    if (mode == DRAWMODE_SKIP_PEN && (T < 0 || T > (ct ? 0xFF : static_cast<int>(D(~0u)))))
        mode = DRAWMODE_OPAQUE;
    if (mode == DRAWMODE_ONLY_ON_COLOR && (T < 0 || T > static_cast<int>(D(~0u))))
        return;
    if (ct) {
        if (pl.flipx)
            draw_width<D, uint8_t, true, true>(bitmap, gfx, code, C, pl, mode, T);
        else
            draw_width<D, uint8_t, true, false>(bitmap, gfx, code, C, pl, mode, T);
    } else {
        if (pl.flipx)
            draw_width<D, D, false, true>(bitmap, gfx, code, C, pl, mode, T);
        else
            draw_width<D, D, false, false>(bitmap, gfx, code, C, pl, mode, T);
    }
}

void core_for(OsdBitmap* bitmap, const GfxSet* gfx, unsigned code, unsigned color, int flipx, int flipy, int sx,
              int sy, const ClipRect* clip, int mode, int value, bool report) {
    if (!bitmap)
        return;
    if (bitmap->depth == 16)
        drawgfx_core<uint16_t>(bitmap, gfx, code, color, flipx, flipy, sx, sy, clip, mode, value, report);
    else
        drawgfx_core<uint8_t>(bitmap, gfx, code, color, flipx, flipy, sx, sy, clip, mode, value, report);
}

}  // namespace

void drawgfx(OsdBitmap* bitmap, const GfxSet* gfx, unsigned int code, unsigned int color, int flipx, int flipy,
             int sx, int sy, const ClipRect* clip, int transparency, int transparent_color) {
    core_for(bitmap, gfx, code, color, flipx, flipy, sx, sy, clip, transparency, transparent_color, true);
}

void drawgfx_line(OsdBitmap* bitmap, const GfxSet* gfx, unsigned int code, unsigned int color, int flipx, int line,
                  int sx, int sy, const ClipRect* clip, int transparency, int transparent_color) {
    if (!gfx || !bitmap || bitmap->depth != 8 || !gfx->gfxdata || gfx->gfxdata->depth != 8 ||
        gfx->total_elements < 1 || transparency < 0 || transparency > DRAWMODE_ONLY_ON_COLOR)
        return;
    long long x0 = sx;
    ClipRect c{};
    if (clip)
        c = *clip;
    if (orientation() & ORIENT_FLIP_X) {
        x0 = static_cast<long long>(bitmap->width) - gfx->width - x0;
        c = ClipRect{bitmap->width - 1 - c.max_x, bitmap->width - 1 - c.min_x, c.min_y, c.max_y};
    }
    long long fx = std::max(x0, 0LL), lx = std::min(x0 + gfx->width - 1, static_cast<long long>(bitmap->width) - 1);
    if (clip) {
        fx = std::max<long long>(fx, c.min_x);
        lx = std::min<long long>(lx, c.max_x);
    }
    if (fx > lx || sy < 0 || sy > bitmap->height - 1 || (clip && (sy < c.min_y || sy > c.max_y)))
        return;
    // Rows past the element continue into the next one, but never past the
    // last element.
    const long long srow = static_cast<long long>(code % static_cast<unsigned>(gfx->total_elements)) * gfx->height + line;
    if (srow < 0 || srow >= static_cast<long long>(gfx->total_elements) * gfx->height)
        return;
    osd_mark_dirty(static_cast<int>(fx), sy, static_cast<int>(lx), sy, 0);
    int T = transparent_color;
    if (transparency >= DRAWMODE_SKIP_COLOR)
        T = (Machine && Machine->pens) ? Machine->pens[transparent_color] : transparent_color;
    const unsigned short* C = nullptr;
    if (gfx->colortable) {
        const unsigned cc = gfx->total_colors > 0 ? color % static_cast<unsigned>(gfx->total_colors) : 0;
        C = gfx->colortable + static_cast<size_t>(gfx->color_granularity) * cc;
    }
    const uint8_t* s = gfx->gfxdata->line[srow];
    uint8_t* d = bitmap->line[sy];
    for (long long x = fx; x <= lx; ++x) {
        const int col = static_cast<int>(flipx ? gfx->width - 1 - (x - x0) : x - x0);
        const unsigned p = s[col];
        const unsigned v = C ? C[p] : p;
        switch (transparency) {
        case DRAWMODE_OPAQUE: d[x] = static_cast<uint8_t>(v); break;
        case DRAWMODE_SKIP_PEN:
            if (static_cast<int>(p) != T)
                d[x] = static_cast<uint8_t>(v);
            break;
        case DRAWMODE_SKIP_COLOR:
            if (static_cast<int>(v) != T)
                d[x] = static_cast<uint8_t>(v);
            break;
        default:
            if (d[x] == T)
                d[x] = static_cast<uint8_t>(v);
            break;
        }
    }
}

void drawgfxzoom(OsdBitmap* bitmap, const GfxSet* gfx, unsigned int code, unsigned int color, int flipx, int flipy,
                 int sx, int sy, const ClipRect* clip, int scalex, int scaley) {
    if (!gfx || !bitmap || !gfx->colortable || !gfx->gfxdata || gfx->gfxdata->depth != 8 || gfx->total_elements < 1)
        return;
    const int orient = orientation();
    long long x = sx, y = sy;
    ClipRect c{};
    if (clip)
        c = *clip;
    if (orient & ORIENT_SWAP_XY) {
        std::swap(x, y);
        std::swap(flipx, flipy);
        std::swap(scalex, scaley);
        c = ClipRect{c.min_y, c.max_y, c.min_x, c.max_x};
    }
    const long long zw = (static_cast<long long>(gfx->width) * scalex) >> 16;
    const long long zh = (static_cast<long long>(gfx->height) * scaley) >> 16;
    if (orient & ORIENT_FLIP_X) {
        x = bitmap->width - zw - x;
        c = ClipRect{bitmap->width - 1 - c.max_x, bitmap->width - 1 - c.min_x, c.min_y, c.max_y};
    }
    if (orient & ORIENT_FLIP_Y) {
        y = bitmap->height - zh - y;
        c = ClipRect{c.min_x, c.max_x, bitmap->height - 1 - c.max_y, bitmap->height - 1 - c.min_y};
    }
    // A zoomed size of 0 or less draws nothing, and must not reach the division.
    if (zw <= 0 || zh <= 0)
        return;
    long long dx = (static_cast<long long>(gfx->width) << 16) / zw;
    long long dy = (static_cast<long long>(gfx->height) << 16) / zh;
    code %= static_cast<unsigned>(gfx->total_elements);
    color = gfx->total_colors > 0 ? color % static_cast<unsigned>(gfx->total_colors) : 0;
    const unsigned short* C = gfx->colortable + static_cast<size_t>(gfx->color_granularity) * color;
    long long xstart = 0, ystart = 0;
    if (flipx) {
        xstart = (zw - 1) * dx;
        dx = -dx;
    }
    if (flipy) {
        ystart = (zh - 1) * dy;
        dy = -dy;
    }
    long long ex = x + zw, ey = y + zh;
    // Clip to the bitmap as well as to the clip, so that no call writes outside.
    ClipRect b{0, bitmap->width - 1, 0, bitmap->height - 1};
    if (clip)
        b = ClipRect{std::max(b.min_x, c.min_x), std::min(b.max_x, c.max_x), std::max(b.min_y, c.min_y),
                     std::min(b.max_y, c.max_y)};
    if (x < b.min_x) {
        xstart += (b.min_x - x) * dx;
        x = b.min_x;
    }
    if (y < b.min_y) {
        ystart += (b.min_y - y) * dy;
        y = b.min_y;
    }
    ex = std::min<long long>(ex, static_cast<long long>(b.max_x) + 1);
    ey = std::min<long long>(ey, static_cast<long long>(b.max_y) + 1);
    if (ex <= x)
        return;
    const bool deep = bitmap->depth == 16;
    const unsigned transparent = deep ? 0u : ((Machine && Machine->pens) ? Machine->pens[0] : 0u);
    long long yi = ystart;
    for (long long row = y; row < ey; ++row, yi += dy) {
        const uint8_t* s = gfx->gfxdata->line[code * gfx->height + (yi >> 16)];
        long long xi = xstart;
        if (deep) {
            auto* d = reinterpret_cast<uint16_t*>(bitmap->line[row]);
            for (long long col = x; col < ex; ++col, xi += dx) {
                const unsigned p = s[xi >> 16];
                if (p != transparent)
                    d[col] = C[p];
            }
        } else {
            uint8_t* d = bitmap->line[row];
            for (long long col = x; col < ex; ++col, xi += dx) {
                const unsigned p = s[xi >> 16];
                if (p != transparent)
                    d[col] = static_cast<uint8_t>(C[p]);
            }
        }
    }
}

// ---- copies and fills

namespace {

GfxSet copy_wrapper{0, 0, nullptr, 1, 1, nullptr, 1, nullptr};
GfxSet zoom_wrapper{0, 0, nullptr, 1, 1, nullptr, 1, nullptr};

constexpr auto identity_pens = [] {
    std::array<unsigned short, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned short>(i);
    return t;
}();
std::array<unsigned short, 256> zoom_pens = identity_pens;

void copy_at(OsdBitmap* dest, OsdBitmap* src, int flipx, int flipy, int sx, int sy, const ClipRect* clip,
             int transparency, int transparent_color) {
    if (!dest || !src)
        return;
    copy_wrapper.width = src->width;
    copy_wrapper.height = src->height;
    copy_wrapper.gfxdata = src;
    core_for(dest, &copy_wrapper, 0, 0, flipx, flipy, sx, sy, clip, transparency, transparent_color, false);
}

int normalise(int v, int n) {
    if (v < 0)
        return static_cast<int>(n - ((-static_cast<long long>(v)) % n));
    return v % n;
}

// Length of the run of equal values that starts at i.
int run_length(const int* values, int count, int i) {
    int k = 1;
    while (i + k < count && values[i + k] == values[i])
        ++k;
    return k;
}

}  // namespace

void copybitmap(OsdBitmap* dest, OsdBitmap* src, int flipx, int flipy, int sx, int sy, const ClipRect* clip,
                int transparency, int transparent_color) {
    copy_at(dest, src, flipx, flipy, sx, sy, clip, transparency, transparent_color);
}

void copybitmapzoom(OsdBitmap* dest, OsdBitmap* src, int flipx, int flipy, int sx, int sy, const ClipRect* clip,
                    int, int, int scalex, int scaley) {
    if (!dest || !src || src->depth != 8)
        return;
    zoom_wrapper.width = src->width;
    zoom_wrapper.height = src->height;
    zoom_wrapper.gfxdata = src;
    zoom_wrapper.colortable = zoom_pens.data();
    drawgfxzoom(dest, &zoom_wrapper, 0, 0, flipx, flipy, sx, sy, clip, scalex, scaley);
}

void copyscrollbitmap(OsdBitmap* dest, OsdBitmap* src, int rows, const int* rowscroll, int cols,
                      const int* colscroll, const ClipRect* clip, int transparency, int transparent_color) {
    if (!dest || !src || !clip)
        return;
    const bool swap = orientation() & ORIENT_SWAP_XY;
    const int W = swap ? src->height : src->width;
    const int H = swap ? src->width : src->height;
    auto copy = [&](int x, int y, const ClipRect& r) {
        copy_at(dest, src, 0, 0, x, y, &r, transparency, transparent_color);
    };
    if (rows == 0 && cols > 0 && colscroll) {
        const int w = W / cols;
        for (int i = 0; i < cols;) {
            const int k = run_length(colscroll, cols, i);
            const int s = normalise(colscroll[i], H);
            const ClipRect r{std::max(i * w, clip->min_x), std::min((i + k) * w - 1, clip->max_x), clip->min_y,
                             clip->max_y};
            copy(0, s, r);
            copy(0, s - H, r);
            i += k;
        }
    } else if (cols == 0 && rows > 0 && rowscroll) {
        const int h = H / rows;
        for (int i = 0; i < rows;) {
            const int k = run_length(rowscroll, rows, i);
            const int s = normalise(rowscroll[i], W);
            const ClipRect r{clip->min_x, clip->max_x, std::max(i * h, clip->min_y),
                             std::min((i + k) * h - 1, clip->max_y)};
            copy(s, 0, r);
            copy(s - W, 0, r);
            i += k;
        }
    } else if (rows == 1 && cols == 1 && rowscroll && colscroll) {
        const int sx = normalise(rowscroll[0], W);
        const int sy = normalise(colscroll[0], H);
        copy(sx, sy, *clip);
        copy(sx, sy - H, *clip);
        copy(sx - W, sy, *clip);
        copy(sx - W, sy - H, *clip);
    } else if (rows == 1 && cols > 0 && rowscroll && colscroll) {
        const int sx = normalise(rowscroll[0], W);
        const int w = W / cols;
        for (int i = 0; i < cols;) {
            const int k = run_length(colscroll, cols, i);
            const int s = normalise(colscroll[i], H);
            const ClipRect r1{std::max(sx + i * w, clip->min_x), std::min(sx + (i + k) * w - 1, clip->max_x),
                              clip->min_y, clip->max_y};
            copy(sx, s, r1);
            copy(sx, s - H, r1);
            const ClipRect r2{std::max(sx - W + i * w, clip->min_x),
                              std::min(sx - W + (i + k) * w - 1, clip->max_x), clip->min_y, clip->max_y};
            copy(sx - W, s, r2);
            copy(sx - W, s - H, r2);
            i += k;
        }
    } else if (cols == 1 && rows > 0 && rowscroll && colscroll) {
        const int sy = normalise(colscroll[0], H);
        const int h = H / rows;
        for (int i = 0; i < rows;) {
            const int k = run_length(rowscroll, rows, i);
            const int s = normalise(rowscroll[i], W);
            const ClipRect r1{clip->min_x, clip->max_x, std::max(sy + i * h, clip->min_y),
                              std::min(sy + (i + k) * h - 1, clip->max_y)};
            copy(s, sy, r1);
            copy(s - W, sy, r1);
            const ClipRect r2{clip->min_x, clip->max_x, std::max(sy - H + i * h, clip->min_y),
                              std::min(sy - H + (i + k) * h - 1, clip->max_y)};
            copy(s, sy - H, r2);
            copy(s - W, sy - H, r2);
            i += k;
        }
    }
}

void fillbitmap(OsdBitmap* dest, int pen, const ClipRect* clip) {
    if (!dest)
        return;
    long long fx = 0, lx = dest->width - 1, fy = 0, ly = dest->height - 1;
    if (clip) {
        const int orient = orientation();
        ClipRect c = *clip;
        if (orient & ORIENT_SWAP_XY)
            c = ClipRect{c.min_y, c.max_y, c.min_x, c.max_x};
        if (orient & ORIENT_FLIP_X)
            c = ClipRect{dest->width - 1 - c.max_x, dest->width - 1 - c.min_x, c.min_y, c.max_y};
        if (orient & ORIENT_FLIP_Y)
            c = ClipRect{c.min_x, c.max_x, dest->height - 1 - c.max_y, dest->height - 1 - c.min_y};
        fx = std::max<long long>(c.min_x, 0);
        lx = std::min<long long>(c.max_x, dest->width - 1);
        fy = std::max<long long>(c.min_y, 0);
        ly = std::min<long long>(c.max_y, dest->height - 1);
    }
    if (fx > lx || fy > ly)
        return;
    osd_mark_dirty(static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(lx), static_cast<int>(ly), 0);
    const size_t n = static_cast<size_t>(lx - fx + 1);
    for (long long y = fy; y <= ly; ++y) {
        if (dest->depth == 16) {
            auto* d = reinterpret_cast<uint16_t*>(dest->line[y]) + fx;
            std::fill(d, d + n, static_cast<uint16_t>(pen));
        } else {
            std::memset(dest->line[y] + fx, pen & 0xFF, n);
        }
    }
}

