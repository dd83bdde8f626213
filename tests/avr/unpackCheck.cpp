// Runs on the display's chip (simulated by runAvr): unpacks every frame of
// every packed sprite of the tables with spriteUnpack and compares each byte
// with the plain array's; draws every frame with spriteDraw at places on and
// across the screen's edges, and with spriteDrawPlain from the plain arrays,
// and compares the screens. Says per sprite what differed, and the cycles of
// unpacking each frame and of drawing each frame at x 9, y 13 both ways.
//
// The tables (spriteTables.h) come from the test that builds this program:
// packedSprites from a header of spritegen --compress, plainSprites from the
// plain header of the same art.

#include <avr/io.h>
#include <avr/interrupt.h>
#include <avr/pgmspace.h>
#include <avr/sleep.h>

#include "spriteTables.h"
#include "spriteunpack.h"

namespace {

void say(const char* text)
{
    while (*text) GPIOR0 = *text++;
}

void sayNumber(unsigned long n)
{
    char digits[11];
    char* at = digits + sizeof digits;
    *--at = 0;
    do *--at = static_cast<char>('0' + n % 10); while (n /= 10);
    say(at);
}

unsigned char screen[1024];
unsigned char frameBytes[FRAME_BYTES_MOST];

// What is on the screen, as a number that a difference changes (FNV-1a).
unsigned long screenPrint()
{
    unsigned long hash = 2166136261ul;
    for (unsigned i = 0; i < sizeof screen; ++i) hash = (hash ^ screen[i]) * 16777619ul;
    return hash;
}

void fillScreen()
{
    for (unsigned i = 0; i < sizeof screen; ++i) screen[i] = static_cast<unsigned char>(i * 37 + (i >> 7));
}

}  // namespace

int main()
{
    static const int places[][2] = {{0, 0}, {9, 13}, {-5, -3}, {120, 60}, {100, -20}, {-30, 40}, {64, 7}, {3, 57}};
    for (unsigned s = 0; s < spriteCount; ++s) {
        const SpriteRef& packed = packedSprites[s];
        const SpriteRef& plain = plainSprites[s];
        unsigned bytes = spriteFrameBytes(packed.image), wrongBytes = 0, wrongDraws = 0;
        say(packed.name);
        say(": unpack");
        for (unsigned f = 0; f < packed.frames; ++f) {
            const unsigned char* arrays[2][2] = {{packed.image, plain.image}, {packed.mask, plain.mask}};
            for (auto& array : arrays) {
                if (array[0] == nullptr) continue;
                say(" ");
                GPIOR1 = 1;
                spriteUnpack(array[0], f, frameBytes);
                GPIOR1 = 2;
                for (unsigned i = 0; i < bytes; ++i)
                    if (frameBytes[i] != pgm_read_byte(array[1] + 2 + static_cast<unsigned long>(f) * bytes + i)) ++wrongBytes;
            }
            for (const auto& place : places) {
                fillScreen();
                spriteDraw(screen, place[0], place[1], packed.image, packed.mask, f);
                unsigned long drawn = screenPrint();
                fillScreen();
                spriteDrawPlain(screen, place[0], place[1], plain.image, plain.mask, plain.interleaved, f);
                if (screenPrint() != drawn) ++wrongDraws;
            }
        }
        say("\n");
        say(packed.name);
        say(": frame bytes ");
        sayNumber(bytes);
        say(", wrong bytes ");
        sayNumber(wrongBytes);
        say(", wrong draws ");
        sayNumber(wrongDraws);
        say("\n");
        say(packed.name);
        say(": draws at x 9, y 13, packed then plain, frame by frame");
        for (unsigned f = 0; f < packed.frames; ++f) {
            fillScreen();
            say(" ");
            GPIOR1 = 1;
            spriteDraw(screen, 9, 13, packed.image, packed.mask, f);
            GPIOR1 = 2;
            say(" ");
            GPIOR1 = 1;
            spriteDrawPlain(screen, 9, 13, plain.image, plain.mask, plain.interleaved, f);
            GPIOR1 = 2;
        }
        say("\n");
    }
    say("done\n");
    cli();
    sleep_enable();
    sleep_cpu();
}
