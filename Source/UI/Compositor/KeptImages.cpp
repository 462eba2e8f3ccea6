/*
 * Keeps components as images drawn ahead, sorts each image into 8 by 2 pixel tiles that are fully
 * transparent, fully opaque or mixed, and turns those tiles into rectangle lists for copying,
 * blending or skipping pixels and for telling a parent what it need not draw. KeptImage::paint
 * calls update, which calls sizeImage (a new image only when the pixel size, scale or phase
 * changes) and then render, which redraws the invalid pixels through a DirectPixelsContext,
 * classifies the tiles it touched and rebuilds the lists with rectanglesOfCells and
 * RunsToRectangles. Components marked live are skipped while keptDrawing is raised and drawn over
 * the image by paintLive; a probe KeptImage of their own finds what they cover. updateKeptChildren
 * brings the lists up to date before a parent uses them, and uncoveredArea and joinedForRepaint
 * cut what is left into few repaint rectangles.
 */
#include "UI/Compositor/KeptImages.h"

#include "UI/Compositor/DirectPixels.h"

#include <algorithm>

namespace tezmo::ui
{

namespace
{
    /** Rectangles built from runs, one band of rows after another: a run that the band above had
        too (the same start and length) grows down, any other starts a rectangle. */
    class RunsToRectangles
    {
    public:
        /** The runs of the band [y, y + height), as (start, length), in increasing order. */
        void addBand (int y, int height, const std::vector<juce::Range<int>>& runs)
        {
            // A run continues an open rectangle only when the start, the width and the edge all
            // match: a rectangle ending at 2 with x 8 and width 16, met by the run [8, 24) in the
            // band [2, 4), grows to a bottom of 4. A gap between bands continues nothing.
            next.clear();
            for (const auto& run : runs)
            {
                auto continued = std::find_if (open.begin(), open.end(), [&run, y] (const auto& r)
                                               { return r.getX() == run.getStart() && r.getWidth() == run.getLength() && r.getBottom() == y; });
                next.push_back (continued != open.end() ? continued->withBottom (y + height)
                                                        : juce::Rectangle<int> (run.getStart(), y, run.getLength(), height));
                // A taken rectangle's width is zeroed so that a second equal run cannot continue
                // it too and so that it is not also emitted below as finished.
                if (continued != open.end())
                    continued->setWidth (0);   // taken
            }
            // Open rectangles that no run of this band continued are finished.
            for (const auto& r : open)
                if (r.getWidth() > 0)
                    result.addWithoutMerging (r);
            // The continued and new rectangles become the open ones; the old vector's storage is
            // reused as the next scratch.
            std::swap (open, next);
        }

        juce::RectangleList<int> finish()
        {
            // A band without runs continues nothing, so every rectangle still open is flushed into
            // the result; the result is moved out, so this ends the object's use.
            addBand (0, 0, {});
            return std::move (result);
        }

    private:
        std::vector<juce::Rectangle<int>> open, next;
        juce::RectangleList<int> result;
    };

    /** The marked cells of a grid (cellWidth by cellHeight units from the bounds' corner) as
        rectangles clipped to the bounds. */
    juce::RectangleList<int> rectanglesOfCells (const std::vector<bool>& marked, int columns, int rows, int cellWidth,
                                                int cellHeight, const juce::Rectangle<int>& bounds)
    {
        // Cells are marked row by row (index y * columns + x); each row's runs of marked cells
        // become one band of height cellHeight.
        RunsToRectangles rectangles;
        std::vector<juce::Range<int>> runs;
        for (int y = 0; y < rows; ++y)
        {
            runs.clear();
            for (int x = 0; x < columns;)
            {
                if (! marked[(size_t) (y * columns + x)])
                {
                    ++x;
                    continue;
                }
                int end = x + 1;
                while (end < columns && marked[(size_t) (y * columns + end)])
                    ++end;
                // The run holds cell indices [x, end); with columns 4 and a row marked 0110 it is
                // [1, 3).
                runs.push_back ({ x, end });
                x = end;
            }
            // To units: with cellWidth 8 the run [1, 3) becomes [8, 24).
            for (auto& run : runs)
                run = { run.getStart() * cellWidth, run.getEnd() * cellWidth };
            rectangles.addBand (y * cellHeight, cellHeight, runs);
        }
        juce::RectangleList<int> result;
        // The last column and row of cells can pass the bounds (an image 20 wide has 3 columns of
        // 8, reaching 24), so each rectangle is moved to the bounds' corner and clipped.
        for (const auto& r : rectangles.finish())
            result.addWithoutMerging ((r + bounds.getPosition()).getIntersection (bounds));
        return result;
    }
}

//==============================================================================
namespace
{
    // Above zero while a kept image draws its component into itself.
    int keptDrawing = 0;

