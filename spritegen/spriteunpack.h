/* spriteunpack.h: unpacks and draws the sprites that spritegen --compress
 * writes. C and C++, for the chip (AVR: arrays in program memory, read a
 * byte at a time with pgm_read_byte) and for a computer (plain memory).
 * spritegen writes this file beside the headers it makes; it is the same
 * every time.
 *
 * A compressed array: its width, its height, a form byte, then its frames.
 * Form bits: 0x80 stored (the frames as plain page bytes: compressing did not
 * make the sprite smaller), 0x40 one frame (no length before it), 0x20
 * interleaved (a frame holds each image byte followed by its mask byte),
 * 0x07 the low bits of an offset. Each frame of a sprite of several frames
 * begins with its length (one byte below 0x80, otherwise two, the first with
 * 0x80 set), so a frame is found without unpacking those before it.
 *
 * A frame is a run of literal bytes, then copies and literal runs. Its bits
 * are read from bytes taken from the stream as they are needed, the highest
 * bit first; literal bytes are taken from the stream as they are copied. A
 * number n >= 1 is coded in its bits below the highest, each after a 1, and
 * a 0 at the end. After literal bytes: 1 a copy from a new offset, 0 a copy
 * from the last offset (its length follows). After a copy: 1 a copy from a
 * new offset, 0 literal bytes (their count follows). A new offset: its high
 * part plus one, then its low bits, then the copy's length less one. The
 * last offset is 1 when a frame begins. A frame ends when its bytes are
 * all out.
 *
 * What each function needs: spriteUnpack a few bytes of stack and none
 * beyond `out`; spriteDraw a buffer on the stack of one frame with its mask
 * (the width times the pages, twice that with a mask, separate or
 * interleaved); spriteDrawPlain nothing but its own few bytes.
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

#define SPRITE_SCREEN_WIDTH 128
#define SPRITE_SCREEN_HEIGHT 64

#define SPRITE_FORM_STORED 0x80
#define SPRITE_FORM_ONE_FRAME 0x40
#define SPRITE_FORM_INTERLEAVED 0x20
#define SPRITE_FORM_OFFSET_BITS 0x07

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
    /* The steps of the C below in the chip's own instructions: Z reads the
     * array, X writes the frame, r25:r24 the frame number and then the end;
     * r23 the bits, r22 the form, r21:r20 a number, r19:r18 the frame's size
     * and then the offset. */
    register const unsigned char *in __asm__("r30") = sprite;
    register unsigned char *to __asm__("r26") = out;
    register unsigned number __asm__("r24") = frame;
    __asm__ volatile(
        "lpm r20, Z+\n\t"
        "lpm r21, Z+\n\t"
        "lpm r22, Z+\n\t"
        "mov r23, r21\n\t"
        "lsr r23\n\t"
        "lsr r23\n\t"
        "lsr r23\n\t"
        "andi r21, 7\n\t"
        "breq 30f\n\t"
        "inc r23\n"
        "30: mul r20, r23\n\t"
        "movw r18, r0\n\t"
        "clr r1\n\t"
        "sbrs r22, 5\n\t"
        "rjmp 31f\n\t"
        "lsl r18\n\t"
        "rol r19\n"
        "31: sbrs r22, 7\n\t"
        "rjmp 33f\n"
        /* stored: past the frames before, then the frame as literal bytes */
        "32: subi r24, 1\n\t"
        "sbci r25, 0\n\t"
        "brcs 37f\n\t"
        "add r30, r18\n\t"
        "adc r31, r19\n\t"
        "rjmp 32b\n"
        "37: movw r20, r18\n\t"
        "movw r24, r26\n\t"
        "add r24, r18\n\t"
        "adc r25, r19\n\t"
        "rjmp 11f\n"
        /* past the frames before, by their lengths */
        "33: sbrc r22, 6\n\t"
        "rjmp 36f\n"
        "34: lpm r20, Z+\n\t"
        "clr r21\n\t"
        "sbrs r20, 7\n\t"
        "rjmp 35f\n\t"
        "andi r20, 0x7F\n\t"
        "mov r21, r20\n\t"
        "lpm r20, Z+\n"
        "35: subi r24, 1\n\t"
        "sbci r25, 0\n\t"
        "brcs 36f\n\t"
        "add r30, r20\n\t"
        "adc r31, r21\n\t"
        "rjmp 34b\n"
        "36: movw r24, r26\n\t"
        "add r24, r18\n\t"
        "adc r25, r19\n\t"
        "andi r22, 7\n\t"
        "ldi r23, 0x80\n\t"
        "ldi r18, 1\n\t"
        "clr r19\n\t"
        "rjmp 10f\n"
        /* the next bit into carry */
        "1: lsl r23\n\t"
        "brne 2f\n\t"
        "lpm r23, Z+\n\t"
        "sec\n\t"
        "rol r23\n"
        "2: ret\n"
        /* a number into r21:r20 */
        "3: ldi r20, 1\n\t"
        "clr r21\n"
        "4: lsl r23\n\t"
        "brne 5f\n\t"
        "lpm r23, Z+\n\t"
        "sec\n\t"
        "rol r23\n"
        "5: brcc 2b\n\t"
        "lsl r23\n\t"
        "brne 6f\n\t"
        "lpm r23, Z+\n\t"
        "sec\n\t"
        "rol r23\n"
        "6: rol r20\n\t"
        "rol r21\n\t"
        "rjmp 4b\n"
        /* literal bytes */
        "10: rcall 3b\n"
        "11: lpm r0, Z+\n\t"
        "st X+, r0\n\t"
        "subi r20, 1\n\t"
        "sbci r21, 0\n\t"
        "brne 11b\n\t"
        "cp r26, r24\n\t"
        "cpc r27, r25\n\t"
        "breq 19f\n\t"
        "rcall 1b\n\t"
        "brcs 13f\n\t"
        "rcall 3b\n\t"
        "rjmp 15f\n"
        /* a new offset: its high part plus one, its low bits; a length */
        "13: rcall 3b\n\t"
        "subi r20, 1\n\t"
        "sbci r21, 0\n\t"
        "mov r0, r22\n\t"
        "inc r0\n"
        "16: dec r0\n\t"
        "breq 17f\n\t"
        "rcall 1b\n\t"
        "rol r20\n\t"
        "rol r21\n\t"
        "rjmp 16b\n"
        "17: subi r20, 0xFF\n\t"
        "sbci r21, 0xFF\n\t"
        "movw r18, r20\n\t"
        "rcall 3b\n\t"
        "subi r20, 0xFF\n\t"
        "sbci r21, 0xFF\n"
        /* a copy of what is already out */
        "15: movw r16, r30\n\t"
        "movw r30, r26\n\t"
        "sub r30, r18\n\t"
        "sbc r31, r19\n"
        "18: ld r0, Z+\n\t"
        "st X+, r0\n\t"
        "subi r20, 1\n\t"
        "sbci r21, 0\n\t"
        "brne 18b\n\t"
        "movw r30, r16\n\t"
        "cp r26, r24\n\t"
        "cpc r27, r25\n\t"
        "breq 19f\n\t"
        "rcall 1b\n\t"
        "brcs 13b\n\t"
        "rjmp 10b\n"
        "19:\n"
        : "+r"(in), "+r"(to), "+r"(number)
        :
        : "r0", "r16", "r17", "r18", "r19", "r20", "r21", "r22", "r23", "memory", "cc");
