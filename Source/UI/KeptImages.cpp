/*
 * Keeps a component's drawing in an image of its own, installed as the component's cached image by
 * keepAsImages, and redraws only the parts marked invalid while painting the rest from that image.
 * After a render at one pixel per unit, the image of a non-opaque component is cut into square
 * tiles. Each tile is classed by alpha as opaque, transparent or mixed, and the tiles are merged
 * into rectangle lists, so paint puts only opaque and mixed pixels and skips transparent tiles. A
 * parent can gather the opaque rectangles of its visible, untransformed, fully opaque children in
 * its own coordinates, and uncoveredArea turns such a cover into the cells of an area it leaves
 * showing. The repaint helpers reach every cached image below a root, because repainting the root
 * by itself does not invalidate its descendants' cached images.
 */
#include "UI/KeptImages.h"

#include "UI/DirectPixels.h"

#include <algorithm>

namespace tezmo::ui
{

namespace
{
    /** The marked cells of a grid as rectangles: runs along each row, a run that the row above had
        too growing down. Cells of `cell` units from `origin`, clipped to `bounds`. */
    juce::RectangleList<int> rectanglesOfCells (const std::vector<bool>& marked, int columns, int rows, int cell,
                                                const juce::Rectangle<int>& bounds)
    {
        juce::RectangleList<int> result;
        std::vector<juce::Rectangle<int>> open, next;
        // Each run in open is a rectangle in cell units that is still growing downward. The extra
        // pass at y == rows finds no runs, so every rectangle still open is emitted then.
        for (int y = 0; y <= rows; ++y)
        {
            next.clear();
            for (int x = 0; y < rows && x < columns;)
            {
                if (! marked[(size_t) (y * columns + x)])
                {
                    ++x;
                    continue;
                }
                int end = x + 1;
                while (end < columns && marked[(size_t) (y * columns + end)])
                    ++end;
                next.push_back ({ x, y, end - x, 1 });
                x = end;
            }
            // An open run carries on only if the new row has a run with exactly the same start and
            // width. That run is then replaced by the open one, grown by a row and keeping its
            // first row, so it is not also started anew. Example: rows [1,1,0] and [1,1,0] give
            // one 2×2-cell rectangle, while rows [1,1,0] and [1,1,1] give a 2×1 rectangle and a
            // 3×1 rectangle below it.
            for (const auto& run : open)
            {
                auto continued = std::find_if (next.begin(), next.end(), [&run] (const auto& n)
                                               { return n.getX() == run.getX() && n.getWidth() == run.getWidth(); });
                // Ended rectangles are scaled by cell, moved to the origin of bounds and clipped
                // to bounds, so a last column or row of cells that reaches past bounds is cut at
                // its edge.
                if (continued != next.end())
                    *continued = run.withHeight (run.getHeight() + 1);
                else
                    result.addWithoutMerging ((run * cell + bounds.getPosition()).getIntersection (bounds));
            }
            std::swap (open, next);
        }
        return result;
    }
}

//==============================================================================
KeptImage::KeptImage (juce::Component& c) : owner (c)
{
}

// Pixels stay as they are; with validArea empty, the next update or paint redraws the whole
// component over them.
bool KeptImage::invalidateAll()
{
    validArea.clear();
    return true;
}

// Only the given area, in component units, leaves validArea, and render then repaints exactly what
// is no longer covered.
bool KeptImage::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

// With the image dropped, the next sizeImage makes a fresh one, so nothing of the old drawing or
// tiles survives.
void KeptImage::releaseResources()
{
    image = {};
    validArea.clear();
    opaqueArea.clear();
    mixedArea.clear();
    tiles.clear();
    tilesKnown = false;
}

// The image covers the local bounds at scale pixels per unit, and is at least 1×1 so that an empty
// component still has one. A new size starts with nothing valid and no tiles. An opaque component
// gets an RGB image without alpha; any other component gets an ARGB image cleared to transparent.
void KeptImage::sizeImage (float scale)
{
    const auto scaled = owner.getLocalBounds() * scale;
    const juce::Rectangle<int> imageBounds (juce::jmax (1, scaled.getWidth()), juce::jmax (1, scaled.getHeight()));
    if (image.isValid() && image.getBounds() == imageBounds)
        return;

    image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, imageBounds.getWidth(),
                         imageBounds.getHeight(), ! owner.isOpaque());
    validArea.clear();
    tiles.clear();
    tilesKnown = false;
    opaqueArea.clear();
    mixedArea.clear();
}

// One pixel per unit is the only scale at which tiles and the opaque area get known, and
// opaqueAreaOfKeptChildren relies on that.
void KeptImage::update()
{
    sizeImage (1.0f);
    if (! validArea.containsRectangle (owner.getLocalBounds()))
        render();
}

