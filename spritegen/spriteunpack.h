/* spriteunpack.h: unpacks and draws the sprites that spritegen --compress
 * writes. C and C++, for the chip (AVR: arrays in program memory, read a
 * byte at a time with pgm_read_byte) and for a computer (plain memory).
 * spritegen writes this file beside the headers it makes; it is the same
 * every time.
 *
 * A compressed array: its width, its height, a form byte, then its frames.
 * Form bits: 0x80 stored (the frames as plain page bytes: packing did not
 * make the sprite smaller), 0x20 interleaved (a frame holds each image byte
 * followed by its mask byte). Each frame begins with its length (one byte
 * below 0x80, otherwise two, the first with 0x80 set), so a frame is found
 * without unpacking those before it.
 *
 * A packed frame's bits are read from bytes taken from the stream as they
 * are needed, the highest bit first; literal bytes are taken from the stream
 * as they are copied. A number n >= 1 is coded in its bits below the
 * highest, each after a 1, and a 0 at the end. A packed frame begins with a
 * bit: 0 on its own, 1 packed over the frame a number of frames before it,
 * which is unpacked first into the same place (and so on, four deep at most
 * as spritegen packs). A frame on its own is a run of literal bytes (their
 * count, then the bytes), then copies and literal runs; a frame over another
 * begins as after a copy. After literal bytes: 1 a copy with a new offset, 0
 * a copy with the last one (its length follows). After a copy: 1 a copy with
 * a new offset, 0 literal bytes. A new offset is a number, then the copy's
 * length less one. On its own a frame copies from that far back in what is
 * out (the last offset is 1 when it begins); over another frame, whose
 * bytes are still in place from where the frame has got to, offset 1 leaves
 * those bytes as they are (the last offset when it begins), an even one
 * copies from half of it back, an odd one from the other frame's bytes half
 * of it ahead. A frame ends when its bytes are all out.
 *
 * What each function needs: spriteUnpack none beyond `out` but a few bytes
 * of stack (five more for each frame it unpacks a frame over); spriteDraw a
 * buffer on the stack of one frame with its mask (the width times the pages,
 * twice that with a mask, separate or interleaved); spriteDrawPlain nothing
 * but its own few bytes.
 */
#ifndef SPRITEUNPACK_H
#define SPRITEUNPACK_H

#ifdef __AVR__
#include <avr/pgmspace.h>
#define SPRITEUNPACK_READ(p) pgm_read_byte(p)
#define SPRITEUNPACK_PROGMEM PROGMEM
#else
#define SPRITEUNPACK_PROGMEM
#define SPRITEUNPACK_READ(p) (*(const unsigned char *)(p))
#endif

#if defined(_MSC_VER)
#include <malloc.h>
#define SPRITEUNPACK_STACK(n) _alloca(n)
#else
#define SPRITEUNPACK_STACK(n) __builtin_alloca(n)
#endif

/* A function kept apart from its callers (not inlined into them). */
#if defined(__GNUC__)
#define SPRITEUNPACK_APART static __attribute__((noinline, unused))
#elif defined(_MSC_VER)
#define SPRITEUNPACK_APART static __declspec(noinline)
#else
#define SPRITEUNPACK_APART static
#endif

#define SPRITE_SCREEN_WIDTH 128
#define SPRITE_SCREEN_HEIGHT 64

#define SPRITE_FORM_STORED 0x80
#define SPRITE_FORM_INTERLEAVED 0x20

/* The bytes of one unpacked frame of a compressed array: the width times the
 * pages, twice that when interleaved. */
static inline unsigned spriteFrameBytes(const unsigned char *sprite)
{
    unsigned bytes = (unsigned)SPRITEUNPACK_READ(sprite) * (((unsigned)SPRITEUNPACK_READ(sprite + 1) + 7u) >> 3);
    return SPRITEUNPACK_READ(sprite + 2) & SPRITE_FORM_INTERLEAVED ? 2u * bytes : bytes;
}

#ifndef __AVR__
/* The bits of a frame: a byte is taken from the stream when the last one is
 * used up; `bits` keeps what is left of it, then a 1. */
struct spriteBits {
    const unsigned char *in;
    unsigned char bits;
};

