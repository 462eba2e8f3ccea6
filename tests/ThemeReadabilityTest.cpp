#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BackgroundLoading.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"
#include "TestImages.h"
#include "App/SaveStore.h"
#include "UI/LookAndFeel.h"
#include "Synth/SynthKeyboard.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

// Every text of the real main window readable in every built-in theme, whether the theme was
// there at start or chosen while the program runs, selected text included, and over any picture
// behind the window; piano keys that show on the page and show when pressed; and tooltips that
// show on hover.
namespace
{
    const char* const builtInThemes[] = { "Default Green", "Ocean Blue", "Amethyst", "Crimson", "Monochrome",
                                          "Sunset Orange", "Cyberpunk Magenta", "Forest", "Gold", "Teal",
                                          "Matrix", "Daylight (Light)", "Bubblegum", "Zavaza'v" };

    double luminance (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    }

    double contrast (juce::Colour a, juce::Colour b)
    {
        auto la = luminance (a), lb = luminance (b);
        if (la < lb)
            std::swap (la, lb);
        return (la + 0.05) / (lb + 0.05);
    }

    // The part of a component that shows inside the root: its bounds cut by every ancestor's.
    juce::Rectangle<int> shownArea (juce::Component& root, juce::Component& c)
    {
        auto area = root.getLocalArea (&c, c.getLocalBounds());
        for (auto* p = c.getParentComponent(); p != nullptr && p != &root; p = p->getParentComponent())
            area = area.getIntersection (root.getLocalArea (p, p->getLocalBounds()));
        return area.getIntersection (root.getLocalBounds());
    }

    struct Reading
    {
        juce::Colour background, text;
    };

    /** Reads an ARGB image's pixels through one look at its data, as Image::getPixelAt gives
        them (not premultiplied): a look per pixel costs far more than the drawing that made them. */
    class Pixels
    {
    public:
        explicit Pixels (const juce::Image& image) : data (image, juce::Image::BitmapData::readOnly)
        {
            jassert (image.getFormat() == juce::Image::ARGB);
        }

        juce::uint32 argb (int x, int y) const
        {
            auto pixel = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            if (pixel.getAlpha() != 0xff)
                pixel.unpremultiply();
            return pixel.getNativeARGB();
        }

    private:
        juce::Image::BitmapData data;
    };

    // Background: the area's most frequent colour. Text: the pixel that stands out most from it
    // (text drawn in the background's own colour leaves none that does). Ties go to the lowest
    // ARGB value.
    Reading read (const juce::Image& image, juce::Rectangle<int> area)
    {
        const Pixels pixels (image);
        std::vector<juce::uint32> argbs;
        argbs.reserve ((size_t) juce::jmax (0, area.getWidth() * area.getHeight()));
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                argbs.push_back (pixels.argb (x, y));
        std::sort (argbs.begin(), argbs.end());

        Reading r;
        int best = -1;
        for (size_t i = 0; i < argbs.size();)
        {
            const auto end = (size_t) (std::upper_bound (argbs.begin() + (std::ptrdiff_t) i, argbs.end(), argbs[i]) - argbs.begin());
            if ((int) (end - i) > best)
            {
                best = (int) (end - i);
                r.background = juce::Colour (argbs[i]);
            }
            i = end;
        }

        double most = 0.0;
        r.text = r.background;
        for (size_t i = 0; i < argbs.size(); ++i)
            if (i == 0 || argbs[i] != argbs[i - 1])
                if (const auto ratio = contrast (juce::Colour (argbs[i]), r.background); ratio > most)
                {
                    most = ratio;
                    r.text = juce::Colour (argbs[i]);
                }
        return r;
    }

    /** A text that shows, and where it is drawn in its component. */
    struct ShownText
    {
        juce::Component* component;
        juce::String text;
        juce::Rectangle<int> area;
    };