void KeptImage::paint (juce::Graphics& g)
{
    // The image follows the context's physical pixel scale; a scale different from the last sizing
    // makes a new image and a full redraw.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    sizeImage (scale);
    if (! validArea.containsRectangle (owner.getLocalBounds()))
        render();

    // As the framework draws its own kept image: at the component's opacity.
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    // No tiles means a scaled image or an opaque component, so the whole image is drawn stretched
    // back to the component: a 200×100 image for a 100×50 component is scaled by 0.5.
    if (! tilesKnown)
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) owner.getWidth() / (float) image.getWidth(),
                                                                     (float) owner.getHeight() / (float) image.getHeight()));
        return;
    }
    // An opaque pixel laid over anything is itself, and a transparent one changes nothing.
    putImagePixels (g, image, opaqueArea, PixelKind::opaque);
    putImagePixels (g, image, mixedArea, PixelKind::premultiplied);
}

void KeptImage::render()
{
    const auto bounds = owner.getLocalBounds();
    // redrawn is what was invalid before this render; classification below looks only at these
    // rectangles.
    juce::RectangleList<int> redrawn (bounds);
    redrawn.subtract (validArea);

    // Pixels per unit, taken from widths: 200 pixels for a 100-unit-wide component gives 2.
    const float scale = (float) image.getWidth() / (float) juce::jmax (1, bounds.getWidth());
    {
        // A context that can put pixels straight, for what the component draws as kept pictures.
        DirectPixelsContext context (image);
        juce::Graphics imageGraphics (context);
        context.addTransform (juce::AffineTransform::scale (scale));
        // Valid parts are cut out of the clip, so the drawing lands only on invalid parts and the
        // kept pixels elsewhere stay.
        for (const auto& valid : validArea)
            context.excludeClipRectangle (valid);
        // A transparent component's drawing blends onto what is already there, so its invalid
        // parts must start transparent. If clearPixels returns false, a replacing fill of
        // transparent black clears them, and the fill colour goes back to black afterwards.
        if (! owner.isOpaque() && ! context.clearPixels (bounds))
        {
            context.setFill (juce::Colours::transparentBlack);
            context.fillRect (bounds, true);
            context.setFill (juce::Colours::black);
        }
        // The context lives only inside this block, so it is gone before classify reads the image.
        owner.paintEntireComponent (imageGraphics, true);
    }
    validArea = bounds;

    // The squares are known at one pixel per unit only; an opaque component's image has no alpha.
    if (image.getWidth() != bounds.getWidth() || image.getHeight() != bounds.getHeight() || owner.isOpaque())
    {
        tilesKnown = false;
        opaqueArea.clear();
        // An opaque component at one pixel per unit counts as wholly opaque. In every other case
        // here its opaque area stays empty, so a parent counts none of it as cover.
        if (owner.isOpaque() && image.getWidth() == bounds.getWidth())
            opaqueArea = bounds;
        return;
    }

    // First classified render: the tile grid is sized by rounding up, every tile starts as mixed,
    // and the whole image is classified.
    if (! tilesKnown)
    {
        tileColumns = (bounds.getWidth() + tileSize - 1) / tileSize;
        tileRows = (bounds.getHeight() + tileSize - 1) / tileSize;
        tiles.assign ((size_t) (tileColumns * tileRows), Tile::mixed);
        redrawn = bounds;
        tilesKnown = true;
        classify (bounds);
        rebuildAreas();
        return;
    }
    // Later renders classify only the tiles touched by the redrawn rectangles, and rebuild the
    // rectangle lists only when some tile changed kind.
    bool changed = false;
    for (const auto& r : redrawn)
        changed |= classify (r);
    if (changed)
        rebuildAreas();
}

bool KeptImage::classify (const juce::Rectangle<int>& area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The bits of the alpha byte within a native pixel word, whatever the byte order. Reading each
    // pixel as one 32-bit word holds because render calls classify only for the ARGB image of a
    // non-opaque component.
    const auto alphaBits = juce::PixelARGB (255, 0, 0, 0).getNativeARGB();
    bool changed = false;

    // Every tile the area touches is reread in full. With tiles of 8 pixels, say, an area from
    // pixel 5 to 14 touches columns 0 and 1, so pixels 0 to 15 are read. The right end is cut at
    // the image's width for a narrower last tile.
    const int firstColumn = area.getX() / tileSize, lastColumn = (area.getRight() - 1) / tileSize;
    const int firstRow = area.getY() / tileSize, lastRow = (area.getBottom() - 1) / tileSize;
    const int left = firstColumn * tileSize, right = juce::jmin (pixels.width, (lastColumn + 1) * tileSize);
    // Column by column, a row at a time (a loop the compiler widens): every alpha of a tile is
    // 255 when the AND of its pixels has it, and every one is 0 when their OR has none.
    columnAll.resize ((size_t) (right - left));
    columnAny.resize ((size_t) (right - left));
    for (int row = firstRow; row <= lastRow; ++row)
    {
        std::fill (columnAll.begin(), columnAll.end(), 0xffffffffu);
        std::fill (columnAny.begin(), columnAny.end(), 0u);
        for (int y = row * tileSize; y < juce::jmin (pixels.height, (row + 1) * tileSize); ++y)
        {
            const auto* line = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y)) + left;
            auto* all = columnAll.data();
            auto* any = columnAny.data();
            for (int x = 0; x < right - left; ++x)
            {
                all[x] &= line[x];
                any[x] |= line[x];
            }
        }
        // The per-column results are folded into each tile's; the last tile of a row may span
        // fewer columns.
        for (int column = firstColumn; column <= lastColumn; ++column)
        {
            juce::uint32 all = 0xffffffffu, any = 0;
            for (int x = column * tileSize - left; x < juce::jmin (right - left, (column + 1) * tileSize - left); ++x)
            {
                all &= columnAll[(size_t) x];
                any |= columnAny[(size_t) x];
            }
            const auto kind = (any & alphaBits) == 0 ? Tile::transparent
                                                     : ((all & alphaBits) == alphaBits ? Tile::opaque : Tile::mixed);
            // changed reports any tile whose kind differs from before, which lets render skip
            // rebuildAreas.
            auto& known = tiles[(size_t) (row * tileColumns + column)];
            changed |= known != kind;
            known = kind;
        }
    }
    return changed;
}

