#include "editor/MainUI.h"

#include "editor/PresetBrowsing.h"
#include "plugin/ParameterIDs.h"

#include <BinaryData.h>

namespace
{
/** A child's place on the panel, in design pixels. */
struct DesignBounds
{
    int x, y, width, height;
};

// The panel's layout, in the order the children are created (bottom to top).
constexpr DesignBounds bypassBounds { 1242, 593, 132, 54 };
constexpr DesignBounds predelayBounds { 99, 331, 142, 133 };
constexpr DesignBounds sizeBounds { 633, 107, 142, 133 };
constexpr DesignBounds bandBounds { 366, 331, 142, 133 };
constexpr DesignBounds widthBounds { 900, 107, 142, 133 };
constexpr DesignBounds dampBounds { 633, 331, 142, 133 };
constexpr DesignBounds mixBounds { 1167, 107, 142, 133 };
constexpr DesignBounds modBounds { 900, 331, 142, 133 };
constexpr DesignBounds earlySizeBounds { 99, 107, 142, 133 };
constexpr DesignBounds earlyLevelBounds { 366, 107, 142, 133 };
constexpr DesignBounds previousBounds { 101, 593, 54, 54 };
constexpr DesignBounds nextBounds { 553, 593, 54, 54 };
constexpr DesignBounds presetNameBounds { 164, 595, 380, 50 };
constexpr DesignBounds saveBounds { 665, 593, 132, 54 };
constexpr DesignBounds resetBounds { 803, 593, 132, 54 };
constexpr DesignBounds inputMeterBounds { 1424, 116, 19, 345 };
constexpr DesignBounds outputMeterBounds { 1498, 116, 19, 345 };

/** Above the panel's top edge, so the mouse never reaches it. */
constexpr DesignBounds hiddenButtonBounds { 616, -64, 16, 24 };

constexpr int framesPerStrip = 128;
constexpr auto backgroundColour = 0xff252e32;

juce::Rectangle<int> toRectangle (DesignBounds b)
{
    return { b.x, b.y, b.width, b.height };
}

/** A compiled-in picture by its resource name; null when it is missing or does not decode.
    Decoded once and shared: the image cache hands every caller the same image. */
juce::Image artwork (const char* resourceName)
{
    int size = 0;

    if (const auto* data = OrvArtwork::getNamedResource (resourceName, size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}
} // namespace

//==============================================================================
template <typename Widget>
std::unique_ptr<Widget> MainUI::addWidget (juce::Rectangle<int> bounds)
{
    auto widget = std::make_unique<Widget>();
    addAndMakeVisible (*widget);
    widget->setBounds (bounds);
    return widget;
}

MainUI::MainUI (tavrine::PluginState& state)
    : pluginState (state)
{
    bypassButton = addWidget<tavrine::ImageToggleButton> (toRectangle (bypassBounds));
    predelayKnob = addWidget<tavrine::Knob> (toRectangle (predelayBounds));
    sizeKnob = addWidget<tavrine::Knob> (toRectangle (sizeBounds));
    bandKnob = addWidget<tavrine::Knob> (toRectangle (bandBounds));
    widthKnob = addWidget<tavrine::Knob> (toRectangle (widthBounds));
    dampKnob = addWidget<tavrine::Knob> (toRectangle (dampBounds));
    mixKnob = addWidget<tavrine::Knob> (toRectangle (mixBounds));
    modKnob = addWidget<tavrine::Knob> (toRectangle (modBounds));
    earlySizeKnob = addWidget<tavrine::Knob> (toRectangle (earlySizeBounds));
    earlyLevelKnob = addWidget<tavrine::Knob> (toRectangle (earlyLevelBounds));
    previousPresetButton = addWidget<tavrine::ImageToggleButton> (toRectangle (previousBounds));
    nextPresetButton = addWidget<tavrine::ImageToggleButton> (toRectangle (nextBounds));
    presetNameButton = addWidget<tavrine::ImageToggleButton> (toRectangle (presetNameBounds));
    savePresetButton = addWidget<tavrine::ImageToggleButton> (toRectangle (saveBounds));
    resetButton = addWidget<tavrine::ImageToggleButton> (toRectangle (resetBounds));
    inputMeter = addWidget<tavrine::Knob> (toRectangle (inputMeterBounds));
    outputMeter = addWidget<tavrine::Knob> (toRectangle (outputMeterBounds));

    hiddenButton = std::make_unique<juce::TextButton>();
    addAndMakeVisible (*hiddenButton);
    hiddenButton->addListener (this);
    hiddenButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00a45c94));
    hiddenButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00181f22));
    hiddenButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0x00ffffff));
    hiddenButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0x00ffffff));
    hiddenButton->setBounds (toRectangle (hiddenButtonBounds));

    // A click on the panel would hand it the keyboard focus, and it would swallow the host's Return.
    hiddenButton->setWantsKeyboardFocus (false);

    backgroundImage = artwork ("resource_MainUI_background_png");

    // Silence until the first levels arrive: a host that is not playing sends none.
    for (auto* meter : { inputMeter.get(), outputMeter.get() })
    {
        meter->setRange (meterMinimumDb, meterMaximumDb, 0.0);
        meter->setValue (meterMinimumDb, juce::dontSendNotification);
    }

    setSize (designWidth, designHeight);
    presetNameButton->setButtonText (pluginState.presetName);

    for (auto* button : { resetButton.get(), nextPresetButton.get(), previousPresetButton.get(),
                          presetNameButton.get(), savePresetButton.get() })
        button->addListener (this);

    // The button takes the parameter's state before the parameter listens to it, so opening the
    // editor neither sets the parameter nor tells the host anything.
    pluginState.bind (BYPASS, bypassButton.get());

    pluginState.bind (PREDELAY, predelayKnob.get());
    pluginState.bind (SIZE, sizeKnob.get());
    pluginState.bind (BANDWIDTH, bandKnob.get());
    pluginState.bind (DAMPING, dampKnob.get());
    pluginState.bind (WIDTH, widthKnob.get());
    pluginState.bind (MIX, mixKnob.get());
    pluginState.bind (MODULATION, modKnob.get());
    pluginState.bind (EARLY_LEVEL, earlyLevelKnob.get());
    pluginState.bind (EARLY_SIZE, earlySizeKnob.get());

    // Push buttons: their toggle state stays off, so they never show their on picture.
    for (auto* button : { previousPresetButton.get(), nextPresetButton.get(), resetButton.get(),
                          savePresetButton.get(), presetNameButton.get() })
        button->setClickingTogglesState (false);

    const auto earlyKnobStrip = artwork ("resource_Knob_early_strip_png");
    const auto mainKnobStrip = artwork ("resource_Knob_main_strip_png");
    const auto meterStrip = artwork ("resource_Meter_strip_png");

    for (auto* knob : { earlySizeKnob.get(), earlyLevelKnob.get() })
        knob->setFilmStrip (earlyKnobStrip, framesPerStrip, true);

    for (auto* knob : { sizeKnob.get(), predelayKnob.get(), bandKnob.get(), dampKnob.get(),
                        widthKnob.get(), mixKnob.get(), modKnob.get() })
        knob->setFilmStrip (mainKnobStrip, framesPerStrip, true);

    for (auto* meter : { inputMeter.get(), outputMeter.get() })
        meter->setFilmStrip (meterStrip, framesPerStrip, false);

    previousPresetButton->setImages (artwork ("resource_Previous_off_png"),
                                     artwork ("resource_Previous_hover_png"),
                                     artwork ("resource_Previous_on_png"));
    nextPresetButton->setImages (artwork ("resource_Next_off_png"),
                                 artwork ("resource_Next_hover_png"),
                                 artwork ("resource_Next_on_png"));
    resetButton->setImages (artwork ("resource_Reset_off_png"),
                            artwork ("resource_Reset_hover_png"),
                            artwork ("resource_Reset_on_png"));
    bypassButton->setImages (artwork ("resource_Bypass_off_png"),
                             artwork ("resource_Bypass_hover_png"),
                             artwork ("resource_Bypass_on_png"));
    savePresetButton->setImages (artwork ("resource_Save_off_png"),
                                 artwork ("resource_Save_hover_png"),
                                 artwork ("resource_Save_on_png"));
}