static inline unsigned char spriteBit(struct spriteBits *s)
{
    unsigned char bit;
    if (s->bits == 0x80) {
        s->bits = SPRITEUNPACK_READ(s->in);
        s->in++;
        bit = s->bits >> 7;
        s->bits = (unsigned char)(s->bits << 1 | 1);
    } else {
        bit = s->bits >> 7;
        s->bits = (unsigned char)(s->bits << 1);
    }
    return bit;
}

/* A number: its bits below the highest, each after a 1, then a 0. */
static inline unsigned spriteNumber(struct spriteBits *s)
{
    unsigned n = 1;
    while (spriteBit(s)) n = n << 1 | spriteBit(s);
    return n;
}
#endif

/* Writes frame `frame` of the compressed array `sprite` (an image, a
 * separate mask or an interleaved one) into `out`: spriteFrameBytes(sprite)
 * bytes, exactly as the plain array holds that frame after its width and
 * height. */
static inline void spriteUnpack(const unsigned char *sprite, unsigned frame, unsigned char *out)
{
#ifdef __AVR__
    /* The steps of the C below in the chip's own instructions. Z reads the
     * array, X writes the frame; r25:r24 the frame's end, r23 the bits, r22
     * the frames waiting to be unpacked over the one being unpacked (their
     * places in the array and `out` on the stack), r21:r20 a number, r19:r18
     * how far back a copy reads, r17:r16 the frame sought (then Z during a
     * copy), r13:r12 the first frame's place; T set while unpacking over a
     * frame. */
    register const unsigned char *in __asm__("r30") = sprite;
    register unsigned char *to __asm__("r26") = out;
    register unsigned number __asm__("r16") = frame;
    __asm__ volatile(
        "lpm r20, Z+\n\t"
        "lpm r21, Z+\n\t"
        "lpm r22, Z+\n\t"
        "movw r12, r30\n\t"
        /* the frame's size: width times pages, twice when interleaved */
        "ldi r23, 7\n\t"
        "add r21, r23\n\t"
        "ror r21\n\t"
        "lsr r21\n\t"
        "lsr r21\n\t"
        "sbrc r22, 5\n\t"
        "lsl r21\n\t"
        "mul r20, r21\n\t"
        "movw r18, r0\n\t"
        "clr r1\n\t"
        "movw r24, r26\n\t"
        "add r24, r18\n\t"
        "adc r25, r19\n\t"
        "bst r22, 7\n\t"
        "clr r22\n"
        /* the sought frame's record, past the lengths of those before it */
        "32: movw r30, r12\n\t"
        "movw r20, r16\n"
        "33: lpm r18, Z+\n\t"
        "clr r19\n\t"
        "sbrs r18, 7\n\t"
        "rjmp 34f\n\t"
        "andi r18, 0x7F\n\t"
        "mov r19, r18\n\t"
        "lpm r18, Z+\n"
        "34: subi r20, 1\n\t"
        "sbci r21, 0\n\t"
        "brcs 35f\n\t"
        "add r30, r18\n\t"
        "adc r31, r19\n\t"
        "rjmp 33b\n"
        "35: brts 37f\n\t"
        "lpm r23, Z+\n\t"
        "sec\n\t"
        "rol r23\n\t"
        "brcc 38f\n\t"
        /* over an earlier frame: this record and `out` kept on the stack,
         * that frame sought and unpacked first */
        "rcall 3f\n\t"
        "push r23\n\t"
        "push r30\n\t"
        "push r31\n\t"
        "push r26\n\t"
        "push r27\n\t"
        "inc r22\n\t"
        "sub r16, r20\n\t"
        "sbc r17, r21\n\t"
        "rjmp 32b\n"
        /* stored: the frame's bytes as they are */
        "37: movw r20, r18\n\t"
        "rjmp 11f\n"
        /* a frame on its own: literal bytes first */
        "38: ldi r18, 1\n\t"
        "clr r19\n"
        /* literal bytes */
        "10: rcall 3f\n"
        "11: lpm r0, Z+\n\t"
        "st X+, r0\n\t"
        "subi r20, 1\n\t"
        "sbci r21, 0\n\t"
        "brne 11b\n\t"
        "ori r22, 0x80\n\t"
        "rjmp 17f\n"
        /* a new offset, then a length; over a frame, an even code reads
         * half of it back, an odd one half of it ahead */
        "13: rcall 3f\n\t"
        "brtc 14f\n\t"
        "lsr r21\n\t"
        "ror r20\n\t"
        "brcc 14f\n\t"
        "com r21\n\t"
        "neg r20\n\t"
        "sbci r21, 0xFF\n"
        "14: movw r18, r20\n\t"
        "rcall 3f\n\t"
        "subi r20, 0xFF\n\t"
        "sbci r21, 0xFF\n"
        /* a copy; nothing to move where it reads in place */
        "15: andi r22, 0x7F\n\t"
        "mov r0, r18\n\t"
        "or r0, r19\n\t"
        "brne 16f\n\t"
        "add r26, r20\n\t"
        "adc r27, r21\n\t"
        "rjmp 17f\n"
        "16: movw r16, r30\n\t"
        "movw r30, r26\n\t"
        "sub r30, r18\n\t"
        "sbc r31, r19\n\t"
        "cpse r20, r1\n\t"
        "inc r21\n"
        "18: ld r0, Z+\n\t"
        "st X+, r0\n\t"
        "dec r20\n\t"
        "brne 18b\n\t"
        "dec r21\n\t"
        "brne 18b\n\t"
        "movw r30, r16\n"
        /* the frame's end, or the next token: 1 a copy with a new offset;
         * 0 after literal bytes (r22 bit 7) a copy with the last offset,
         * after a copy literal bytes */
        "17: cp r26, r24\n\t"
        "cpc r27, r25\n\t"
        "breq 19f\n"
        "20: lsl r23\n\t"
        "brne 42f\n\t"
        "lpm r23, Z+\n\t"
        "sec\n\t"
        "rol r23\n"
        "42: brcs 13b\n\t"
        "sbrs r22, 7\n\t"
        "rjmp 10b\n\t"
        "rcall 3f\n\t"
        "rjmp 15b\n"
        /* the frame is out: on to a frame waiting to be unpacked over it */
        "19: andi r22, 0x7F\n\t"
        "subi r22, 1\n\t"
        "brcs 21f\n\t"
        "pop r27\n\t"
        "pop r26\n\t"
        "pop r31\n\t"
        "pop r30\n\t"
        "pop r23\n\t"
        "set\n\t"
        "clr r18\n\t"
        "clr r19\n\t"
        "rjmp 20b\n"
        /* a number into r21:r20 */
        "3: ldi r20, 1\n\t"
        "clr r21\n"
        "4: lsl r23\n\t"
        "brne 5f\n\t"
        "lpm r23, Z+\n\t"
        "sec\n\t"
        "rol r23\n"
        "5: brcc 2f\n\t"
        "lsl r23\n\t"
        "brne 6f\n\t"
        "lpm r23, Z+\n\t"
        "sec\n\t"
        "rol r23\n"
        "6: rol r20\n\t"
        "rol r21\n\t"
        "rjmp 4b\n"
        "2: ret\n"
        "21:\n"
        : "+r"(in), "+r"(to), "+r"(number)
        :
        : "r0", "r12", "r13", "r18", "r19", "r20", "r21", "r22", "r23", "r24", "r25", "memory", "cc");
#else
    unsigned char form = SPRITEUNPACK_READ(sprite + 2), over = 0;
    unsigned skip = frame;
    unsigned size = spriteFrameBytes(sprite), n;
    long offset = 1; /* how far back a copy reads; below 0, ahead */
    unsigned char *end = out + size;
    const unsigned char *from;
    struct spriteBits s;
    s.in = sprite + 3;
    s.bits = 0x80;
    for (;;) {
        n = SPRITEUNPACK_READ(s.in++);
        if (n & 0x80) n = ((n & 0x7Fu) << 8) | SPRITEUNPACK_READ(s.in++);
        if (skip-- == 0) break;
        s.in += n;
    }
    if (form & SPRITE_FORM_STORED) {
        while (out != end) *out++ = SPRITEUNPACK_READ(s.in++);
        return;
    }
    if (spriteBit(&s)) {
        /* Over an earlier frame: that one first, then this one's tokens,
         * starting as after a copy, reading in place. */
        spriteUnpack(sprite, frame - spriteNumber(&s), out);
        over = 1;
        offset = 0;
        goto afterCopy;
    }
    for (;;) {
        n = spriteNumber(&s);
        do *out++ = SPRITEUNPACK_READ(s.in++); while (--n);
        if (out == end) return;
        if (!spriteBit(&s)) {
            n = spriteNumber(&s);
            goto copy;
        }
    newOffset:
        n = spriteNumber(&s);
        offset = !over ? (long)n : n % 2 == 0 ? (long)(n / 2) : -(long)(n / 2);
        n = spriteNumber(&s) + 1;
    copy:
        if (offset == 0) {
            out += n; /* the earlier frame's bytes stay */
        } else {
            from = out - offset;
            do *out++ = *from++; while (--n);
        }
        if (out == end) return;
    afterCopy:
        if (spriteBit(&s)) goto newOffset;
    }
#endif
}

