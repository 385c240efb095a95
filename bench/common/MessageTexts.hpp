// The texts of a long conversation's messages, shared by the benchmarks that fill one: one to
// five lines each, varied so that rows measure to different heights.
#pragma once

#include <iterator>
#include <string>

namespace bench {

inline std::string messageText(int index) {
    static const char* const kLines[] = {
        "Good morning! How did you sleep last night?",
        "I would like to hear more about the trip you planned for the spring.",
        "Fine, thanks.",
        "The train leaves at nine, and we change in the city before noon.",
        "Could you tell me which of these days suits you best?",
        "Yes.",
        "Remember to bring the papers we talked about last week, all of them.",
    };
    const int lines = 1 + (index * 7 + index / 3) % 5;
    std::string text;
    for (int line = 0; line < lines; ++line) {
        if (line > 0) {
            text += "\n";
        }
        text += kLines[(index + line * 3) % std::size(kLines)];
    }
    return text;
}

}  // namespace bench