    // Starts from the parent: the nearest ancestor whose cached image is a KeptImage, or null when
    // there is none.
    juce::Component* keptAncestorOf (const juce::Component& c)
    {
        for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (dynamic_cast<KeptImage*> (p->getCachedComponentImage()) != nullptr)
                return p;
        return nullptr;
    }

    /** The part of the area of c that shows within the ancestor, in the ancestor's coordinates:
        empty where a component between them is hidden or transformed. */
    juce::Rectangle<int> shownWithin (const juce::Component& c, juce::Rectangle<int> area, const juce::Component& ancestor)
    {
        // Walks up one parent at a time, moving the area into the parent's coordinates and
        // clipping it to the parent's bounds: an area (0, 0, 50, 10) in a child at (30, 5) of a
        // parent 60 wide becomes (30, 5, 30, 10). Reaching the top without meeting the ancestor
        // gives empty.
        area = area.getIntersection (c.getLocalBounds());
        for (auto* p = &c; p != &ancestor; p = p->getParentComponent())
        {
            auto* parent = p->getParentComponent();
            if (parent == nullptr || ! p->isVisible() || p->isTransformed())
                return {};
            area = (area + p->getPosition()).getIntersection (parent->getLocalBounds());
        }
        return area;
    }

    /** A component marked as drawn live (see markDrawnLive). Left out while a kept image around
        it draws itself; its repaints go past that image to the window. */
    class LiveImage : public juce::CachedComponentImage
    {
    public:
        // Each live image registers in one list for the whole process and removes itself when
        // destroyed; forEachLiveIn searches that list.
        explicit LiveImage (juce::Component& c) : owner (c), probe (c) { all().push_back (this); }
        ~LiveImage() override { all().erase (std::find (all().begin(), all().end(), this)); }

        static std::vector<LiveImage*>& all()
        {
            static std::vector<LiveImage*> images;
            return images;
        }

        juce::Component& getOwner() const noexcept { return owner; }

        // keptDrawing is raised only by KeptImage::render, so inside a kept image's drawing the
        // component leaves its place untouched and paintLive draws it afterwards.
        void paint (juce::Graphics& g) override
        {
            // A kept image around it draws it over itself, straight into the window.
            if (keptDrawing == 0)
                owner.paintEntireComponent (g, false);
        }

        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }

        // Without a kept ancestor the repaint goes on as usual. With one, it is sent to the kept
        // ancestor's parent for the part that shows, and false stops it from passing up through
        // the ancestor, whose image then stays valid.
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            auto* kept = keptAncestorOf (owner);
            if (kept == nullptr)
                return true;
            if (auto* parent = kept->getParentComponent())
                if (const auto shown = shownWithin (owner, area, *kept); ! shown.isEmpty())
                    parent->repaint (shown + kept->getPosition());
            return false;
        }

        // The probe holds the only image a live component keeps, so releasing goes to it.
        void releaseResources() override { probe.releaseResources(); }

        /** Its drawing is found again at the next update (the palette or the style changed). */
        void forgetOpaqueArea() { probe.invalidateAll(); }

        // The probe redraws only when its image was invalidated or its size, scale or phase
        // changed, since no repaint of the component reaches it.
        void updateOpaqueArea (const PixelGrid& grid) { probe.update (grid); }

        const juce::RectangleList<int>& getOpaqueArea() const noexcept { return probe.getOpaqueArea(); }
        const juce::RectangleList<int>& getOpaquePixels() const noexcept { return probe.getOpaquePixels(); }
        const PixelGrid& getGrid() const noexcept { return probe.getGrid(); }

