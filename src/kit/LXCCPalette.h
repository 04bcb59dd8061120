#pragma once

#include "kit/LXCCColor.h"

// The palette of the Control Center: every call makes a new named colour with its light and
// dark value; views call these when they draw, never keeping a resolved colour.
//
// Text keeps a contrast of at least 4.5 : 1 with the fills it is drawn on. The accent, red and
// orange are too light to carry text on light surfaces, and white is too light on the accent
// and red fills: text in those hues, and titles on those fills, take the text shades below,
// while the fills keep their colours. The faint tertiary text is left for disabled titles and
// idle icons; placeholders have their own readable grey (LXCCInputPlaceholderTextColor).

LXCCColor LXCCPrimaryText();              // main text, titles, values
LXCCColor LXCCSecondaryText();            // subtitles, descriptions, field labels
LXCCColor LXCCTertiaryText();             // disabled text, idle icons, the no-value dash
LXCCColor LXCCCardTitleText();            // titles inside setting rows and cards
LXCCColor LXCCCardDescriptionText();      // subtitles inside setting rows and cards
LXCCColor LXCCHistoryMetadataText();      // history section headers and row metadata
LXCCColor LXCCAccent();                   // primary buttons, selection, focus borders, switches
LXCCColor LXCCAccentText();               // text in the accent's hue: links, text buttons, figures, matches
LXCCColor LXCCAccentTitleText();          // titles on the accent fill: primary buttons, chosen segments
LXCCColor LXCCAccentTint();               // light accent fill
LXCCColor LXCCGreen();                    // success marks
LXCCColor LXCCRed();                      // errors, destructive actions
LXCCColor LXCCRedText();                  // error messages and destructive text buttons
LXCCColor LXCCRedTitleText();             // titles on the red fill of destructive buttons
LXCCColor LXCCOrange();                   // warnings
LXCCColor LXCCOrangeText();               // warning texts
LXCCColor LXCCBorder();                   // card and panel borders
LXCCColor LXCCBorderStrong();             // borders of controls
LXCCColor LXCCSeparator();                // hairline separators
LXCCColor LXCCHistoryListSeparator();     // history list and detail separators
LXCCColor LXCCInsetColor();               // inset fills of inputs, selects, steppers, text areas, icon tiles
LXCCColor LXCCWindowColor();              // entry sheet and style editor backgrounds
LXCCColor LXCCCardColor();                // card fills, secondary buttons
LXCCColor LXCCSidebarColor();             // sidebar background
LXCCColor LXCCNavigationSelectionColor(); // selected sidebar item
LXCCColor LXCCHoverFill();                // hover background
LXCCColor LXCCSwitchOffTrack();           // track of a switch that is off

// The history page's own names, so its colours can diverge later.
LXCCColor LXCCHistoryAccent();
LXCCColor LXCCHistoryBorder();
// The history accent at 10 % in both appearances, without a name of its own.
LXCCColor LXCCHistoryAccentTint();

// Colours that single controls build for themselves.
LXCCColor LXCCSidebarModeQualifierColor();        // grey qualifiers of the sidebar mode switch
LXCCColor LXCCAppearanceSegmentBackgroundColor(); // track of the appearance segmented control
LXCCColor LXCCAppearanceSegmentDividerColor();    // dividers of the appearance segmented control
LXCCColor LXCCHistoryFilterBackgroundColor();     // track of the accessible segmented control
LXCCColor LXCCHistoryFilterDividerColor();        // dividers of the accessible segmented control
LXCCColor LXCCOverviewNodeTooltipColor();         // tooltip bubble of the overview rhythm chart
LXCCColor LXCCOverviewMetricBandColor();          // band behind the overview metrics

// The bezel and the raised selected segment of the sidebar mode switch (Qt has no segmented
// control to draw them).
LXCCColor LXCCSegmentBezelColor();
LXCCColor LXCCSegmentSelectionColor();
