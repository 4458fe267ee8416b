// Keyword matching of a 128-character speech line against 1000 patterns (whole texts,
// endings, beginnings and parts anywhere): the keyword index against a search that tries
// every pattern in turn, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchData.h"
#include "ui/SpeechKeywords.h"

namespace {

using bench::ThreadSeconds;

// A pattern once Classify has taken off its stars: form says how the line must hold text, and id
// is the number the pattern got in the table.
struct Literal {
    SpeechKeywordIndex::Form form;
    std::string text;
    uint16_t id;
};

// Tries every literal against the whole line by its form, then sorts and drops repeated ids, so
// the check after the timing loop can compare the result with index.Match using ==.
std::vector<uint16_t> NaiveMatch(const std::vector<Literal>& patterns, std::string_view text) {
    std::vector<uint16_t> ids;
    for (const Literal& p : patterns) {
        bool hit = false;
        switch (p.form) {
            case SpeechKeywordIndex::kWhole: hit = text == p.text; break;
            case SpeechKeywordIndex::kEnding: hit = text.ends_with(p.text); break;
            case SpeechKeywordIndex::kBeginning: hit = text.starts_with(p.text); break;
            case SpeechKeywordIndex::kAnywhere: hit = text.find(p.text) != std::string_view::npos; break;
        }
        if (hit) ids.push_back(p.id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void BM_KeywordIndexVersusNaive(benchmark::State& state) {
    // Pseudo-random words of 4 to 9 letters, a quarter in each form.
    uint32_t seed = 12345;
    auto next = [&] {
        // A linear congruential step; only the upper bits are returned, because the low bits of
        // such a generator repeat with short periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    std::map<std::string, uint16_t> table;
    std::vector<std::string> words;
    // A repeated pattern is not inserted, and the next word takes its id, so ids run from 0 to 999
    // without gaps and words keeps only words whose pattern was accepted.
    while (table.size() < 1000) {
        std::string word;
        // 4 plus 0 to 5 gives lengths of 4 to 9.
        const int length = 4 + int(next() % 6);
        for (int i = 0; i < length; ++i) word.push_back(char('a' + next() % 26));
        const uint16_t id = uint16_t(table.size());
        std::string pattern;
        // The id picks the form, for example id 6 gives word followed by a star, a beginning.
        switch (id % 4) {
            case 0: pattern = word; break;
            case 1: pattern = "*" + word; break;
            case 2: pattern = word + "*"; break;
            default: pattern = "*" + word + "*"; break;
        }
        if (table.emplace(pattern, id).second) words.push_back(word);
    }
    std::vector<Literal> literals;
    for (const auto& [pattern, id] : table) {
        std::string_view literal;
        SpeechKeywordIndex::Form form = SpeechKeywordIndex::Classify(pattern, &literal);
        // The literal is stored as a std::string so that each Literal owns its text.
        literals.push_back({form, std::string(literal), id});
    }
    SpeechKeywordIndex index;
    index.Build(table);

    // Lines of 128 characters: ordinary words with a few keywords among them.
    std::vector<std::string> lines;
    for (int l = 0; l < 64; ++l) {
        std::string line;
        int w = 0;
        while (line.size() < 128) {
            // Words 2, 7, 12 and so on of each line are keywords, and the rest is the filler
            // phrase.
            if (w++ % 5 == 2) line += words[next() % words.size()];
            else line += "the quick brown fox";
            line += ' ';
        }
        // The cut can shorten the last word, so a keyword may end the line only partly.
        line.resize(128);
        lines.push_back(line);
    }

    double indexed = 0, naive = 0;
    size_t mismatches = 0, matches = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (const std::string& line : lines) {
            auto ids = index.Match(line);
            // Matches are counted only on the index side, over all 200 iterations.
            matches += ids.size();
            benchmark::DoNotOptimize(ids);
        }
        const double t1 = ThreadSeconds();
        for (const std::string& line : lines) {
            auto ids = NaiveMatch(literals, line);
            benchmark::DoNotOptimize(ids);
        }
        const double t2 = ThreadSeconds();
        indexed += t1 - t0;
        naive += t2 - t1;
    }
    // Checked outside the timing: a line counts as a mismatch when the two id lists differ.
    for (const std::string& line : lines) mismatches += index.Match(line) != NaiveMatch(literals, line);
    state.counters["matches"] = double(matches);
    state.counters["mismatches"] = double(mismatches);
    std::printf("ratio: keyword_index_vs_naive %.2f\n", indexed / naive);
}
BENCHMARK(BM_KeywordIndexVersusNaive)->Iterations(200);

}  // namespace
