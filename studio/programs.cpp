// The page's programs in one WebAssembly module. The worker runs a program
// as a shell would, on files in the module's own in-memory file system:
// main's first argument names the program, the rest are its arguments. Each
// program's own main is compiled in under another name (studio/CMakeLists.txt),
// so the page writes exactly what the program writes for the same command
// line, with the same messages, guards and status.

#include <cstdio>
#include <cstring>

int picfitMain(int argc, char** argv);
int spritegenMain(int argc, char** argv);
int fontstripMain(int argc, char** argv);
int previewMain(int argc, char** argv);
int glyphgenMain();
int cardmakeMain(int argc, char** argv);
#ifdef KIV_STUDIO_HEXRUN
int hexrunMain(int argc, char** argv);
#endif

namespace {

int glyphgenWithArguments(int argc, char**)
{
    if (argc > 1) {
        std::fprintf(stderr, "glyphgen takes no arguments: it reads font.png and writes kivfont.h\n");
        return 2;
    }
    return glyphgenMain();
}

struct Program {
    const char* name;
    int (*run)(int argc, char** argv);
};

const Program programs[] = {
    {"picfit", picfitMain},     {"spritegen", spritegenMain}, {"fontstrip", fontstripMain},
    {"preview", previewMain},   {"glyphgen", glyphgenWithArguments}, {"cardmake", cardmakeMain},
#ifdef KIV_STUDIO_HEXRUN
    {"hexrun", hexrunMain},
#endif
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (const Program& program : programs) {
            if (std::strcmp(argv[1], program.name) == 0) return program.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: PROGRAM [ARGUMENT...], PROGRAM one of picfit, spritegen, fontstrip, preview, glyphgen, cardmake, hexrun\n");
    return 2;
}