void KeptImage::rebuildAreas()
{
    // Transparent tiles fall in neither list, so paint never draws them. The rectangles are
    // clipped to the component, so edge tiles cover only its real pixels.
    std::vector<bool> opaque (tiles.size()), mixed (tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        opaque[i] = tiles[i] == Tile::opaque;
        mixed[i] = tiles[i] == Tile::mixed;
    }
    opaqueArea = rectanglesOfCells (opaque, tileColumns, tileRows, tileSize, owner.getLocalBounds());
    mixedArea = rectanglesOfCells (mixed, tileColumns, tileRows, tileSize, owner.getLocalBounds());
}

//==============================================================================
void keepAsImages (const std::vector<juce::Component*>& components, bool keep)
{
    // Null entries are skipped. With keep set, any other kind of cached image is replaced by a new
    // KeptImage, which the component then owns. With keep unset, only a KeptImage is removed and
    // other cached images are left alone, so repeating a call changes nothing.
    for (auto* c : components)
    {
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
        // Hidden, transformed, partly transparent or empty children are skipped, because their
        // image's opaque area would not show unchanged in the parent.
        for (auto* child : parent.getChildren())
            if (child->isVisible() && ! child->isTransformed() && child->getAlpha() >= 1.0f && ! child->getBounds().isEmpty())
                if (auto* kept = dynamic_cast<KeptImage*> (child->getCachedComponentImage()))
                    fn (*child, *kept);
    }
}

juce::RectangleList<int> updateKeptChildren (juce::Component& parent)
{
    // Each child's image is rendered first, so the opaque areas returned reflect the drawing just
    // made.
    forEachShownKeptChild (parent, [] (juce::Component&, KeptImage& kept) { kept.update(); });
    return opaqueAreaOfKeptChildren (parent);
}

juce::RectangleList<int> opaqueAreaOfKeptChildren (const juce::Component& parent)
{
    juce::RectangleList<int> area;
    // Rectangles are moved into the parent's coordinates by each child's position and added
    // without merging, so overlapping children give overlapping rectangles.
    forEachShownKeptChild (parent, [&area] (juce::Component& child, KeptImage& kept)
    {
        for (auto r : kept.getOpaqueArea())
            area.addWithoutMerging (r + child.getPosition());
    });
    return area;
}

juce::RectangleList<int> uncoveredArea (const juce::Rectangle<int>& area, const juce::RectangleList<int>& covering, int cell)
{
    // Cells round up: a 35×20 area with cell 10 has 4×2 cells, the last column reaching 5 units
    // past the area. An empty area gives an empty list.
    const int columns = (area.getWidth() + cell - 1) / cell, rows = (area.getHeight() + cell - 1) / cell;
    if (columns <= 0 || rows <= 0)
        return {};

    // The squares not wholly inside a covering rectangle.
    std::vector<bool> uncovered ((size_t) (columns * rows), true);
    for (auto r : covering)
    {
        r -= area.getPosition();
        // A cell is covered only if it lies wholly inside one rectangle, so the start rounds up
        // and the end rounds down. In that area, a cover from x 5 to 25 covers just the cell from
        // 10 to 20. An edge cell counts as covered only when a rectangle reaches its full,
        // unclipped extent.
        const int x0 = juce::jmax (0, (r.getX() + cell - 1) / cell), x1 = juce::jmin (columns, r.getRight() / cell);
        const int y0 = juce::jmax (0, (r.getY() + cell - 1) / cell), y1 = juce::jmin (rows, r.getBottom() / cell);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                uncovered[(size_t) (y * columns + x)] = false;
    }
    // The result is clipped to area and placed in the same coordinates as area.
    return rectanglesOfCells (uncovered, columns, rows, cell, area);
}

namespace
{
    void repaintImagesUnder (juce::Component& c)
    {
        // Depth first over every descendant, not only the direct children.
        for (auto* child : c.getChildren())
        {
            if (child->getCachedComponentImage() != nullptr)
                child->repaint();
            repaintImagesUnder (*child);
        }
    }
}

void repaintIncludingImages (juce::Component& root)
{
    repaintImagesUnder (root);
    root.repaint();
}

} // namespace tezmo::ui
