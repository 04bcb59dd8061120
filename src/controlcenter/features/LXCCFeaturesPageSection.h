#pragma once

#include <memory>
#include <vector>

class LXCCFlippedView;
class LXControlCenterWindowController;

// A part of the features page that another module builds below the page's own cards (the
// polish comparison tool). The page owns its sections and asks them in order at every build;
// the document ends 16 points below the last view the last section placed.
class LXCCFeaturesPageSection {
public:
    virtual ~LXCCFeaturesPageSection() = default;

    // Adds the section's headings, cards and buttons to the document, the first heading at
    // `top` (26 points below the card above it), at the page's base width of 756 points.
    // Returns the bottom edge of its lowest view.
    virtual double buildInto(LXCCFlippedView *document, double top) = 0;
    // The whole page is built: bring the section's controls up to date.
    virtual void pageDidBuild() {}
    // While true the page is not rebuilt when the application comes back to the front.
    virtual bool interruptsActivationRefresh() const { return false; }
    // The window is closing: end what must not outlive it on screen.
    virtual void windowWillClose() {}
};

// The sections of the features page, in page order, made for its controller. A module that
// adds a section below the page's cards puts its factory in this list.
std::vector<std::unique_ptr<LXCCFeaturesPageSection>>
LXCCMakeFeaturesPageSections(LXControlCenterWindowController &controller);
