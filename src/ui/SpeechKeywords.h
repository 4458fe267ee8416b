// The speech keyword table as an index: each pattern is a whole text ("hail"), an ending
// ("*buy"), a beginning ("guards*") or a part anywhere ("*bank*"). All the literal parts go
// into one automaton, so a line is read once whatever the number of patterns.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class SpeechKeywordIndex {
public:
    enum Form : uint8_t { kWhole, kEnding, kBeginning, kAnywhere };

    // Builds the index from the pattern table (pattern text → keyword id). A pattern whose
    // literal part is empty matches nothing.
    void Build(const std::map<std::string, uint16_t>& patterns);
    void Clear();
    bool Empty() const { return patterns_.empty(); }

    // The keyword ids whose patterns match the (lower-case UTF-8) text, each once, in
    // ascending order.
    std::vector<uint16_t> Match(std::string_view text) const;

    // The form and literal part of a pattern: no star is a whole text; a star at the start
    // an ending; one star elsewhere a beginning (the part before it); two stars a part
    // anywhere (the part between the first two).
    static Form Classify(std::string_view pattern, std::string_view* literal);

private:
    struct Pattern {
        Form form;
        uint16_t id;
        uint32_t length;
    };
    struct Node {
        std::vector<std::pair<uint8_t, int32_t>> next;  // sorted by byte
        int32_t fail = 0;
        int32_t output = -1;     // first pattern ending here (index into outputs_)
        int32_t dictLink = -1;   // nearest node on the failure chain with an output
    };
    int32_t Child(int32_t node, uint8_t byte) const;

    std::vector<Node> nodes_;
    std::vector<Pattern> patterns_;
    // Patterns ending at a node, chained: outputs_[i] = {pattern, next output}.
    std::vector<std::pair<int32_t, int32_t>> outputs_;
};