    private:
        juce::Component& owner;
        KeptImage probe;   // only ever invalidated by forgetOpaqueArea or a new size
    };

    // Scans every live image in the process; isParentOf matches the kept component's descendants
    // at any depth.
    template <typename Fn>
    void forEachLiveIn (const juce::Component& kept, Fn&& fn)
    {
        for (auto* live : LiveImage::all())
            if (kept.isParentOf (&live->getOwner()))
                fn (*live);
    }
}

void markDrawnLive (juce::Component& component)
{
    // The component takes ownership of the new cached image, replacing any it had, a KeptImage
    // too.
    component.setCachedComponentImage (new LiveImage (component));
}

//==============================================================================
KeptImage::KeptImage (juce::Component& c) : owner (c)
{
}

// Returning true lets the repaint go on to the window; the image is redrawn at the next update.
bool KeptImage::invalidateAll()
{
    validArea.clear();
    return true;
}

// Only the asked area loses its validity; render redraws just what is missing from validArea.
bool KeptImage::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

// tilesKnown is cleared with the tiles so that the next render classifies the whole new image.
void KeptImage::releaseResources()
{
    image = {};
    validArea.clear();
    opaqueArea.clear();
    opaquePixels.clear();
    mixedPixels.clear();
    tiles.clear();
    tilesKnown = false;
}

void KeptImage::sizeImage (const PixelGrid& newGrid)
{
    // The image starts at the grid's corner and reaches the right and bottom of the component's
    // pixels, at least 1 by 1: at scale 1.5 with origin (10.4, 3), 100 by 20 units span x 0.4 to
    // 150.4 and y 0 to 30, an image 151 by 30.
    const auto pixels = newGrid.pixelsOf (owner.getLocalBounds());
    const juce::Rectangle<int> imageBounds (juce::jmax (1, pixels.getRight()), juce::jmax (1, pixels.getBottom()));
    // Only the scale and the phase decide the image's pixels; a move by whole pixels changes the
    // corner alone and keeps the image.
    const bool sameDrawing = newGrid.scale == grid.scale && newGrid.phase() == grid.phase();
    grid = newGrid;
    if (image.isValid() && image.getBounds() == imageBounds && sameDrawing)
        return;

    // An opaque component gets an image without alpha, and render then skips clearing it; any
    // other gets a cleared ARGB image.
    image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, imageBounds.getWidth(),
                         imageBounds.getHeight(), ! owner.isOpaque());
    validArea.clear();
    tiles.clear();
    tilesKnown = false;
    opaqueArea.clear();
    opaquePixels.clear();
    mixedPixels.clear();
}

// Drawing happens only when some part of the component's bounds is invalid.
void KeptImage::update (const PixelGrid& newGrid)
{
    sizeImage (newGrid);
    if (! validArea.containsRectangle (owner.getLocalBounds()))
        render();
}

void KeptImage::paint (juce::Graphics& g)
{
    // The image is drawn on the pixels the window paints the component on, so that laying it
    // over them is a copy; a context that cannot say where they are gets it resampled.
    auto* direct = dynamic_cast<DirectPixelsContext*> (&g.getInternalContext());
    // A context that is not a DirectPixelsContext, or one under a rotation or shear, gets a grid
    // at its physical scale with the origin at zero, and the image is resampled below.
    const auto onGrid = direct != nullptr ? direct->getPixelGrid() : std::nullopt;
    update (onGrid ? *onGrid : PixelGrid { g.getInternalContext().getPhysicalPixelScaleFactor(), {} });

    // As the framework draws its own kept image: at the component's opacity.
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    // Straight pixels need a grid, sorted tiles and full opacity; transparent tiles are in neither
    // list, so they are skipped.
    if (onGrid && tilesKnown && owner.getAlpha() >= 1.0f)
    {
        // An opaque pixel laid over anything is itself, and a transparent one changes nothing.
        putPixelsOnGrid (g, image, grid, opaquePixels, PixelKind::opaque);
        putPixelsOnGrid (g, image, grid, mixedPixels, PixelKind::premultiplied);
    }
    else
    {
        // The inverse transform maps the image's pixels back to units; the colour set above gives
        // the drawing the component's alpha.
        g.drawImageTransformed (image, grid.unitsToPixels().inverted());
    }
    // Live components are drawn last, so they lie over the image.
    paintLive (g);
}

