// A colour-cycling frame repaints only what is drawn in the accent colours: what the window shows
// after the frame's repaint must be exactly what a repaint of everything would show.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "MainInRecordingWindow.h"
#include "UI/ThemePalette.h"

namespace
{
    class ColourCyclingRepaintTest : public tezmo::test::MainInRecordingWindowFixture
    {
    protected:
        juce::Image render (const juce::Image* over = nullptr, const juce::RectangleList<int>* clip = nullptr)
        {
            auto image = over != nullptr ? over->createCopy()
                                         : juce::Image (juce::Image::ARGB, main->getWidth(), main->getHeight(), true);
            juce::Graphics g (image);
            if (clip != nullptr)
                g.reduceClipRegion (*clip);
            main->paintEntireComponent (g, false);
            return image;
        }
    };

    // A stale accent is off by the colour steps of the frames in between; the renderer may
    // round an edge pixel of a partly repainted shape a level apart, which nobody can see.
    bool differs (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) > 2 || std::abs (a.getGreen() - b.getGreen()) > 2
            || std::abs (a.getBlue() - b.getBlue()) > 2;
    }
}

TEST_F (ColourCyclingRepaintTest, EveryFrameRepaintsAllThatItsColoursChangeOnEveryPage)
{
    main->setAdvancedMode (true);

    // A board with sounds: named cards, one of its own colour, one playing, one with a hotkey.
    auto& slots = access->soundboard().liveSlots;
    for (int i = 0; i < 12; ++i)
    {
        auto sound = std::make_shared<juce::AudioBuffer<float>> (1, 441);
        sound->clear();
        access->soundboard().putSound (i, "clip " + juce::String (i) + ".wav", sound, false);
    }
    slots[2].hasColour = true;
    slots[2].colour = 0xff3366ffu;
    slots[3].hotkey = "f4";
    access->boardPage().refreshAllCards();
    slots[4].progress.store (40.0f);
    access->boardPage().tickCards();

    auto& rgb = access->rgbEngine();
    double now = 0.0;
    rgb.clock = [&now] { return now; };
    tezmo::RgbSettings settings;
    settings.mode = 1;
    rgb.applySettings (settings);
    rgb.setFrameRate (0);

    static const char* const pageNames[] = { "Board", "FX Rack", "Settings", "Visualizer", "Mods", "Synth", "Themes", "TTS" };
    for (int page = 0; page < 8; ++page)
    {
        main->selectTab (page);
        // A key held down on the Synth page is drawn in the accent too.
        if (page == 5)
            access->synthPage().pianoKeys[4]->setState (juce::Button::buttonDown);

        now += 1000.0;
        rgb.tick();
        window.takeDirtyArea();
        const auto before = render();

        // The next frames move the accent by a visible step.
        for (int frame = 0; frame < 3; ++frame)
        {
            now += 1000.0 / 20.0;
            rgb.tick();
            ASSERT_TRUE (rgb.onlyAccentMoved()) << pageNames[page];
        }
        const auto dirty = window.takeDirtyArea();
        const auto repainted = render (&before, &dirty);
        const auto whole = render();

        juce::Rectangle<int> wrong;
        int count = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                if (differs (repainted.getPixelAt (x, y), whole.getPixelAt (x, y)))
                {
                    wrong = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : wrong.getUnion ({ x, y, 1, 1 });
                }
        EXPECT_EQ (count, 0) << pageNames[page] << ": " << count << " pixels left in old colours, within "
                             << wrong.toString();
        // And the frames did not simply repaint everything.
        double area = 0.0;
        for (const auto& r : dirty)
            area += (double) r.getWidth() * r.getHeight();
        EXPECT_LT (area, 0.9 * whole.getWidth() * whole.getHeight()) << pageNames[page];

        if (page == 5)
            access->synthPage().pianoKeys[4]->setState (juce::Button::buttonNormal);
    }
}
