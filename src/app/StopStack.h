// The stop functions of the started managers, run in exactly the reverse order of their
// registration when the process exits.
#pragma once
#include <functional>
#include <string>
#include <vector>

class StopStack {
public:
    // Registers a stop at once after its start has run.
    void Push(std::string name, std::function<void()> stop);
    // Runs every registered stop, last registered first, and empties the stack. Safe to call
    // again: a second call finds nothing to run.
    void RunAll();
    // Names of the registered stops in registration order.
    std::vector<std::string> Names() const;
    bool Empty() const { return stops_.empty(); }

private:
    struct Entry {
        std::string name;
        std::function<void()> stop;
    };
    std::vector<Entry> stops_;
};
