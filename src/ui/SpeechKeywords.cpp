// The keyword automaton: a trie of the literal parts with failure links; every end found in
// the text is checked against its pattern's form (where the part must start and end).
#include "ui/SpeechKeywords.h"

#include <algorithm>
#include <deque>

// Only the first two stars count, for example "*bank*" gives first 0 and second 5, so the literal
// is "bank" and the form kAnywhere, while "a*b" has one star not at the start, so it is kBeginning
// with literal "a" and the "b" is dropped; a lone "*" is kEnding with an empty literal, which
// Build skips.
SpeechKeywordIndex::Form SpeechKeywordIndex::Classify(std::string_view pattern, std::string_view* literal) {
    size_t first = pattern.find('*');
    if (first == std::string_view::npos) {
        *literal = pattern;
        return kWhole;
    }
    size_t second = pattern.find('*', first + 1);
    if (second != std::string_view::npos) {
        *literal = pattern.substr(first + 1, second - first - 1);
        return kAnywhere;
    }
    if (first == 0) {
        *literal = pattern.substr(1);
        return kEnding;
    }
    *literal = pattern.substr(0, first);
    return kBeginning;
}

void SpeechKeywordIndex::Clear() {
    nodes_.clear();
    patterns_.clear();
    outputs_.clear();
}

// Binary search over the node's edges, which Build keeps sorted by byte; -1 means the node has no
// edge for that byte.
int32_t SpeechKeywordIndex::Child(int32_t node, uint8_t byte) const {
    const auto& next = nodes_[size_t(node)].next;
    auto it = std::lower_bound(next.begin(), next.end(), byte,
                               [](const std::pair<uint8_t, int32_t>& e, uint8_t b) { return e.first < b; });
    return it != next.end() && it->first == byte ? it->second : -1;
}

void SpeechKeywordIndex::Build(const std::map<std::string, uint16_t>& patterns) {
    Clear();
    // Node 0 is the root; Clear runs first so a rebuild starts from an empty automaton.
    nodes_.emplace_back();
    for (const auto& [text, id] : patterns) {
        std::string_view literal;
        Form form = Classify(text, &literal);
        if (literal.empty()) continue;
        int32_t node = 0;
        // Walks the literal from the root and adds an edge and node for each byte the trie lacks;
        // literals with a shared prefix share nodes.
        for (char c : literal) {
            uint8_t byte = uint8_t(c);
            int32_t child = Child(node, byte);
            if (child < 0) {
                // The new index is nodes_.size() before emplace_back, and the edge is inserted
                // before emplace_back, because emplace_back can reallocate nodes_ and leave the
                // `next` reference dangling.
                child = int32_t(nodes_.size());
                auto& next = nodes_[size_t(node)].next;
                auto at = std::lower_bound(next.begin(), next.end(), byte,
                                           [](const std::pair<uint8_t, int32_t>& e, uint8_t b) { return e.first < b; });
                next.insert(at, {byte, child});
                nodes_.emplace_back();
            }
            node = child;
        }
        // Each pattern gets its own entry even when its literal ends at an existing node ("bank"
        // and "*bank*" share a node), and the entry is pushed at the head of that node's output
        // chain.
        patterns_.push_back({form, id, uint32_t(literal.size())});
        outputs_.push_back({int32_t(patterns_.size() - 1), nodes_[size_t(node)].output});
        nodes_[size_t(node)].output = int32_t(outputs_.size() - 1);
    }
    // Failure links breadth first: a node's failure is the longest proper suffix in the trie.
    std::deque<int32_t> queue;
    // Depth-one nodes fail to the root; breadth-first order then ensures each node's failure link
    // exists before its children need it.
    for (const auto& [byte, child] : nodes_[0].next) {
        nodes_[size_t(child)].fail = 0;
        queue.push_back(child);
    }
    while (!queue.empty()) {
        int32_t node = queue.front();
        queue.pop_front();
        for (const auto& [byte, child] : nodes_[size_t(node)].next) {
            int32_t f = nodes_[size_t(node)].fail;
            // The search climbs the parent's failure chain until some node has an edge for the
            // same byte, or the root is reached.
            int32_t target;
            while ((target = Child(f, byte)) < 0 && f != 0) f = nodes_[size_t(f)].fail;
            // A node may never fail to itself, and a node with no such edge fails to the root.
            if (target < 0 || target == child) target = 0;
            Node& c = nodes_[size_t(child)];
            c.fail = target;
            // dictLink skips failure nodes that end no pattern, so Match visits only nodes with
            // outputs.
            c.dictLink = nodes_[size_t(target)].output >= 0 ? target : nodes_[size_t(target)].dictLink;
            queue.push_back(child);
        }
    }
}

std::vector<uint16_t> SpeechKeywordIndex::Match(std::string_view text) const {
    std::vector<uint16_t> ids;
    // With no patterns the text is not scanned at all.
    if (patterns_.empty()) return ids;
    const size_t n = text.size();
    int32_t node = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t byte = uint8_t(text[i]);
        int32_t next;
        while ((next = Child(node, byte)) < 0 && node != 0) node = nodes_[size_t(node)].fail;
        // A byte with no path from the root returns the scan to the root.
        node = next < 0 ? 0 : next;
        const size_t end = i + 1;
        // The current node and every node on its dictLink chain end a literal at `end`, so suffix
        // literals are found too: with literals "bank" and "ank", the text "bank" reports both at
        // end 4.
        for (int32_t at = nodes_[size_t(node)].output >= 0 ? node : nodes_[size_t(node)].dictLink; at >= 0;
             at = nodes_[size_t(at)].dictLink) {
            for (int32_t o = nodes_[size_t(at)].output; o >= 0; o = outputs_[size_t(o)].second) {
                const Pattern& p = patterns_[size_t(outputs_[size_t(o)].first)];
                // A literal started at offset 0 only when its length equals its end; "guards"
                // (length 6) in "guards come" ends at 6, so a kBeginning pattern hits.
                const bool atStart = end == p.length;
                const bool atEnd = end == n;
                bool hit = false;
                switch (p.form) {
                    case kWhole: hit = atStart && atEnd; break;
                    case kEnding: hit = atEnd; break;
                    case kBeginning: hit = atStart; break;
                    case kAnywhere: hit = true; break;
                }
                if (hit) ids.push_back(p.id);
            }
        }
    }
    // One pattern can match at several ends and patterns can share an id, so the ids are sorted
    // and duplicates removed.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