void KeptImage::paintLive (juce::Graphics& g)
{
    // Each live component is clipped to the part of it that shows within the owner and faded by
    // the owner's alpha in a layer, as it would have been inside the image.
    forEachLiveIn (owner, [this, &g] (LiveImage& live)
    {
        auto& c = live.getOwner();
        const auto shown = shownWithin (c, c.getLocalBounds(), owner);
        if (shown.isEmpty())
            return;
        juce::Graphics::ScopedSaveState save (g);
        if (! g.reduceClipRegion (shown))
            return;
        const bool faded = owner.getAlpha() < 1.0f;
        if (faded)
            g.beginTransparencyLayer (owner.getAlpha());
        // The origin is set inside the layer, after the clip, to the live component's position in
        // the owner.
        g.setOrigin (owner.getLocalPoint (&c, juce::Point<int>()));
        c.paintEntireComponent (g, false);
        if (faded)
            g.endTransparencyLayer();
    });
}

void KeptImage::render()
{
    // Every invalid rectangle is widened to whole pixels and clipped to the image, so the
    // context's clip becomes exactly the pixels redrawn.
    const auto bounds = owner.getLocalBounds();
    juce::RectangleList<int> invalid (bounds);
    invalid.subtract (validArea);
    // Whole pixels: at a scale other than 1 a pixel on the edge of what was asked is drawn
    // anew with all that shows in it, as the window's own repaint draws it.
    juce::RectangleList<int> redrawn;
    for (const auto& r : invalid)
        redrawn.add (grid.pixelsOf (r).getIntersection (image.getBounds()));
    // validArea takes the whole bounds before drawing; any repaint asked during the drawing is not
    // recorded in it.
    validArea = bounds;
    if (redrawn.isEmpty())
        return;
    {
        // A context that can put pixels straight, for what the component draws as kept pictures.
        DirectPixelsContext context (image, {}, redrawn);
        juce::Graphics imageGraphics (context);
        // The clear runs before the transform is added, so its area is in pixels, and the clip
        // limits it to the redrawn pixels.
        if (! owner.isOpaque())
            context.clearPixels (image.getBounds());
        context.addTransform (grid.unitsToPixels());
        // Raised around the drawing so that live components inside leave their place to paintLive.
        ++keptDrawing;
        owner.paintEntireComponent (imageGraphics, true);
        --keptDrawing;
    }

    // An opaque component covers all of its pixels; its image has no alpha to sort by.
    if (owner.isOpaque())
    {
        // An opaque component uses no tiles: its whole image is opaque pixels, and tilesKnown lets
        // paint take the copying path.
        opaquePixels = image.getBounds();
        opaqueArea = grid.unitsWithin (image.getBounds());
        mixedPixels.clear();
        tilesKnown = true;
        return;
    }

    if (! tilesKnown)
    {
        // Ceiling division: an image 151 by 30 gives 19 columns and 15 rows of 8 by 2 tiles.
        tileColumns = (image.getWidth() + tileWidth - 1) / tileWidth;
        tileRows = (image.getHeight() + tileHeight - 1) / tileHeight;
        tiles.assign ((size_t) (tileColumns * tileRows), Tile::mixed);
        tilesKnown = true;
        classify (image.getBounds());
        rebuildAreas();
        return;
    }
    // Later renders classify only the redrawn rectangles and rebuild the lists only when some tile
    // changed kind.
    bool changed = false;
    for (const auto& r : redrawn)
        changed |= classify (r);
    if (changed)
        rebuildAreas();
}