#else
    unsigned char form = SPRITEUNPACK_READ(sprite + 2), lowBits = form & SPRITE_FORM_OFFSET_BITS;
    unsigned size = spriteFrameBytes(sprite), n, offset = 1;
    unsigned char *end = out + size;
    const unsigned char *from;
    struct spriteBits s;
    s.in = sprite + 3;
    s.bits = 0x80;
    if (form & SPRITE_FORM_STORED) {
        while (frame--) s.in += size;
        while (out != end) *out++ = SPRITEUNPACK_READ(s.in++);
        return;
    }
    if (!(form & SPRITE_FORM_ONE_FRAME))
        for (;;) {
            n = SPRITEUNPACK_READ(s.in++);
            if (n & 0x80) n = ((n & 0x7Fu) << 8) | SPRITEUNPACK_READ(s.in++);
            if (frame-- == 0) break;
            s.in += n;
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
        offset = spriteNumber(&s) - 1;
        for (n = lowBits; n; --n) offset = offset << 1 | spriteBit(&s);
        offset++;
        n = spriteNumber(&s) + 1;
    copy:
        from = out - offset;
        do *out++ = *from++; while (--n);
        if (out == end) return;
        if (spriteBit(&s)) goto newOffset;
    }
#endif
}

/* Puts a frame's bytes on the screen (128 x 64, 8 pages of 128 columns, bit 0
 * the top row) with the frame's top left corner at x, y, clipped at the
 * edges: the pixels the mask marks are cleared, then the image's lit pixels
 * set. Image and mask bytes are `step` apart (2 where they alternate); a
 * step of 0 repeats one byte (nothing lit; nothing or every row cleared).
 * `lastRows` marks the rows of the last page within the height. Made twice:
 * reading the frame from memory and, for plain arrays, from program memory. */
