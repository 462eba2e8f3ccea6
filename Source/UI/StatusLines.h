#pragma once

#include <JuceHeader.h>
#include <array>
#include <vector>

#include "UI/LookAndFeel.h"

namespace tezmo::ui
{

/** A few lines of status, each on a line of its own and in a colour of its own (what is wrong
    reads in the danger colour, the rest dim). Every line reads whole at any width: where one does
    not fit, the names in it (device names can be long, and a user cannot shorten them) are
    shortened in their middle, and the whole line is its tooltip. */
class StatusLines : public juce::Component
{
public:
    static constexpr int maxLines = 3;

    struct Line
    {
        juce::String text;
        juce::StringArray names;     // parts of text that may be shortened, in the order they appear
        TextRole role = TextRole::textDim;
    };

    StatusLines();

    /** The lines, at most maxLines (a text's own line breaks start new lines with its role). */
    void setLines (std::vector<Line> lines);

    /** The whole text, lines joined by line breaks. */
    juce::String getText() const;
    int getNumLines() const noexcept { return (int) shown.size(); }
    /** The role of line `index`. */
    TextRole getRole (int index) const;
    /** What line `index` shows now, shortened as it must be, and its tooltip (the whole line when
        it is shortened). */
    juce::String getShownText (int index) const;
    juce::String getShownTooltip (int index) const;
    /** The width line `index` has for its text. */
    float getRoomForText() const noexcept { return (float) juce::jmax (0, getWidth() - textMargin); }

    void setFontHeight (float height);
    /** The height at which maxLines lines show. */
    int getHeightForLines (int lines = maxLines) const;

    /** The text shortened until it fits `width` in `font`, as every device name is
        (fitByShorteningNames): the longest name loses a character from its middle at a time
        ("Long-Na…1234"). Unchanged when it fits, or has no name. */
    static juce::String fitted (const Line& line, const juce::Font& font, float width);

    void resized() override;

private:
    // The label draws its text a few pixels in from its sides.
    static constexpr int textMargin = 6;
    std::array<juce::Label, maxLines> labels;
    std::array<juce::String, maxLines> tooltips;
    std::vector<Line> shown;
    float fontHeight = 10.5f;

    void layoutLines();
};

} // namespace tezmo::ui
