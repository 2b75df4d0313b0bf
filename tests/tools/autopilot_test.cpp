/*
 * Table tests for two decisions of the autopilot: reading a violation count from the law text, and
 * turning that count into a verdict.
 */
#include "tools/autopilot.h"

#include <gtest/gtest.h>

TEST(Autopilot, ReadsTheViolationCountOffTheInfoPanelsLawText) {
    struct Case {
        const char* text;
        std::optional<int> violations;
    };
    // Zero and unreadable are different answers: "No law violations" is 0, while a text without a
    // leading count gives no value, so it cannot pass for a clean driver.
    const Case cases[] = {
        {"No law violations", 0},
        {"1 law violations", 1},
        {"3 law violations", 3},
        {"12 law violations", 12},
        {"", std::nullopt},
        {"law violations", std::nullopt},
        {"-2 law violations", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Autopilot::ViolationsFromLawText(c.text), c.violations) << c.text;
}

TEST(Autopilot, ArrestsFromThreeViolationsWhenAllowedTicketsBelowAndLetsACleanDriverGo) {
    using V = Autopilot::Verdict;
    struct Case {
        int violations;
        bool arrestUsable;
        V verdict;
    };
    // An arrest needs both conditions: 2 violations stay a ticket even with the button usable, and
    // so do 3 without it.
    const Case cases[] = {
        {0, false, V::Release}, {0, true, V::Release}, {1, false, V::Ticket}, {2, true, V::Ticket},
        {3, true, V::Arrest},   {5, true, V::Arrest},  {3, false, V::Ticket},  // the button decides in the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(Autopilot::Decide(c.violations, c.arrestUsable), c.verdict) << c.violations << " " << c.arrestUsable;
}
