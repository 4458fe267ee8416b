// zn-datagen: writes the synthetic data set into a folder.
#include "DataSet.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    datagen::Damage damage = datagen::Damage::None;
    const char* outdir = nullptr;
    // Arguments are read left to right: "--damaged" takes the next argument as its kind, and the
    // first argument not starting with '-' is the output folder. Anything else, such as a second
    // folder, an unknown option or a trailing "--damaged" with no kind, ends the loop.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--damaged") == 0 && i + 1 < argc) {
            if (!datagen::ParseDamage(argv[++i], damage)) {
                std::fprintf(stderr, "zn-datagen: unknown damage kind '%s' (truncated, badindex, absurd, missing)\n", argv[i]);
                return 2;
            }
        } else if (!outdir && argv[i][0] != '-') {
            outdir = argv[i];
        } else {
            // Clearing the folder sends every malformed command line to the usage message below,
            // even when a folder was already given.
            outdir = nullptr;
            break;
        }
    }
    if (!outdir) {
        std::fprintf(stderr, "usage: zn-datagen [--damaged truncated|badindex|absurd|missing] OUTDIR\n");
        return 2;
    }
    datagen::DataSet set = datagen::BuildDataSet(damage);
    std::string error;
    // Exit codes are 2 for a usage or damage-kind error, 1 for a write failure and 0 on success.
    if (!datagen::WriteDataSet(set, outdir, error)) {
        std::fprintf(stderr, "zn-datagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
