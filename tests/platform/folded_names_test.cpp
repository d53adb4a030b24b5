// The table of names by their upper-cased spelling against a plain map, through growth, names
// set anew, added where none is, and erasures that leave runs of slots to close up.
#include "platform/folded_names.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace platform::internal {
namespace {

TEST(FoldedNames, FindsWhatWasSetAndNothingOnceErasedThroughGrowthAndRuns) {
    FoldedNames names;
    std::map<std::string, std::string> model;
    std::mt19937 random(2026);
    // Few distinct spellings, so that the table fills, collides and empties again and again.
    std::uniform_int_distribution<int> spelling(0, 1999);
    std::uniform_int_distribution<int> action(0, 3);
    for (int step = 0; step < 60'000; ++step) {
        const std::string folded = "NAME" + std::to_string(spelling(random)) + ".APP";
        const int what = action(random);
        if (what == 0) {
            names.Erase(folded);
            model.erase(folded);
        } else if (what == 1) {
            // Add keeps a name only where none is, and tells the one it found.
            const std::string name = "added" + std::to_string(step) + ".app";
            const auto [kept, added] = model.emplace(folded, name);
            ASSERT_EQ(names.Add(folded, name), added ? "" : kept->second) << folded;
        } else {
            const std::string name = "name" + std::to_string(step) + ".app";
            names.Set(folded, name);
            model[folded] = name;
        }
        if (step % 997 == 0) {
            for (int i = 0; i < 2000; ++i) {
                const std::string asked = "NAME" + std::to_string(i) + ".APP";
                const auto kept = model.find(asked);
                ASSERT_EQ(names.Find(asked), kept == model.end() ? "" : kept->second)
                    << asked << " at step " << step;
            }
        }
    }
}

TEST(FoldedNames, AnEmptyTableFindsNothingAndErasesNothing) {
    FoldedNames names;
    EXPECT_EQ(names.Find("A.APP"), "");
    names.Erase("A.APP");
    names.Set("A.APP", "a.app");
    EXPECT_EQ(names.Find("A.APP"), "a.app");
    EXPECT_EQ(names.Find("B.APP"), "");
}

}  // namespace
}  // namespace platform::internal