MainUI::~MainUI()
{
    // While the widgets still exist: afterwards no parameter may point at one of them. The
    // fallback parameter too, which holds any widget bound to an ID nobody registered.
    for (auto* parameter : pluginState.parameters)
        parameter->unBind();

    if (pluginState.fallbackParameter != nullptr)
        pluginState.fallbackParameter->unBind();

    for (auto* order : pluginState.effectRackOrders)
        order->listeners.clear();

    // In declaration order.
    bypassButton.reset();

    for (auto* knob : { &predelayKnob, &sizeKnob, &bandKnob, &widthKnob, &dampKnob,
                        &mixKnob, &modKnob, &earlySizeKnob, &earlyLevelKnob })
        knob->reset();

    for (auto* button : { &previousPresetButton, &nextPresetButton, &presetNameButton,
                          &savePresetButton, &resetButton })
        button->reset();

    inputMeter.reset();
    outputMeter.reset();
    hiddenButton.reset();
}

//==============================================================================
void MainUI::paint (juce::Graphics& g)
{
    // The flat colour shows only where the background artwork could not be decoded.
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colours::black);
    g.drawImage (backgroundImage, 0, 0, designWidth, designHeight,
                 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
}

void MainUI::resized()
{
}

void MainUI::buttonClicked (juce::Button* button)
{
    if (button == hiddenButton.get())
        return;

    if (button == resetButton.get())
        presetBrowsing::resetParameters (pluginState);
    else if (button == nextPresetButton.get())
        presetBrowsing::stepPreset (pluginState, *presetNameButton, presetBrowsing::Step::next);
    else if (button == previousPresetButton.get())
        presetBrowsing::stepPreset (pluginState, *presetNameButton, presetBrowsing::Step::previous);
    else if (button == savePresetButton.get())
        presetBrowsing::savePreset (pluginState, *presetNameButton);
    else if (button == presetNameButton.get())
        presetBrowsing::showPresetMenu (pluginState, *presetNameButton);
}
