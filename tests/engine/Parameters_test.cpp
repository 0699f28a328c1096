// The parameter report: its lines in order, to the report and (the learning values) to the console.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

using engine_fixtures::TestProject;

TEST(Parameters, ReportLinesAndConsoleEcho) {
    TestProject project({"a", "b"}, {{1, 2}});
    // At verbosity 1 the report also carries a "Verbosity level: 1" line, but the console echo
    // does not, as the two expectations below show.
    project->verbosity = 1;
    project->windowLength = 5;
    project->coverage = 0.65;
    project->eta = 0.9;
    project->minSignificance = 0.99;

    // The p-value line shows 1 - minSignificance, so 0.99 prints as 0.01.
    const std::string learning = "Context window-length: 5\nCoverage: 0.65\nEta: 0.9\nP-value: 0.01\n";
    const struct {
        int mode;
        std::string line;
    } cases[] = {{0, "Rewiring mode: none\n"},     {1, "Rewiring mode: Single\n"}, {2, "Rewiring mode: Multiple\n"},
                 {3, "Rewiring mode: Batch\n"},    {4, ""},                        {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        project->rewiringMode = c.mode;
        std::ostringstream report;
        testing::internal::CaptureStdout();
        project->printParameters(report);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), learning + c.line);

        // Heading, the time as ctime writes it and an empty line, then the values.
        const std::string text = report.str();
        const std::string heading = "MORVEN V1.00 (unsupervised grammar learning: pattern acquisition)\n";
        // This is an ASSERT because the offsets below assume the heading is exactly where
        // expected.
        ASSERT_EQ(text.substr(0, heading.size()), heading);
        // The stamp is 26 characters: the 24-character ctime date, its newline, and the empty
        // line's newline.
        const std::string stamp = text.substr(heading.size(), 26);
        EXPECT_TRUE(std::regex_match(stamp, std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                                       "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n\n")))
            << stamp;
        EXPECT_EQ(text.substr(heading.size() + 26), "Verbosity level: 1\n" + learning + c.line);
    }
}