/* Puts a frame's bytes on the screen (128 x 64, 8 pages of 128 columns, bit 0
 * the top row) with the frame's top left corner at x, y, clipped at the
 * edges: the pixels the mask marks are cleared, then the image's lit pixels
 * set. Image and mask bytes are `step` apart (2 where they alternate); a
 * step of 0 repeats one byte (nothing lit; nothing or every row cleared).
 * `rows` marks the rows of a frame's page within its height. Made twice:
 * reading the frame from memory and, for plain arrays, from program memory.
 * NAMEPage puts one page of the frame on the screen row at `at` (`where`
 * 1), on the row below it (2) or on both (3); it is kept apart from the loop
 * over the pages (not inlined) so that its few values stay in the chip's
 * registers. */
#define SPRITEUNPACK_BLIT(name, read)                                                                                 \
SPRITEUNPACK_APART void name##Page(unsigned char *at, const unsigned char *i, unsigned char imageStep,                \
                                   const unsigned char *m, unsigned char maskStep, unsigned char columns,             \
                                   unsigned char factor, unsigned char rows, unsigned char where)                     \
{                                                                                                                     \
    if (where == 3) {                                                                                                 \
        do {                                                                                                          \
            unsigned set = (unsigned)(unsigned char)read(i) * factor;                                                 \
            unsigned clear = (unsigned)(unsigned char)(read(m) & rows) * factor;                                      \
            i += imageStep;                                                                                           \
            m += maskStep;                                                                                            \
            at[0] = (unsigned char)((at[0] & ~clear) | set);                                                          \
            at[SPRITE_SCREEN_WIDTH] = (unsigned char)((at[SPRITE_SCREEN_WIDTH] & ~(clear >> 8)) | (set >> 8));        \
            at++;                                                                                                     \
        } while (--columns);                                                                                          \
    } else {                                                                                                          \
        do {                                                                                                          \
            unsigned set = (unsigned)(unsigned char)read(i) * factor;                                                 \
            unsigned clear = (unsigned)(unsigned char)(read(m) & rows) * factor;                                      \
            i += imageStep;                                                                                           \
            m += maskStep;                                                                                            \
            if (where == 2) {                                                                                         \
                set >>= 8;                                                                                            \
                clear >>= 8;                                                                                          \
            }                                                                                                         \
            *at = (unsigned char)((*at & ~clear) | set);                                                              \
            at++;                                                                                                     \
        } while (--columns);                                                                                          \
    }                                                                                                                 \
}                                                                                                                     \
static inline void name(unsigned char *screen, int x, int y, unsigned char width, unsigned char height,               \
                        const unsigned char *image, unsigned char imageStep, const unsigned char *mask,               \
                        unsigned char maskStep)                                                                       \
{                                                                                                                     \
    unsigned char first, columns, factor, lastRows, p, where;                                                         \
    signed char page;                                                                                                 \
    if (x >= SPRITE_SCREEN_WIDTH || x + width <= 0 || y >= SPRITE_SCREEN_HEIGHT || y + height <= 0) return;           \
    first = (unsigned char)(x < 0 ? -x : 0);                                                                          \
    columns = (unsigned char)((x + width > SPRITE_SCREEN_WIDTH ? SPRITE_SCREEN_WIDTH - x : width) - first);           \
    if (columns == 0) return;                                                                                         \
    image += (unsigned)first * imageStep;                                                                             \
    mask += (unsigned)first * maskStep;                                                                               \
    screen += x + first;                                                                                              \
    factor = (unsigned char)(1u << (y & 7));                                                                          \
    lastRows = (unsigned char)(0xFFu >> ((8 - (height & 7)) & 7));                                                    \
    page = (signed char)(y >> 3);                                                                                     \
    for (p = (unsigned char)((height + 7) >> 3); p; --p, ++page) {                                                    \
        where = (unsigned char)((page >= 0 && page < 8 ? 1 : 0) | (page >= -1 && page < 7 && factor != 1 ? 2 : 0));   \
        if (where != 0)                                                                                               \
            name##Page(screen + (where == 2 ? page + 1 : page) * SPRITE_SCREEN_WIDTH, image, imageStep, mask,         \
                       maskStep, columns, factor, p == 1 ? lastRows : 0xFF, where);                                   \
        image += (unsigned)width * imageStep;                                                                         \
        mask += (unsigned)width * maskStep;                                                                           \
    }                                                                                                                 \
}