bool KeptImage::classify (const juce::Rectangle<int>& area)
{
    static_assert (tileWidth == 8, "a tile's row is read as eight pixels below");
    // alphaBits holds only the alpha byte in the native pixel order, as a mask.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto alphaBits = juce::PixelARGB (255, 0, 0, 0).getNativeARGB();
    bool changed = false;

    // Every tile the area meets is read in full, since its kind depends on all of its pixels.
    const int firstColumn = area.getX() / tileWidth, lastColumn = (area.getRight() - 1) / tileWidth;
    const int firstRow = area.getY() / tileHeight, lastRow = (area.getBottom() - 1) / tileHeight;
    // The last column may be cut short by the image's edge.
    const int wholeColumns = juce::jmin (lastColumn + 1, pixels.width / tileWidth) - firstColumn;
    const auto columns = (size_t) (lastColumn - firstColumn + 1);
    tileAll.resize (columns);
    tileAny.resize (columns);
    for (int row = firstRow; row <= lastRow; ++row)
    {
        // Every alpha of a tile is 255 when the AND of its pixels has it, and every one is 0 when
        // their OR has none.
        std::fill (tileAll.begin(), tileAll.end(), 0xffffffffu);
        std::fill (tileAny.begin(), tileAny.end(), 0u);
        // The image's last row of tiles may hold one row of pixels; the loop stops at the image's
        // height.
        for (int y = row * tileHeight; y < juce::jmin (pixels.height, (row + 1) * tileHeight); ++y)
        {
            // The line starts at the first tile's first pixel, so a pixel at x is at x -
            // firstColumn * tileWidth.
            const auto* line = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y)) + firstColumn * tileWidth;
            for (int c = 0; c < wholeColumns; ++c)
            {
                const auto* p = line + c * tileWidth;
                tileAll[(size_t) c] &= p[0] & p[1] & p[2] & p[3] & p[4] & p[5] & p[6] & p[7];
                tileAny[(size_t) c] |= p[0] | p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7];
            }
            for (int x = (firstColumn + wholeColumns) * tileWidth; x < juce::jmin (pixels.width, (lastColumn + 1) * tileWidth); ++x)
            {
                const auto c = (size_t) (x / tileWidth - firstColumn);
                tileAll[c] &= line[x - firstColumn * tileWidth];
                tileAny[c] |= line[x - firstColumn * tileWidth];
            }
        }
        for (size_t c = 0; c < columns; ++c)
        {
            // No alpha bit in the OR means transparent; the alpha byte all set in the AND means
            // opaque; anything else is mixed.
            const auto kind = (tileAny[c] & alphaBits) == 0 ? Tile::transparent
                                                            : ((tileAll[c] & alphaBits) == alphaBits ? Tile::opaque : Tile::mixed);
            // The stored kind is compared first so that the caller knows whether the lists need
            // rebuilding.
            auto& known = tiles[(size_t) (row * tileColumns + firstColumn) + c];
            changed |= known != kind;
            known = kind;
        }
    }
    return changed;
}

void KeptImage::rebuildAreas()
{
    // Transparent tiles are marked in neither mask, so they end up in no list.
    std::vector<bool> opaque (tiles.size()), mixed (tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        opaque[i] = tiles[i] == Tile::opaque;
        mixed[i] = tiles[i] == Tile::mixed;
    }
    // Both lists are clipped to the image, so the short last tiles give rectangles no larger than
    // the image.
    opaquePixels = rectanglesOfCells (opaque, tileColumns, tileRows, tileWidth, tileHeight, image.getBounds());
    mixedPixels = rectanglesOfCells (mixed, tileColumns, tileRows, tileWidth, tileHeight, image.getBounds());
    opaqueArea.clear();
    // Only units whose every pixel lies in an opaque rectangle count; at scale 1.5 a rectangle's
    // edge pixels may hold no whole unit.
    for (const auto& r : opaquePixels)
        if (const auto units = grid.unitsWithin (r); ! units.isEmpty())
            opaqueArea.addWithoutMerging (units);
}

//==============================================================================
void keepAsImages (const std::vector<juce::Component*>& components, bool keep)
{
    for (auto* c : components)
    {
        // A component with another cached image, a LiveImage too, gets it replaced when kept and
        // keeps it when not.
        if (c == nullptr)
            continue;
        const bool kept = dynamic_cast<KeptImage*> (c->getCachedComponentImage()) != nullptr;
        if (keep && ! kept)
            c->setCachedComponentImage (new KeptImage (*c));
        else if (! keep && kept)
            c->setCachedComponentImage (nullptr);
    }
}

namespace
{
    template <typename Parent, typename Fn>
    void forEachShownKeptChild (Parent& parent, Fn&& fn)
    {
        // Only direct children, visible, untransformed, fully opaque in alpha and not empty:
        // others would not lay their opaque pixels over the parent unchanged.
        for (auto* child : parent.getChildren())
            if (child->isVisible() && ! child->isTransformed() && child->getAlpha() >= 1.0f && ! child->getBounds().isEmpty())
                if (auto* kept = dynamic_cast<KeptImage*> (child->getCachedComponentImage()))
                    fn (*child, *kept);
    }
}

