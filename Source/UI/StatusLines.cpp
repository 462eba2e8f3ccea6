/*
 * Shows up to maxLines status lines as stacked labels, each fitted to the width by shortening the
 * names it mentions, with the full text as a tooltip when shortened. setLines splits texts at line
 * breaks, keeps each piece's own names, caps the count and skips the relayout when nothing
 * changed. layoutLines then fits, colours, places and shows each label, hiding the unused ones;
 * font changes and resizes relayout too.
 */
#include "UI/StatusLines.h"

#include "UI/NameFitting.h"
#include "UI/TextOverPicture.h"

namespace tezmo::ui
{

StatusLines::StatusLines()
{
    // It paints nothing of its own: its lines lie straight over the window's backdrop, and lay
    // their plates over a picture as any label there does.
    markSeeThrough (*this);
    // All labels exist from the start, hidden until layoutLines gives them a line. A horizontal
    // scale of 1.0 stops squashing, because fitting is done by shortening the text instead, and
    // taking mouse events lets a tooltip appear on hover.
    for (auto& label : labels)
    {
        styleLabel (label, fontHeight, false, TextRole::textDim);
        label.setMinimumHorizontalScale (1.0f);
        label.setInterceptsMouseClicks (true, false);
        addChildComponent (label);
    }
}

void StatusLines::setFontHeight (float height)
{
    fontHeight = height;
    for (auto& label : labels)
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
    layoutLines();
}

// The total height is rounded up, plus one pixel: at a font height of 13.6, two lines need 29 px,
// while layoutLines places rows at ceil (13.6) = 14 px each, 28 in all.
int StatusLines::getHeightForLines (int lines) const
{
    return juce::roundToInt (std::ceil (juce::Font (fontHeight).getHeight() * (float) lines)) + 1;
}

// Each piece keeps only the names it contains, so "Loaded A\nFailed B" with names {A, B} becomes
// two lines with {A} and {B}. Pieces past maxLines are dropped, and an identical result returns
// before any relayout.
void StatusLines::setLines (std::vector<Line> lines)
{
    // A text's own line breaks start lines of their own.
    std::vector<Line> split;
    for (const auto& line : lines)
    {
        const auto parts = juce::StringArray::fromLines (line.text);
        for (const auto& part : parts)
        {
            Line piece { part, {}, line.role };
            for (const auto& name : line.names)
                if (name.isNotEmpty() && part.contains (name))
                    piece.names.add (name);
            split.push_back (piece);
        }
    }
    if ((int) split.size() > maxLines)
        split.resize ((size_t) maxLines);

    if (split.size() == shown.size())
    {
        bool same = true;
        for (size_t i = 0; i < split.size() && same; ++i)
            same = split[i].text == shown[i].text && split[i].role == shown[i].role && split[i].names == shown[i].names;
        if (same)
            return;
    }
    shown = std::move (split);
    layoutLines();
}

juce::String StatusLines::getText() const
{
    juce::StringArray texts;
    for (const auto& line : shown)
        texts.add (line.text);
    return texts.joinIntoString ("\n");
}

TextRole StatusLines::getRole (int index) const
{
    return juce::isPositiveAndBelow (index, (int) shown.size()) ? shown[(size_t) index].role : TextRole::textDim;
}

juce::String StatusLines::getShownText (int index) const
{
    // Returns the label's fitted text, which may be shorter than the line given.
    return juce::isPositiveAndBelow (index, maxLines) ? labels[(size_t) index].getText() : juce::String();
}

juce::String StatusLines::getShownTooltip (int index) const
{
    return juce::isPositiveAndBelow (index, maxLines) ? tooltips[(size_t) index] : juce::String();
}

juce::String StatusLines::fitted (const Line& line, const juce::Font& font, float width)
{
    return fitByShorteningNames (line.text, line.names, font, width);
}

void StatusLines::resized()
{
    layoutLines();
}

void StatusLines::layoutLines()
{
    const auto font = juce::Font (fontHeight, juce::Font::plain);
    const int lineHeight = juce::roundToInt (std::ceil (font.getHeight()));
    const float room = getRoomForText();
    for (size_t i = 0; i < labels.size(); ++i)
    {
        auto& label = labels[i];
        if (i >= shown.size())
        {
            label.setVisible (false);
            continue;
        }
        const auto& line = shown[i];
        const auto text = fitted (line, font, room);
        label.setText (text, juce::dontSendNotification);
        // The tooltip carries the full text only when fitting shortened it, and is empty
        // otherwise.
        tooltips[i] = text != line.text ? line.text : juce::String();
        label.setTooltip (tooltips[i]);
        setTextRole (label, line.role);
        // Each label spans the full width, one row of lineHeight below the previous one.
        label.setBounds (0, (int) i * lineHeight, getWidth(), lineHeight);
        label.setVisible (true);
    }
}

} // namespace tezmo::ui