#define SPRITEUNPACK_FROM_MEMORY(p) (*(p))
SPRITEUNPACK_BLIT(spriteBlit, SPRITEUNPACK_FROM_MEMORY)
SPRITEUNPACK_BLIT(spriteBlitPlain, SPRITEUNPACK_READ)

/* Draws frame `frame` of the compressed array `sprite` on the screen (128 x
 * 64 pixels, 1024 bytes: 8 pages of 128 columns, bit 0 the top row) with its
 * top left corner at x, y, clipped at the edges. `mask` is the sprite's
 * separate mask (NAME_mask), or 0. With a mask (separate or interleaved) the
 * pixels it marks become the sprite's; without one, every pixel of the
 * sprite's rectangle does. */
static inline void spriteDraw(unsigned char *screen, int x, int y, const unsigned char *sprite,
                              const unsigned char *mask, unsigned frame)
{
    static const unsigned char every = 0xFF;
    unsigned char width = SPRITEUNPACK_READ(sprite), height = SPRITEUNPACK_READ(sprite + 1);
    unsigned bytes = spriteFrameBytes(sprite);
    unsigned char *image = (unsigned char *)SPRITEUNPACK_STACK(mask ? 2 * bytes : bytes);
    spriteUnpack(sprite, frame, image);
    if (SPRITEUNPACK_READ(sprite + 2) & SPRITE_FORM_INTERLEAVED) {
        spriteBlit(screen, x, y, width, height, image, 2, image + 1, 2);
    } else if (mask) {
        spriteUnpack(mask, frame, image + bytes);
        spriteBlit(screen, x, y, width, height, image, 1, image + bytes, 1);
    } else {
        spriteBlit(screen, x, y, width, height, image, 1, &every, 0);
    }
}

/* The same for a plain array (spritegen without --compress), read where it
 * lies. `interleaved`: the array's frames hold image and mask bytes in
 * turn. */
static inline void spriteDrawPlain(unsigned char *screen, int x, int y, const unsigned char *sprite,
                                   const unsigned char *mask, unsigned char interleaved, unsigned frame)
{
    static const unsigned char every SPRITEUNPACK_PROGMEM = 0xFF;
    unsigned char width = SPRITEUNPACK_READ(sprite), height = SPRITEUNPACK_READ(sprite + 1);
    unsigned long bytes = (unsigned long)width * ((height + 7u) >> 3) * (interleaved ? 2u : 1u);
    const unsigned char *image = sprite + 2 + frame * bytes;
    if (interleaved)
        spriteBlitPlain(screen, x, y, width, height, image, 2, image + 1, 2);
    else if (mask)
        spriteBlitPlain(screen, x, y, width, height, image, 1, mask + 2 + frame * bytes, 1);
    else
        spriteBlitPlain(screen, x, y, width, height, image, 1, &every, 0);
}

#endif