    // Labels (combo box and slider value boxes are labels too), text editors (inside their
    // outline) and switches (right of the switch) that show text. Controls drawn dimmed or
    // disabled, on purpose while they do not apply, are left out.
    void collectTexts (juce::Component& c, std::vector<ShownText>& out)
    {
        if (! c.isVisible() || ! c.isEnabled() || c.getAlpha() < 1.0f)
            return;
        if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText().trim().isNotEmpty())
            out.push_back ({ &c, label->getText(), c.getLocalBounds() });
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        {
            const auto shown = editor->isEmpty() ? editor->getTextToShowWhenEmpty() : editor->getText();
            if (shown.trim().isNotEmpty())
                out.push_back ({ &c, shown, c.getLocalBounds().reduced (3) });
        }
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c); toggle != nullptr && toggle->getButtonText().trim().isNotEmpty())
            out.push_back ({ &c, toggle->getButtonText(), c.getLocalBounds().withTrimmedLeft (48) });
        for (auto* child : c.getChildren())
            collectTexts (*child, out);
    }

    // The root painted as the window shows it, over the window's background colour.
    juce::Image render (juce::Component& root)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, root.getWidth()), juce::jmax (1, root.getHeight()), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (tezmo::ThemePalette::getCurrent().bg));
        root.paintEntireComponent (g, true);
        return image;
    }

    /** Paints a window again and again into one image of its size, and only where asked: the
        pixels there are those a whole painting gives, at a fraction of the cost. Pixels outside
        the areas asked for are left from earlier paintings. */
    class Canvas
    {
    public:
        const juce::Image& render (juce::Component& root, const juce::RectangleList<int>& areas)
        {
            const int width = juce::jmax (1, root.getWidth()), height = juce::jmax (1, root.getHeight());
            if (image.getWidth() != width || image.getHeight() != height)
                image = juce::Image (juce::Image::ARGB, width, height, true);
            juce::Graphics g (image);
            g.reduceClipRegion (areas);
            g.fillAll (juce::Colour (tezmo::ThemePalette::getCurrent().bg));
            root.paintEntireComponent (g, true);
            return image;
        }

    private:
        juce::Image image;
    };

    juce::String failureLine (const juce::String& where, const ShownText& text, const Reading& r, double ratio)
    {
        return where + ": \"" + text.text.substring (0, 40) + "\" " + r.text.toDisplayString (false) + " on "
             + r.background.toDisplayString (false) + " (" + juce::String (ratio, 2) + ":1)";
    }

    // Every text under the root with less than 3:1 contrast against what is behind it.
    std::vector<std::string> unreadableTexts (juce::Component& root, const juce::String& where, Canvas& canvas)
    {
        std::vector<ShownText> texts;
        for (auto* child : root.getChildren())
            collectTexts (*child, texts);

        std::vector<std::pair<const ShownText*, juce::Rectangle<int>>> measured;
        juce::RectangleList<int> areas;
        for (const auto& text : texts)
        {
            const auto area = root.getLocalArea (text.component, text.area).getIntersection (shownArea (root, *text.component));
            if (area.getWidth() < 4 || area.getHeight() < 4)
                continue;
            measured.push_back ({ &text, area });
            areas.add (area);
        }
        if (measured.empty())
            return {};

        const auto& image = canvas.render (root, areas);
        std::vector<std::string> failures;
        for (const auto& [text, area] : measured)
        {
            const auto r = read (image, area);
            if (const auto ratio = contrast (r.text, r.background); ratio < 3.0)
                failures.push_back (failureLine (where, *text, r, ratio).toStdString());
        }
        return failures;
    }

    // The bounds of the pixels of the area that differ between the two images.
    juce::Rectangle<int> changedBounds (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        const Pixels first (a), second (b);
        int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (first.argb (x, y) != second.argb (x, y))
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x + 1);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y + 1);
                }
        return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
    }

    juce::String lines (const std::vector<std::string>& failures)
    {
        juce::StringArray all;
        for (const auto& f : failures)
            all.add (f);
        return all.joinIntoString ("\n");
    }

    // The text boxes that show under the root, as collectTexts finds its texts.
    void collectEditors (juce::Component& c, std::vector<juce::TextEditor*>& out)
    {
        if (! c.isVisible() || ! c.isEnabled() || c.getAlpha() < 1.0f)
            return;
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            out.push_back (editor);
        for (auto* child : c.getChildren())
            collectEditors (*child, out);
    }

    /** A built-in theme, and whether it is the one in force at start (else the user switches to
        it while the program runs). */
    using ThemeWindow = std::tuple<const char*, bool>;

    std::string caseName (const ::testing::TestParamInfo<ThemeWindow>& info)
    {
        std::string name;
        for (const char* p = std::get<0> (info.param); *p != 0; ++p)
            if (std::isalnum ((unsigned char) *p))
                name += *p;
        return name + (std::get<1> (info.param) ? "AtStart" : "Live");
    }

    /** One built-in theme, checked on the real main window: built with the theme saved as the
        one in force at start, or built with another theme that the user then switches away from
        while the program runs. The window is built once and every row of checks reads it. */
    class ThemeContrast : public tezmo::test::MainComponentFixture,
                          public ::testing::WithParamInterface<ThemeWindow>
    {
    protected:
        void SetUp() override {}   // each window is built by the test
        void TearDown() override { closeWindow(); }

        /** The main window in a working folder of its own with the theme under test in force,
            Advanced Mode on (every page shown); live, the user switches to it with the Settings
            page open, from a theme as unlike it as the set has. False when the theme is not the
            one in force. */
        bool openWindow (bool atStart)
        {
            const juce::String theme (std::get<0> (GetParam()));
            const auto startTheme = atStart ? theme : juce::String (theme == "Daylight (Light)" ? "Default Green"
                                                                                                 : "Daylight (Light)");
            work.emplace();
            {
                tezmo::SaveStore store;
                auto* selection = new juce::DynamicObject();
                selection->setProperty ("theme", startTheme);
                if (! store.storeKey ("theme", juce::var (selection)))
                {
                    ADD_FAILURE() << "the theme could not be saved";
                    return false;
                }
            }
            MainComponentFixture::SetUp();
            main->setAdvancedMode (true);
            if (! atStart)
            {
                main->selectTab (2);
                access->themes().chooseTheme (theme);
            }
            EXPECT_EQ (access->themeManager().getCurrentName(), theme);
            return access->themeManager().getCurrentName() == theme;
        }

        /** Closes the window and puts back what a fresh process has, for the next one. */
        void closeWindow()
        {
            MainComponentFixture::TearDown();
            work.reset();
            tezmo::ThemePalette::getCurrent() = tezmo::ThemePalette();
            tezmo::UiStyle::current = tezmo::UiStyle();
        }

        // Shows the page and returns what it draws: the Board page itself, else its viewport's content.
        juce::Component& showPage (int page)
        {
            main->selectTab (page);
            if (page == 0)
                return access->boardPage();
            auto* content = access->viewports()[(size_t) page]->getViewedComponent();
            EXPECT_NE (content, nullptr) << pageNames[page];
            return content != nullptr ? *content : *main;
        }

        static inline const char* const pageNames[] = { "Board", "FX Rack", "Settings", "Visualizer", "Mods", "Synth", "Themes", "TTS" };

    public:
        //==============================================================================
        // The rows. Each adds what it finds unreadable to failures; a row that cannot run at all
        // fails on its own and leaves the others to run.

        /** Every text of every page stands out from what is behind it. */
        void everyTextOfEveryPage (std::vector<std::string>& failures)
        {
            // With the texts shown only at times: a failure under the Mods page's buttons.
            access->modsContent().showFolderStatus ("Could not open /home/someone/tezmo/mods: the desktop has no program to open it.");

            for (int page = 0; page < 8; ++page)
                for (auto& f : unreadableTexts (showPage (page), pageNames[page], shownCanvas))
                    failures.push_back (std::move (f));

            // The sidebar and header, over whichever page is shown.
            for (auto& f : unreadableTexts (*main, "Window", shownCanvas))
                failures.push_back (std::move (f));
        }

        /** Every text stands out from a picture behind the window, whatever the picture: one as
            light as can be, one as dark, a saturated yellow and one in the theme's own dim text
            colour, each at opacity 0.8 and 1, on every page. A text is measured where it shows:
            what lies around its letters within the pixels it changes. */
        void everyTextOverAPicture (std::vector<std::string>& failures)
        {
            auto& layer = access->backgroundLayer();
            const std::pair<const char*, juce::Colour> pictures[] = {
                { "white", juce::Colours::white }, { "black", juce::Colours::black }, { "yellow", juce::Colour (0xffffe600) },
                { "dim text", juce::Colour (tezmo::ThemePalette::getCurrent().textDim) },
            };
            for (const auto& [name, colour] : pictures)
            {
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (name) + ".png");
                tezmo::test::writePng (file, 32, 20, colour);
                ASSERT_EQ (tezmo::test::loadBackground (layer, file.getFullPathName()), "") << name;
                for (const float opacity : { 0.8f, 1.0f })
                {
                    layer.setOpacity (opacity);
                    for (int page = 0; page < 8; ++page)
                    {
                        const auto where = juce::String (name) + " picture at " + juce::String (opacity, 1) + ", " + pageNames[page];
                        auto& content = showPage (page);
                        auto& viewport = *access->viewports()[(size_t) page];
                        // Down the page, a view at a time, until every text of it was seen whole.
                        std::set<juce::Component*> measured;
                        for (;;)
                        {
                            for (auto& f : unreadableOverThePicture (where, measured))
                                failures.push_back (std::move (f));

                            // The view moves down to the nearest text below its top not seen yet.
                            std::vector<ShownText> texts;
                            collectTexts (content, texts);
                            const int top = viewport.getViewPositionY();
                            int next = -1;
                            for (const auto& text : texts)
                                if (measured.count (text.component) == 0)
                                    if (const int y = content.getLocalArea (text.component, text.area).getY() - 8; y > top && (next < 0 || y < next))
                                        next = y;
                            if (next >= 0)
                                viewport.setViewPosition (0, next);
                            if (viewport.getViewPositionY() == top)
                                break;
                        }
                        viewport.setViewPosition (0, 0);
                    }
                }
            }
            layer.clear();
        }

        /** A board chip without a picture shows its initial on the thumbnail. */
        void boardInitials (std::vector<std::string>& failures)
        {
            showPage (0);
            for (auto& chip : access->boardPage().boardBar.chips)
            {
                const auto image = render (*chip);
                // The thumbnail: a square as high as the chip less its margins, at its left.
                const int high = chip->getHeight() - 16;
                const juce::Rectangle<int> thumb (8, 8, juce::jmin (chip->getWidth() - 16, high), high);
                if (thumb.getWidth() < 8 || thumb.getHeight() < 8)
                {
                    failures.push_back ("a board chip too small to show its initial");
                    continue;
                }
                const auto r = read (image, thumb.reduced (2));
                if (const auto ratio = contrast (r.text, r.background); ratio < 3.0)
                    failures.push_back (("board initial \"" + chip->getInitial() + "\" " + r.text.toDisplayString (false)
                                         + " on " + r.background.toDisplayString (false) + " (" + juce::String (ratio, 2)
                                         + ":1)").toStdString());
            }
        }

        /** Piano keys stand out from the page, and show when pressed. */
        void pianoKeys (std::vector<std::string>& failures)
        {
            auto& page = showPage (5);
            auto& keys = access->synthPage().pianoKeys;
            ASSERT_EQ (keys.size(), 13u);

            // Per key: a point of its body clear of other keys, a point of its bottom edge above
            // it, and what lies just below the key (the page under a white key, a white key under
            // a black one).
            struct Probe
            {
                juce::Point<int> body, edge, below;
            };
            std::vector<Probe> probes;
            for (auto& key : keys)
            {
                const auto b = page.getLocalArea (key.get(), key->getLocalBounds());
                // A black key straddles the gap between two white keys: probe its left half.
                const int x = key->isBlack ? b.getX() + b.getWidth() / 4 : b.getCentreX();
                probes.push_back ({ { x, key->isBlack ? b.getCentreY() : b.getY() + b.getHeight() * 4 / 5 },
                                    { x, b.getBottom() - 1 }, { x, b.getBottom() + 3 } });
            }

            const auto atRest = render (page);
            for (auto& key : keys)
                key->setState (juce::Button::buttonDown);
            const auto pressed = render (page);
            for (auto& key : keys)
                key->setState (juce::Button::buttonNormal);

            for (size_t i = 0; i < keys.size(); ++i)
            {
                const auto& p = probes[i];
                const auto note = tezmo::SynthKeyboard::pianoKeyTable()[i].note;
                const auto below = atRest.getPixelAt (p.below.x, p.below.y);
                const auto body = atRest.getPixelAt (p.body.x, p.body.y);
                // Its body, or at least its outline, marks the key off from what is around it.
                const auto standing = juce::jmax (contrast (body, below), contrast (atRest.getPixelAt (p.edge.x, p.edge.y), below));
                if (standing < 3.0)
                    failures.push_back ((note + ": " + body.toDisplayString (false) + " on " + below.toDisplayString (false)
                                         + " (" + juce::String (standing, 2) + ":1)").toStdString());

                // Told apart at a glance, by hue or by lightness.
                const auto down = pressed.getPixelAt (p.body.x, p.body.y);
                if (const auto difference = tezmo::ThemePalette::colourDifference (down, body); difference < 20.0)
                    failures.push_back ((note + " pressed: " + down.toDisplayString (false) + " against "
                                         + body.toDisplayString (false) + " at rest (colour difference "
                                         + juce::String (difference, 1) + ")").toStdString());
            }
        }

        /** Dialogs and the file chooser take the theme's colours, and their texts read on them. */
        void dialogsAndTheFileChooser (std::vector<std::string>& failures)
        {
            const auto& p = tezmo::ThemePalette::getCurrent();
            // In the theme's colours, not the framework's dark box, and every text readable on them.
            const auto check = [&] (juce::Component& box, const juce::String& what, juce::uint32 expectedFill)
            {
                const auto fill = read (render (box), box.getLocalBounds().reduced (4)).background;
                if (fill != juce::Colour (expectedFill))
                    failures.push_back ((what + " is " + fill.toDisplayString (false) + ", not the theme's "
                                         + juce::Colour (expectedFill).toDisplayString (false)).toStdString());
                Canvas canvas;
                for (auto& f : unreadableTexts (box, what, canvas))
                    failures.push_back (std::move (f));
            };

            // Each kind as the user meets it, one at a time.
            auto& dialogs = access->dialogs();
            dialogs.promptText ("Save FX Preset", "Name this preset:", "Preset", "Save", "Cancel", {});
            dialogs.askOkCancel (juce::MessageBoxIconType::WarningIcon, "Delete Preset", "Delete it?", "Delete", "Cancel", {});
            dialogs.showMessage (juce::MessageBoxIconType::InfoIcon, "tezmo", "A note.", "OK");
            for (const auto* what : { "message", "question", "prompt" })
            {
                auto* window = dialogs.getPendingWindow();
                ASSERT_NE (window, nullptr) << what;
                check (*window, what, p.panel);
                dialogs.answer (0);
            }

            // The file chooser the framework builds where the desktop offers none of its own.
            const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
            juce::WildcardFileFilter filter ("*.wav", "*", {});
            juce::FileBrowserComponent browser (flags, juce::File::getCurrentWorkingDirectory(), &filter, nullptr);
            juce::FileChooserDialogBox chooser ("Choose a sound", {}, browser, false,
                                                browser.findColour (juce::AlertWindow::backgroundColourId));
            chooser.setSize (600, 500);
            browser.setFileName ("sound.wav");
            check (chooser, "file chooser", p.panelAlt);   // mostly its list
        }

        /** Selected text in every text box reads on its selection. The Speech page's box keeps its
            text selected after speaking; any box can hold a selection the user made. Last: it puts
            text into the empty boxes. */
        void selectedTextInEveryTextBox (std::vector<std::string>& failures)
        {
            const auto check = [&] (juce::Component& root, const juce::String& where)
            {
                std::vector<juce::TextEditor*> editors;
                collectEditors (root, editors);
                for (auto* editor : editors)
                {
                    if (editor->isEmpty())
                        editor->setText ("Selected words", false);
                    editor->selectAll();
                }

                // Where the selected characters are: the selection's fill with the text on it.
                std::vector<std::pair<juce::TextEditor*, juce::Rectangle<int>>> selections;
                juce::RectangleList<int> areas;
                for (auto* editor : editors)
                {
                    const auto area = root.getLocalArea (editor, editor->getTextBounds ({ 0, editor->getTotalNumChars() }).getBounds())
                                          .getIntersection (shownArea (root, *editor));
                    if (area.getWidth() < 4 || area.getHeight() < 4)
                        continue;
                    selections.push_back ({ editor, area });
                    areas.add (area);
                }
                if (selections.empty())
                    return;

                const auto& image = shownCanvas.render (root, areas);
                for (const auto& [editor, area] : selections)
                {
                    const auto r = read (image, area);
                    if (const auto ratio = contrast (r.text, r.background); ratio < 3.0)
                        failures.push_back ((where + ": \"" + editor->getText().substring (0, 40) + "\" selected, "
                                             + r.text.toDisplayString (false) + " on " + r.background.toDisplayString (false)
                                             + " (" + juce::String (ratio, 2) + ":1)").toStdString());
                }
            };

            for (int page = 0; page < 8; ++page)
                check (showPage (page), pageNames[page]);
            check (*main, "Window");   // the search box
        }

    private:
        // Every text of the window shown whole and not measured before, the board chips' names
        // included, with less than 3:1 contrast against what lies around its letters. Adds what
        // it measured to `measured`.
        std::vector<std::string> unreadableOverThePicture (const juce::String& where, std::set<juce::Component*>& measured)
        {
            std::vector<ShownText> texts;
            for (auto* child : main->getChildren())
                collectTexts (*child, texts);
            if (access->boardPage().isVisible())
                for (auto& chip : access->boardPage().boardBar.chips)
                    // Right of the thumbnail, a square as high as the chip less its margins.
                    texts.push_back ({ chip.get(), chip->boardName, chip->getLocalBounds().withTrimmedLeft (chip->getHeight()) });

            // Those shown whole and not measured before, each once.
            std::vector<std::pair<const ShownText*, juce::Rectangle<int>>> toMeasure;
            juce::RectangleList<int> areas;
            for (const auto& text : texts)
            {
                const auto area = main->getLocalArea (text.component, text.area);
                if (area.getWidth() < 4 || area.getHeight() < 4 || measured.count (text.component) != 0
                    || ! shownArea (*main, *text.component).contains (area))
                    continue;
                measured.insert (text.component);
                toMeasure.push_back ({ &text, area });
                areas.add (area);
            }
            if (toMeasure.empty())
                return {};

            // The window, and the window without the texts: what a text changes is where it shows.
            const auto& shown = shownCanvas.render (*main, areas);
            for (const auto& text : texts)
                text.component->setAlpha (0.0f);
            const auto& bare = bareCanvas.render (*main, areas);
            for (const auto& text : texts)
                text.component->setAlpha (1.0f);

            std::vector<std::string> failures;
            for (const auto& [text, area] : toMeasure)
            {
                const auto letters = changedBounds (shown, bare, area);
                if (letters.isEmpty())
                {
                    failures.push_back ((where + ": \"" + text->text.substring (0, 40) + "\" does not show").toStdString());
                    continue;
                }
                const auto r = read (shown, letters);
                if (const auto ratio = contrast (r.text, r.background); ratio < 3.0)
                    failures.push_back (failureLine (where, *text, r, ratio).toStdString());
            }
            return failures;
        }

        std::optional<tezmo::test::FreshWorkingDirectory> work;
        Canvas shownCanvas, bareCanvas;
    };
}

