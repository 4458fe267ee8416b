// The stop stack of the start-up sequence.
#include "app/StopStack.h"

void StopStack::Push(std::string name, std::function<void()> stop) {
    stops_.push_back({std::move(name), std::move(stop)});
}

void StopStack::RunAll() {
    // A stop may register nothing new, but take each entry off before running it so that a
    // stop that ends the process early never runs twice.
    while (!stops_.empty()) {
        Entry entry = std::move(stops_.back());
        stops_.pop_back();
        if (entry.stop) entry.stop();
    }
}

std::vector<std::string> StopStack::Names() const {
    std::vector<std::string> names;
    for (const auto& e : stops_) names.push_back(e.name);
    return names;
}
