// Shared palette, layout and drawing helpers of the artwork generator.
//
// Every picture is drawn from the same design pixels the panel uses, so the button pictures can be
// cut from the very background they sit on and the meter's scale lines up with its strip.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
//==============================================================================
// Picture sizes and frame layouts the panel relies on.
constexpr int panelWidth = 1594;
constexpr int panelHeight = 661;
constexpr int numFrames = 128;
constexpr int knobFrameWidth = 142;
constexpr int knobFrameHeight = 133;
constexpr int meterFrameWidth = 19;
constexpr int meterFrameHeight = 345;

//==============================================================================
// Meter scale: +6 dB at row 2 and -60 dB at row 343, 31 rows for every 6 dB, so the zone
// boundaries at 0 dB and -12 dB fall on whole pixel rows.
constexpr float meterMaxDb = 6.0f;
constexpr float meterMinDb = -60.0f;
constexpr float meterTopRow = 2.0f;
constexpr float meterRowsPerDb = 31.0f / 6.0f;
constexpr float meterAmberDb = -12.0f;
constexpr float meterRedDb = 0.0f;

/** Row inside a meter frame (0 = top) where the given level lies. */
inline float meterRowForDb (float dB)
{
    return meterTopRow + (meterMaxDb - dB) * meterRowsPerDb;
}

/** The level a meter frame stands for: the lowest level the meter shows with that frame. */
inline float meterDbForFrame (int frame)
{
    return meterMinDb + (meterMaxDb - meterMinDb) * (float) frame / (float) (numFrames - 1);
}

//==============================================================================
struct Palette
{
    static inline const juce::Colour panelTop { 0xff2a3236 };
    static inline const juce::Colour panelBottom { 0xff1c2225 };
    static inline const juce::Colour barTop { 0xff171c1f };
    static inline const juce::Colour barBottom { 0xff111517 };
    static inline const juce::Colour sectionTop { 0xff2e373c };
    static inline const juce::Colour sectionBottom { 0xff242b2f };
    static inline const juce::Colour outline { 0xff0b0e10 };
    static inline const juce::Colour recess { 0xff0c0f11 };
    static inline const juce::Colour label { 0xffc9d1d5 };
    static inline const juce::Colour caption { 0xff97a4aa }; // light enough to read at a third of the size
    static inline const juce::Colour scale { 0xff66737a };
    static inline const juce::Colour accent { 0xff90ee90 };     // the product's light green
    static inline const juce::Colour earlyAccent { 0xffe5cc84 }; // the framework's gold
    static inline const juce::Colour bypassLit { 0xffffb347 };
    static inline const juce::Colour pointer { 0xfff2f5f6 };
};

//==============================================================================
/** Where the panel places each picture (design pixels). */
struct Layout
{
    struct Knob
    {
        const char* label;
        int x, y;
        bool early;
    };

    static constexpr Knob knobs[] = {
        { "EARLY SIZE", 99, 107, true },  { "EARLY LEVEL", 366, 107, true }, { "SIZE", 633, 107, false },
        { "WIDTH", 900, 107, false },     { "MIX", 1167, 107, false },       { "PRE-DELAY", 99, 331, false },
        { "BANDWIDTH", 366, 331, false }, { "DAMPING", 633, 331, false },    { "MODULATION", 900, 331, false },
    };

    static inline const juce::Rectangle<int> inputMeter { 1424, 116, meterFrameWidth, meterFrameHeight };
    static inline const juce::Rectangle<int> outputMeter { 1498, 116, meterFrameWidth, meterFrameHeight };

    static inline const juce::Rectangle<int> previousButton { 101, 593, 54, 54 };
    static inline const juce::Rectangle<int> presetName { 164, 595, 380, 50 };
    static inline const juce::Rectangle<int> nextButton { 553, 593, 54, 54 };
    static inline const juce::Rectangle<int> saveButton { 665, 593, 132, 54 };
    static inline const juce::Rectangle<int> resetButton { 803, 593, 132, 54 };
    static inline const juce::Rectangle<int> bypassButton { 1242, 593, 132, 54 };

    static constexpr int headerHeight = 66;
    static constexpr int footerTop = 540;
};

//==============================================================================
/** JUCE's default rotary range of a slider, which the knobs keep (radians clockwise from 12 o'clock). */
constexpr float rotaryStart = juce::MathConstants<float>::pi * 1.2f;
constexpr float rotaryEnd = juce::MathConstants<float>::pi * 2.8f;

/** The design font at a given weight ("Regular", "Medium", "SemiBold", "Bold", "Light"). */
juce::Font font (const juce::String& weight, float height, float tracking = 0.0f);

/** Height of a capital letter (and of a figure) in every text on the panel, in design pixels. The editor
    opens at half size and goes down to a third, so this gives 8 and about 5 screen pixels there. */
constexpr float labelCapHeight = 16.0f;

/** The design font sized so that its capitals are the given number of pixels tall. */
juce::Font fontWithCapHeight (const juce::String& weight, float capHeight, float tracking = 0.0f);

/** Stops the generator: a picture that cannot be drawn as designed is not written at all. */
[[noreturn]] void fail (const juce::String& message);

/** True when the design font is installed (JUCE otherwise falls back silently). */
bool designFontAvailable();

/** Draws one line of text in an area. */
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& f,
                  juce::Colour colour, juce::Justification justification = juce::Justification::centred);

//==============================================================================
juce::Image createBackground();
juce::Image createKnobStrip (bool early);
juce::Image createMeterStrip();

enum class ButtonState
{
    off,
    hover,
    on
};

enum class ButtonKind
{
    bypass,
    reset,
    save,
    next,
    previous
};

/** A button picture, drawn over the part of the background it covers. */
juce::Image createButton (const juce::Image& background, ButtonKind kind, ButtonState state);

} // namespace artwork