// Every row on the theme's window. Rows run in this order on one window: each leaves the window as
// the next one expects it.
TEST_P (ThemeContrast, EveryTextKeyDialogAndSelectionStandsOut)
{
    using Row = void (ThemeContrast::*) (std::vector<std::string>&);
    const std::pair<const char*, Row> rows[] = {
        { "every text of every page", &ThemeContrast::everyTextOfEveryPage },
        { "every text over a picture", &ThemeContrast::everyTextOverAPicture },
        { "board initials", &ThemeContrast::boardInitials },
        { "piano keys", &ThemeContrast::pianoKeys },
        { "dialogs and the file chooser", &ThemeContrast::dialogsAndTheFileChooser },
        { "selected text in every text box", &ThemeContrast::selectedTextInEveryTextBox },
    };

    const auto [theme, atStart] = GetParam();
    const auto window = std::string (theme) + (atStart ? ", at start" : ", live");
    SCOPED_TRACE (window);
    ASSERT_TRUE (openWindow (atStart));
    for (const auto& [name, row] : rows)
    {
        SCOPED_TRACE (name);
        std::vector<std::string> failures;
        (this->*row) (failures);
        EXPECT_TRUE (failures.empty()) << window << ", " << name << ":\n" << lines (failures);
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltInThemes, ThemeContrast, ::testing::Combine (::testing::ValuesIn (builtInThemes), ::testing::Bool()),
                          caseName);

//==============================================================================
namespace
{
    class TooltipTest : public tezmo::test::MainComponentFixture {};
}

TEST_F (TooltipTest, HoveringAControlWithATooltipShowsItInTheThemesColours)
{
    access->themes().chooseTheme ("Cyberpunk Magenta");
    main->addToDesktop (0);
    main->setVisible (true);

    auto& slider = access->sidebar().monitorVolumeSlider;
    ASSERT_TRUE (slider.isShowing());
    const auto tip = slider.getTooltip();
    ASSERT_TRUE (tip.isNotEmpty());

    auto* tooltips = main->getChildren().getLast();
    for (auto* child : main->getChildren())
        if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
            tooltips = child;
    auto* window = dynamic_cast<juce::TooltipWindow*> (tooltips);
    ASSERT_NE (window, nullptr) << "the main window has no tooltip window";
    EXPECT_FALSE (window->isVisible());

    // The pointer moves onto the slider: the window's peer receives the move as the display
    // server delivers it.
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return main->getPeer() != nullptr; }));
    // Tooltips are for the program in front, as the user's window is.
    main->toFront (true);
    ASSERT_TRUE (tezmo::test::pumpUntil ([] { return juce::Process::isForegroundProcess(); }));
    const auto centre = slider.getScreenBounds().getCentre();
    juce::Desktop::setMousePosition (centre);
    main->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                       main->getLocalPoint (nullptr, centre).toFloat(), juce::ModifierKeys(),
                                       juce::MouseInputSource::defaultPressure,
                                       juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return window->isVisible(); }));

    // Sized for this text, next to the pointer.
    const auto expected = window->getLookAndFeel().getTooltipBounds (tip, centre,
                                                                       main->getScreenBounds());
    EXPECT_EQ (window->getWidth(), expected.getWidth());
    EXPECT_EQ (window->getHeight(), expected.getHeight());

    // Drawn in the tooltip colours of the theme in force.
    const auto shot = window->createComponentSnapshot (window->getLocalBounds());
    const auto& p = tezmo::ThemePalette::getCurrent();
    EXPECT_EQ (shot.getPixelAt (window->getWidth() / 2, 2).getARGB(), tezmo::ThemePalette::roleOr (p.tooltipBg, p.panelAlt).getARGB());

    main->removeFromDesktop();
}