#define SPRITEUNPACK_BLIT(name, read)                                                                         \
    static inline void name(unsigned char *screen, int x, int y, unsigned char width, unsigned char height,    \
                            const unsigned char *image, unsigned char imageStep, const unsigned char *mask,    \
                            unsigned char maskStep)                                                            \
    {                                                                                                          \
        int page = y >> 3, first = x < 0 ? -x : 0, last = x + width > SPRITE_SCREEN_WIDTH ? SPRITE_SCREEN_WIDTH - x : width; \
        unsigned char factor = (unsigned char)(1u << (y & 7)), pages = (unsigned char)((height + 7) >> 3), p;  \
        unsigned char lastRows = (unsigned char)(0xFFu >> ((8 - (height & 7)) & 7)), c, columns;                \
        if (last <= first) return;                                                                             \
        columns = (unsigned char)(last - first);                                                               \
        image += (unsigned)first * imageStep;                                                                  \
        mask += (unsigned)first * maskStep;                                                                    \
        for (p = 0; p < pages; ++p, ++page) {                                                                  \
            const unsigned char *i = image, *m = mask;                                                         \
            unsigned char *top, *bottom, rows = p + 1 == pages ? lastRows : 0xFF;                              \
            image += (unsigned)width * imageStep;                                                              \
            mask += (unsigned)width * maskStep;                                                                \
            if (page < -1 || page > 7) continue;                                                               \
            top = page >= 0 ? screen + page * SPRITE_SCREEN_WIDTH + x + first : 0;                             \
            bottom = page < 7 ? screen + (page + 1) * SPRITE_SCREEN_WIDTH + x + first : 0;                      \
            if (page >= 0 && page < 7 && factor != 1) {                                                        \
                for (c = columns; c; --c, i += imageStep, m += maskStep) {                                     \
                    unsigned set = (unsigned)(unsigned char)read(i) * factor;                                  \
                    unsigned clear = (unsigned)(unsigned char)(read(m) & rows) * factor;                       \
                    *top = (unsigned char)((*top & ~clear) | set);                                             \
                    top++;                                                                                     \
                    *bottom = (unsigned char)((*bottom & ~(clear >> 8)) | (set >> 8));                         \
                    bottom++;                                                                                  \
                }                                                                                              \
            } else if (page >= 0) {                                                                            \
                for (c = columns; c; --c, i += imageStep, m += maskStep) {                                     \
                    unsigned char set = (unsigned char)(read(i) * factor);                                     \
                    unsigned char clear = (unsigned char)((read(m) & rows) * factor);                          \
                    *top = (unsigned char)((*top & ~clear) | set);                                             \
                    top++;                                                                                     \
                }                                                                                              \
            } else if (factor != 1) {                                                                          \
                for (c = columns; c; --c, i += imageStep, m += maskStep) {                                     \
                    unsigned set = (unsigned)(unsigned char)read(i) * factor;                                  \
                    unsigned clear = (unsigned)(unsigned char)(read(m) & rows) * factor;                       \
                    *bottom = (unsigned char)((*bottom & ~(clear >> 8)) | (set >> 8));                         \
                    bottom++;                                                                                  \
                }                                                                                              \
            }                                                                                                  \
        }                                                                                                      \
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
