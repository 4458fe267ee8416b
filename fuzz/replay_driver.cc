// A stand-in for libFuzzer's driver where the compiler has none: feeds the target a
// bounded, repeatable run of inputs (random bytes, and mutations of earlier inputs and of
// any seed files given on the command line) so that the fuzz targets run as ordinary tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    std::vector<std::vector<uint8_t>> pool;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        pool.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::mt19937 rng(12345);
    for (long run = 0; run < runs; ++run) {
        std::vector<uint8_t> input;
        if (!pool.empty() && rng() % 4 != 0) {
            input = pool[rng() % pool.size()];
            int edits = 1 + int(rng() % 8);
            for (int e = 0; e < edits; ++e) {
                switch (rng() % 4) {
                    case 0:
                        if (!input.empty()) input[rng() % input.size()] = uint8_t(rng());
                        break;
                    case 1: input.insert(input.begin() + (input.empty() ? 0 : rng() % input.size()), uint8_t(rng())); break;
                    case 2:
                        if (!input.empty()) input.erase(input.begin() + rng() % input.size());
                        break;
                    case 3:
                        if (!input.empty()) input.resize(rng() % input.size());
                        break;
                }
            }
        } else {
            input.resize(rng() % 512);
            for (auto& b : input) b = uint8_t(rng());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
        if (pool.size() < 256) pool.push_back(input);
        else pool[rng() % pool.size()] = input;
    }
    std::printf("replayed %ld inputs\n", runs);
    return 0;
}
