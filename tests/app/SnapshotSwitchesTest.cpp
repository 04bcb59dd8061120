/*
 * Checks how LXMatchingSnapshotSwitch picks a developer switch. The argument right after the
 * program path must equal a switch name byte for byte, and the number of arguments after it must
 * be one that switch takes; anything else gives null, the normal start. Also checks that
 * LXCommandLineArguments copies argv unchanged.
 */
#include "app/LXSnapshotSwitches.h"

#include <gtest/gtest.h>

namespace {

// Prepends a program path, so each case lists only the words that follow it on a real command
// line.
QByteArrayList commandLine(std::initializer_list<const char *> words) {
    QByteArrayList arguments{"/usr/bin/brindlecove"};
    for (const char *word : words)
        arguments.append(word);
    return arguments;
}

TEST(SnapshotSwitches, MatchOnlyByteForByteWithTheirArgumentCount) {
    // The HUD preview takes no argument and the HUD render takes the output path. The Control
    // Center preview takes up to one page, and its render takes a path and up to one page. Only
    // Control Center switches accept "--with-history", and only last and beyond their counts.
    // "--WITH-HISTORY" matches only because it fills the page slot.
    const struct {
        QByteArrayList arguments;
        const char *expected; // nullptr: the normal start
    } cases[] = {
        {commandLine({}), nullptr},
        {commandLine({"--preview-hud"}), "--preview-hud"},
        {commandLine({"--preview-hud", "extra"}), nullptr},
        {commandLine({"--render-hud"}), nullptr},
        {commandLine({"--render-hud", "/tmp/out.png"}), "--render-hud"},
        {commandLine({"--render-hud", "/tmp/out.png", "more"}), nullptr},
        {commandLine({"--render-hud-end-pulse-peak", "/tmp/out.png"}), "--render-hud-end-pulse-peak"},
        {commandLine({"--render-settings"}), nullptr},
        {commandLine({"--preview-control-center"}), "--preview-control-center"},
        {commandLine({"--preview-control-center", "history"}), "--preview-control-center"},
        {commandLine({"--preview-control-center", "history", "x"}), nullptr},
        {commandLine({"--preview-control-center-dark", "models"}), "--preview-control-center-dark"},
        {commandLine({"--render-control-center"}), nullptr},
        {commandLine({"--render-control-center", "/tmp/a.png", "history"}), "--render-control-center"},
        {commandLine({"--render-control-center-dark", "/tmp/a.png"}), "--render-control-center-dark"},
        {commandLine({"--render-control-center-dark", "/tmp/a.png", "p", "q"}), nullptr},
        // The Control Center switches take the stored-history option last, beyond their counts.
        {commandLine({"--render-control-center", "/tmp/a.png", "history", "--with-history"}),
         "--render-control-center"},
        {commandLine({"--render-control-center-dark", "/tmp/a.png", "--with-history"}),
         "--render-control-center-dark"},
        {commandLine({"--preview-control-center", "--with-history"}), "--preview-control-center"},
        {commandLine({"--render-control-center", "--with-history"}), nullptr},
        {commandLine({"--render-control-center", "/tmp/a.png", "p", "q", "--with-history"}), nullptr},
        {commandLine({"--render-hud", "/tmp/out.png", "--with-history"}), nullptr},
        {commandLine({"--preview-settings", "--with-history"}), nullptr},
        // Byte comparison: no case folding, no trimming, no prefixes, no "=value" form.
        {commandLine({"--PREVIEW-HUD"}), nullptr},
        {commandLine({"--preview-hud "}), nullptr},
        {commandLine({"--preview"}), nullptr},
        {commandLine({"--render-hud=/tmp/out.png"}), nullptr},
        {commandLine({"-preview-hud"}), nullptr},
        {commandLine({"--render-control-center", "/tmp/a.png", "--WITH-HISTORY"}), "--render-control-center"},
        {commandLine({"extra", "--preview-hud"}), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const LXSnapshotSwitch *match = LXMatchingSnapshotSwitch(c.arguments);
        if (!c.expected) {
            EXPECT_EQ(match, nullptr);
            continue;
        }
        // ASSERT ends the test before a null match would be dereferenced.
        ASSERT_NE(match, nullptr);
        EXPECT_STREQ(match->name, c.expected);
    }
}

TEST(SnapshotSwitches, CommandLineKeepsEveryArgumentAsGiven) {
    char program[] = "brindlecove";
    char option[] = "-platform";
    char value[] = "offscreen";
    char *argv[] = {program, option, value, nullptr};
    // argc bounds the copy, so the terminating null pointer is not included, and "-platform
    // offscreen" is kept as given.
    EXPECT_EQ(LXCommandLineArguments(3, argv), QByteArrayList({"brindlecove", "-platform", "offscreen"}));
}

} // namespace