namespace
{
    /** The grid of a component inside the ancestor, moved one parent at a time as the
        framework's painting moves it. */
    PixelGrid gridWithin (const juce::Component& c, const juce::Component& ancestor, PixelGrid grid)
    {
        std::vector<const juce::Component*> chain;
        // The chain runs from the component up to, not including, the ancestor, and is applied
        // from the outermost inward, each move scaled and added in floats one parent at a time.
        for (auto* p = &c; p != nullptr && p != &ancestor; p = p->getParentComponent())
            chain.push_back (p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            grid = grid.movedBy ((*it)->getPosition());
        return grid;
    }
}

juce::RectangleList<int> updateKeptChildren (juce::Component& parent, const PixelGrid& grid)
{
    juce::RectangleList<int> covered;
    forEachShownKeptChild (parent, [&covered, &grid] (juce::Component& child, KeptImage& kept)
    {
        // The offset between corners moves the child's image pixels into the parent's picture:
        // with scale 1.5, origin (0.5, 0) and a child at (10, 0), the child's corner is (15, 0),
        // so the offset is (15, 0).
        const auto childGrid = grid.movedBy (child.getPosition());
        kept.update (childGrid);
        const auto offset = childGrid.corner() - grid.corner();
        for (const auto& r : kept.getOpaquePixels())
            covered.addWithoutMerging (r + offset);

        forEachLiveIn (child, [&] (LiveImage& live)
        {
            const auto& c = live.getOwner();
            // Each live component's probe is brought up to date first, so its grid and opaque
            // pixels below are those of this painting.
            live.updateOpaqueArea (gridWithin (c, child, childGrid));
            const auto shown = shownWithin (c, c.getLocalBounds(), child);
            if (shown.isEmpty())
                return;
            // A live component's opaque pixels count only where it shows within the child, in the
            // parent's pixels.
            const auto shownPixels = childGrid.pixelsOf (shown) + offset;
            const auto liveOffset = live.getGrid().corner() - grid.corner();
            for (const auto& r : live.getOpaquePixels())
                if (const auto s = (r + liveOffset).getIntersection (shownPixels); ! s.isEmpty())
                    covered.addWithoutMerging (s);
        });
    });
    return covered;
}

juce::RectangleList<int> opaqueAreaOfKeptChildren (const juce::Component& parent)
{
    juce::RectangleList<int> area;
    forEachShownKeptChild (parent, [&area] (juce::Component& child, KeptImage& kept)
    {
        // These are the lists as last drawn; nothing is redrawn here.
        for (auto r : kept.getOpaqueArea())
            area.addWithoutMerging (r + child.getPosition());
        forEachLiveIn (child, [&area, &child] (LiveImage& live)
        {
            for (const auto& r : live.getOpaqueArea())
                if (const auto shown = shownWithin (live.getOwner(), r, child); ! shown.isEmpty())
                    area.addWithoutMerging (shown + child.getPosition());
        });
    });
    return area;
}

juce::RectangleList<int> uncoveredArea (const juce::Rectangle<int>& area, const juce::RectangleList<int>& covering, int snap)
{
    std::vector<juce::Rectangle<int>> cover;
    for (const auto& r : covering)
        if (const auto c = r.getIntersection (area); ! c.isEmpty())
            cover.push_back (c);
    // Without anything covering it, the whole area is left.
    if (cover.empty())
        return area;

    // Bands of rows between the covering's top and bottom edges: within each, the same
    // rectangles cover the same columns.
    std::vector<int> edges { area.getY(), area.getBottom() };
    for (const auto& c : cover)
    {
        edges.push_back (c.getY());
        edges.push_back (c.getBottom());
    }
    std::sort (edges.begin(), edges.end());
    edges.erase (std::unique (edges.begin(), edges.end()), edges.end());
    std::sort (cover.begin(), cover.end(), [] (const auto& a, const auto& b) { return a.getY() < b.getY(); });

    // Floors toward minus infinity: with snap 8, -3 gives -8 and 13 gives 8.
    const auto floorTo = [snap] (int x) { return (x >= 0 ? x / snap : -((-x + snap - 1) / snap)) * snap; };
    RunsToRectangles rectangles;
    std::vector<juce::Rectangle<int>> active;
    std::vector<juce::Range<int>> covered, uncovered;
    size_t nextCover = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i)
    {
        const int top = edges[i], bottom = edges[i + 1];
        // Since every cover's top and bottom are edges, each cover spans whole bands: it is
        // dropped once its bottom is reached and added when its top is.
        active.erase (std::remove_if (active.begin(), active.end(), [top] (const auto& c) { return c.getBottom() <= top; }),
                      active.end());
        while (nextCover < cover.size() && cover[nextCover].getY() <= top)
            active.push_back (cover[nextCover++]);

        covered.clear();
        for (const auto& c : active)
            covered.push_back ({ c.getX(), c.getRight() });
        std::sort (covered.begin(), covered.end(), [] (const auto& a, const auto& b) { return a.getStart() < b.getStart(); });

        // What no rectangle covers, widened to whole steps of `snap` so that nearby bands agree.
        uncovered.clear();
        int x = area.getX();
        const auto addUncovered = [&] (int from, int to)
        {
            if (from >= to)
                return;
            // Runs are widened outward and clamped to the area, so the result may overlap the
            // covering: with area x 0 to 100, a cover at x 10 to 45 and snap 8, the runs become
            // [0, 16) and [40, 100).
            const juce::Range<int> run (juce::jmax (area.getX(), floorTo (from)), juce::jmin (area.getRight(), floorTo (to + snap - 1)));
            // A run touching or overlapping the last one is merged into it.
            if (! uncovered.empty() && uncovered.back().getEnd() >= run.getStart())
                uncovered.back() = uncovered.back().getUnionWith (run);
            else
                uncovered.push_back (run);
        };
        for (const auto& c : covered)
        {
            addUncovered (x, c.getStart());
            // Taking the largest end handles covers that overlap or nest.
            x = juce::jmax (x, c.getEnd());
        }
        addUncovered (x, area.getRight());
        // Equal runs in adjacent bands join into one rectangle, which is why snapping pays.
        rectangles.addBand (top, bottom - top, uncovered);
    }
    return rectangles.finish();
}

