/*
 * Has the mod paint each frame into the host's shared pixel buffer, then copies those bytes into a
 * cached ARGB image that paint() draws. Mouse, wheel and key input go to the canvas exports as
 * numbered events, each only when its export exists. Resizing drops the cached image, so the
 * placeholder shows until refreshFrame paints at the new size. Host and canvas are held by
 * reference.
 */
#include "Mods/AppModCanvasComponent.h"

#include "Soundboard/HotkeyText.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

AppModCanvasComponent::AppModCanvasComponent (AppModHost& h, AppModCanvas& c)
    : host (h), canvas (c)
{
    // Keyboard focus lets keyPressed receive keys once a click has grabbed it.
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
}

AppModCanvasComponent::~AppModCanvasComponent() = default;

void AppModCanvasComponent::refreshFrame()
{
    const int w = getWidth(), h = getHeight();
    // Nothing happens here while hidden, zero-sized or without a paint export; the old frame, if
    // any, stays.
    if (! isVisible() || w <= 0 || h <= 0 || canvas.paint == nullptr)
        return;

    // A new image is made only when the size changes, and the mod hears of the new size before it
    // paints into it.
    if (! frame.isValid() || frame.getWidth() != w || frame.getHeight() != h)
    {
        frame = juce::Image (juce::Image::ARGB, w, h, true);
        if (canvas.resized != nullptr)
            canvas.resized (canvas.id, w, h);
    }

    const size_t rowBytes = (size_t) w * 4;
    // Rows are packed with no padding, so the stride is w * 4: a 100 by 50 canvas needs 20000
    // bytes, and the host grows its one buffer to fit.
    auto* pixels = host.pixelBufferFor (rowBytes * (size_t) h);
    canvas.paint (canvas.id, reinterpret_cast<uint32_t*> (pixels), w, h, (int32_t) rowBytes);

    {
        // The mod's colour is premultiplied already, so bytes go across as they are: only their
        // order changes to the image's.
        juce::Image::BitmapData data (frame, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
        {
            // Source bytes are red, green, blue, alpha; setARGB takes alpha first, hence index 3
            // first.
            const auto* src = pixels + (size_t) y * rowBytes;
            auto* dst = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
            for (int x = 0; x < w; ++x, src += 4)
                dst[x].setARGB (src[3], src[0], src[1], src[2]);
        }
    }

    repaint();
}

void AppModCanvasComponent::sendMouse (int event, const juce::MouseEvent& e, int x, int y)
{
    if (canvas.mouse == nullptr)
        return;
    const auto& mods = e.mods;
    // A bitmask: left 1, right 2, middle 4, so left plus right gives 3.
    const int buttons = (mods.isLeftButtonDown() ? 1 : 0) | (mods.isRightButtonDown() ? 2 : 0)
                      | (mods.isMiddleButtonDown() ? 4 : 0);
    canvas.mouse (canvas.id, event, x, y, buttons);
}

// Event codes: 0 move, 1 down, 2 up, 3 drag, 4 wheel.
void AppModCanvasComponent::mouseMove (const juce::MouseEvent& e) { sendMouse (0, e, e.x, e.y); }

void AppModCanvasComponent::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    sendMouse (1, e, e.x, e.y);
}

void AppModCanvasComponent::mouseUp (const juce::MouseEvent& e) { sendMouse (2, e, e.x, e.y); }

void AppModCanvasComponent::mouseDrag (const juce::MouseEvent& e) { sendMouse (3, e, e.x, e.y); }

void AppModCanvasComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel sends x as 0 and the scaled delta as y: deltaY 0.125 becomes 12.
    sendMouse (4, e, 0, (int) (wheel.deltaY * 100.0f)); // truncated toward zero
}

bool AppModCanvasComponent::keyPressed (const juce::KeyPress& key)
{
    if (canvas.key != nullptr)
        canvas.key (canvas.id, key.getKeyCode(), 1, hotkeyText (key).toRawUTF8());
    // Every key stays with the canvas: none reaches the hotkeys while it has the focus.
    return true;
}

void AppModCanvasComponent::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    if (frame.isValid())
    {
        // An empty clip skips the image copy.
        if (! g.getClipBounds().isEmpty())
            g.drawImageAt (frame, 0, 0);
    }
    else
    {
        g.fillAll (juce::Colour (palette.panelAlt));
        g.setColour (juce::Colour (palette.textDim));
        g.setFont (juce::Font (12.0f));
        g.drawText ("(" + canvas.title + ", waiting for first frame)", getLocalBounds(), juce::Justification::centred, true);
    }
    g.setColour (juce::Colour (palette.stroke));
    g.drawRect (getLocalBounds(), 1);
}

void AppModCanvasComponent::resized()
{
    // The next paint shows the waiting text until the tick paints a frame of the new size.
    frame = juce::Image();
}

} // namespace tezmo::ui
