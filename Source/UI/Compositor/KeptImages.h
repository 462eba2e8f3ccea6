#pragma once

// How a pixel of the main window is painted, back to front:
//
// 1. The window paints what was asked to be repainted through the context that
//    LookAndFeel::createGraphicsContext gives it: a DirectPixelsContext (DirectPixels.h), the
//    framework's software renderer that can also copy a picture's rows straight onto the window.
//    At a display scale other than 1 its transform scales units to pixels, and a component may
//    begin between two pixels (PixelGrid says where).
// 2. MainComponent::paint draws the backdrop (WindowBackdrop.h) where nothing opaque covers it.
// 3. BackgroundLayer::paint (Themes/BackgroundLayer.h) copies the user's picture over it: each
//    frame drawn over the backdrop once per size, scale and opacity, while all frames fit their
//    budget; past it one picture of the layer, drawn anew (PictureScaler.h) only where a frame
//    changed and shows. While pages are kept as images it copies only what they will not cover
//    fully opaque.
// 4. The children in front of the layer, up to the jellyfish overlay, draw straight; or, while
//    an animated picture changes much of itself from frame to frame, each is kept as a KeptImage
//    (MainComponent::keepCoveringAsImages in App/MainLayout.cpp): drawn into its image only where
//    it asked to be repainted, on the window's own pixels, and laid over the window with its
//    opaque squares copied and its transparent ones skipped.
// 5. A component marked with markDrawnLive (the Visualizer's displays and statistics) is left out
//    of its kept image and draws straight into the window over it at every paint of it. It must
//    promise that what it covers fully opaque does not depend on what it shows (that is found
//    from one drawing per size, scale and style), and that nothing drawn after it in its page
//    overlaps it: it is drawn over the whole kept image, so over its later siblings too.
// 6. The overlay and what is in front of it (the Modder View, toasts, tooltips) draw straight.

#include <JuceHeader.h>

#include "UI/Compositor/DirectPixels.h"

#include <cstdint>
#include <vector>

namespace tezmo::ui
{

// An animated picture behind the window repaints everything in front of it at every frame. The
// components in front are then kept as images, drawn again only where they (or something in
// them) asked to be repainted, and the parts of them that are fully opaque are not repainted for
// a frame at all.

/** A component's image of itself, kept as the framework's buffered-to-image keeps it (drawn again
    where the component or a child of it asks to be repainted), that also knows which squares of
    it are fully opaque and which fully transparent. It is laid over the window skipping the
    transparent squares and copying the opaque ones, where the framework blends every pixel: the
    same pixels for a fraction of the work (see DirectPixels.h). Message thread only. */
class KeptImage : public juce::CachedComponentImage
{
public:
    // The image is sorted in tiles this wide and tall: narrow ones in height, so that what a
    // component covers fully opaque is known to the row.
    static constexpr int tileWidth = 8, tileHeight = 2;

    explicit KeptImage (juce::Component& owner);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** Draws what was asked to be repainted ahead of the paint, for the grid the component's
        origin will be painted on (see PixelGrid). */
    void update (const PixelGrid& grid);

    /** The squares of the component that its image, as last drawn, covers fully opaque: in the
        component's units (every pixel of such a unit is covered), and in the image's own pixels
        (from the grid's corner). */
    const juce::RectangleList<int>& getOpaqueArea() const noexcept { return opaqueArea; }
    const juce::RectangleList<int>& getOpaquePixels() const noexcept { return opaquePixels; }

    /** The grid the image was last drawn for. */
    const PixelGrid& getGrid() const noexcept { return grid; }

private:
    enum class Tile : std::uint8_t { transparent, opaque, mixed };

    // The components in it drawn live (see markDrawnLive), over the image.
    void paintLive (juce::Graphics&);
    void sizeImage (const PixelGrid&);
    void render();
    // Sorts the squares that meet the area (in the image's pixels); true when any changed kind.
    bool classify (const juce::Rectangle<int>& area);
    void rebuildAreas();

    juce::Component& owner;
    juce::Image image;
    PixelGrid grid;   // the scale and the phase matter: the image is the same wherever the corner
    juce::RectangleList<int> validArea, opaqueArea, opaquePixels, mixedPixels;
    std::vector<Tile> tiles;
    std::vector<juce::uint32> tileAll, tileAny;   // classify's scratch
    int tileColumns = 0, tileRows = 0;
    bool tilesKnown = false;
};

/** Marks a component that draws itself anew many times a second (a meter, a scope). While a
    component around it is kept as an image, it is left out of that image and draws straight into
    the window over it: its own repaints then cost what they cost without kept images, where
    drawing it into the image would add clearing, sorting and copying all of its pixels. What it
    covers fully opaque is found by drawing it once into an image of its own, again when its size
    changes or at repaintIncludingImages: those parts must not depend on what it shows. */
void markDrawnLive (juce::Component& component);

/** Keeps each component as a KeptImage, or lets it draw straight into the window again. */
void keepAsImages (const std::vector<juce::Component*>& components, bool keep);

/** Brings the images of the parent's visible kept children up to date for the grid the parent is
    painted on (see KeptImage::update) and returns the pixels of that picture they cover fully
    opaque, counted from the grid's corner. What they cover they will draw in full wherever the
    window repaints, so what lies under them need not be drawn there. */
juce::RectangleList<int> updateKeptChildren (juce::Component& parent, const PixelGrid& grid);

/** The parts of the parent that its visible kept children covered fully opaque when last drawn. */
juce::RectangleList<int> opaqueAreaOfKeptChildren (const juce::Component& parent);

/** The area minus what the covering rectangles hide, in few rectangles (a window's repaint costs
    by the rectangle): what is left uncovered in each band of rows is widened to whole steps of
    `snap` units (counted from 0), so bands that differ by a little give one rectangle. */
juce::RectangleList<int> uncoveredArea (const juce::Rectangle<int>& area, const juce::RectangleList<int>& covering, int snap = 1);

/** Fewer, larger rectangles over the area, for a repaint: two are joined into the rectangle around
    both wherever that adds at most `waste` units of area. Putting a rectangle of a repaint on the
    screen costs about as much as thousands of its pixels. */
juce::RectangleList<int> joinedForRepaint (const juce::RectangleList<int>& area, int waste);

/** Repaints the root and every component under it that is kept as an image, all over: for changes
    that no component hears of itself (the palette, the UI style). A plain repaint of the root
    would only lay the images over it again. */
void repaintIncludingImages (juce::Component& root);

} // namespace tezmo::ui