juce::RectangleList<int> joinedForRepaint (const juce::RectangleList<int>& area, int waste)
{
    std::vector<juce::Rectangle<int>> rects (area.begin(), area.end());
    // 64-bit areas, so large rectangles do not overflow the product.
    const auto size = [] (const juce::Rectangle<int>& r) { return (juce::int64) r.getWidth() * r.getHeight(); };
    // Passes repeat until one joins nothing.
    for (bool joined = true; joined;)
    {
        joined = false;
        for (size_t i = 0; i < rects.size(); ++i)
        {
            for (size_t j = i + 1; j < rects.size();)
            {
                const auto around = rects[i].getUnion (rects[j]);
                // The area both cover, counting their overlap once: rectangles (0, 0, 10, 10) and
                // (12, 0, 10, 10) cover 200, their union 220, so they join when waste is at least
                // 20.
                const auto both = size (rects[i]) + size (rects[j]) - size (rects[i].getIntersection (rects[j]));
                if (size (around) - both > waste)
                {
                    ++j;
                    continue;
                }
                rects[i] = around;
                rects.erase (rects.begin() + (std::ptrdiff_t) j);
                j = i + 1;   // the grown rectangle may now take ones passed over
                joined = true;
            }
        }
    }
    juce::RectangleList<int> result;
    // add merges into the list, so rectangles that came to overlap are not drawn twice.
    for (const auto& r : rects)
        result.add (r);
    return result;
}

namespace
{
    void repaintImagesUnder (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            // A live component's opaque area is found again by its probe at the next update.
            if (auto* live = dynamic_cast<LiveImage*> (child->getCachedComponentImage()))
                live->forgetOpaqueArea();
            // repaint invalidates the whole cached image: a kept one redraws all of itself, a live
            // one passes the repaint to its kept ancestor's parent.
            if (child->getCachedComponentImage() != nullptr)
                child->repaint();
            repaintImagesUnder (*child);
        }
    }
}

void repaintIncludingImages (juce::Component& root)
{
    repaintImagesUnder (root);
    // Repaints the root last, after every image under it was invalidated.
    root.repaint();
}

} // namespace tezmo::ui
