// The parameter's widget bindings: combo-box binding, unbinding, the widget side of the refresh,
// the widget callbacks with their host notifications, the value bubble and the right-click menu.

#include "framework/PellAudioParameter.h"
#include "framework/PluginState.h"
#include "framework/PopupDisplayComponent.h"
#include "framework/StateRecords.h"
#include "editor/Knob.h"

namespace tavrine
{
namespace
{
constexpr int bubbleDistance = 10;
constexpr int bubbleArrowLength = 10;

// Right button or control key, as the host platforms ask for a context menu.
constexpr int popupMenuClickFlags = juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;

constexpr int firstModulationItemId = 3;
const juce::String noModulationName ("---");

int nearestItemId (float valueInUnits)
{
    // Ties go to the even id, as the floating-point unit rounds by default.
    return (int) std::nearbyint (valueInUnits);
}

/** The matrix rows that target one destination, and the ids their menu entries take. */
struct ModulationMenuLayout
{
    ModulationMenuLayout (const ModulationMatrixState& matrix, int destination)
    {
        for (int row = 0; row < matrix.getNumUsableRows(); ++row)
            if (matrix.rows[row]->destination == destination && matrix.rows[row]->destinationName != noModulationName)
                targetingRows.add (row);

        const auto n = targetingRows.size();
        firstAddId = firstModulationItemId + 2 * n;
        firstRemoveId = firstAddId + juce::jmax (0, matrix.sourceNames.size() - 1);
        removeAllId = firstRemoveId + n;
    }

    static int enableId (int i) noexcept { return firstModulationItemId + 2 * i; }
    static int disableId (int i) noexcept { return firstModulationItemId + 2 * i + 1; }

    juce::Array<int> targetingRows;
    int firstAddId = 0, firstRemoveId = 0, removeAllId = 0;
};
} // namespace

//==============================================================================
void PluginState::bind (const juce::String& parameterID, Knob* knob, bool)
{
    auto& parameter = getParameterForID (parameterID);
    parameter.popupDisplayEnabled = true;
    parameter.notifyUI = true;
    parameter.slider = knob;

    knob->addListener (&parameter);
    knob->setName (parameter.name);
    knob->setComponentID (parameter.name);

    knob->addMouseListener (&parameter, false);
    knob->setRange (parameter.range.start, parameter.range.end, parameter.range.interval);
    knob->setSkewFactor (parameter.range.skew, false);
    knob->setValue (parameter.range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())),
                    juce::dontSendNotification);

    if (juce::isPositiveAndBelow (parameter.modulationIndex, modulationAmounts.size()))
    {
        knob->modulationAmount = modulationAmounts.getRawDataPointer() + parameter.modulationIndex;
        knob->modulationIsNormalised = true;
    }
}

void PluginState::bind (const juce::String& parameterID, juce::Button* button)
{
    auto& parameter = getParameterForID (parameterID);
    parameter.notifyUI = true;
    parameter.button = button;
    button->setName (parameter.name);
    button->addMouseListener (&parameter, false);

    // The parameter is not listening yet, so taking its state neither sets it nor tells the host.
    button->setToggleState (parameter.getValue() != 0.0f, juce::sendNotification);
    button->addListener (&parameter);
}

//==============================================================================
void PellAudioParameter::bind (juce::ComboBox* box, bool notify)
{
    notifyUI = notify;
    comboBox = box;
    box->setName (name);

    // Synchronous, so that the selection reaches the box's other listeners but not this parameter,
    // which only starts listening below: binding never edits the parameter or tells the host.
    if (notify)
    {
        box->addMouseListener (this, false);
        box->setSelectedId (nearestItemId (range.convertFrom0to1 (getClampedProportion())), juce::sendNotificationSync);
    }

    box->addListener (this);
}

void PellAudioParameter::bindLinked (juce::ComboBox* box)
{
    linkedComboBox = box;
    box->setName (name);
    box->addMouseListener (this, false);
    box->setSelectedId (nearestItemId (range.convertFrom0to1 (getClampedProportion())), juce::sendNotificationSync);
    box->addListener (this);
}

void PellAudioParameter::unBind()
{
    if (slider != nullptr)
    {
        slider->removeListener (this);
        slider->removeMouseListener (this);
        slider = nullptr;
    }

    if (button != nullptr)
    {
        button->removeListener (this);
        button->removeMouseListener (this);
        button = nullptr;
    }

    for (auto* box : { &comboBox, &linkedComboBox })
    {
        if (*box != nullptr)
        {
            (*box)->removeListener (this);
            (*box)->removeMouseListener (this);
            *box = nullptr;
        }
    }
}

void PellAudioParameter::refreshWidgets()
{
    const auto valueInUnits = range.convertFrom0to1 (getClampedProportion());

    if (slider != nullptr)
        slider->setValue (valueInUnits, juce::dontSendNotification);
    else if (button != nullptr)
        // The click notification reaches buttonClicked while `updating` is set, which drops it:
        // the refresh never echoes the value back to the host.
        button->setToggleState (valueInUnits != 0.0f, juce::sendNotification);
    else if (comboBox != nullptr)
        comboBox->setSelectedId (nearestItemId (valueInUnits), juce::dontSendNotification);

    // Synchronous, so that comboBoxChanged finds `updating` set and does not echo the value to the host.
    if (linkedComboBox != nullptr)
        linkedComboBox->setSelectedId (nearestItemId (valueInUnits), juce::sendNotificationSync);
}

//==============================================================================
void PellAudioParameter::sliderDragStarted (juce::Slider*)
{
    if (! updating)
        beginChangeGesture();
}

void PellAudioParameter::sliderDragEnded (juce::Slider*)
{
    if (! updating)
        endChangeGesture();
}

void PellAudioParameter::sliderValueChanged (juce::Slider* changedSlider)
{
    if (updating)
    {
        // A value from elsewhere waits for its refresh: drop this step, the refresh puts the knob back.
        triggerAsyncUpdate();
        updating = false;
        return;
    }

    const auto normalised = normalise ((float) changedSlider->getValue());
    setValue (normalised);
    sendValueChangedMessageToListeners (normalised);

    if (popupDisplay != nullptr && slider != nullptr)
    {
        popupDisplay->text = getDisplayText();
        popupDisplay->setPosition (slider, bubbleDistance, bubbleArrowLength);
        popupDisplay->repaint();
    }

    triggerAsyncUpdate();
    updating = false;
}

void PellAudioParameter::buttonStateChanged (juce::Button*)
{
}

void PellAudioParameter::buttonClicked (juce::Button* clickedButton)
{
    if (! updating)
    {
        const auto normalised = normalise (clickedButton->getToggleState() ? 1.0f : 0.0f);
        setValue (normalised);
        sendValueChangedMessageToListeners (normalised);
    }

    updating = false;
}

void PellAudioParameter::comboBoxChanged (juce::ComboBox* box)
{
    if (! updating)
    {
        beginChangeGesture();
        const auto normalised = normalise ((float) box->getSelectedId());
        setValue (normalised);
        sendValueChangedMessageToListeners (normalised);
        endChangeGesture();
    }

    updating = false;
}

//==============================================================================
void PellAudioParameter::mouseEnter (const juce::MouseEvent& e)
{
    if (! popupDisplayEnabled || slider == nullptr || e.eventComponent != slider || ! slider->isEnabled())
        return;

    popupDisplay = std::make_unique<PopupDisplayComponent> (*slider);

    // The editor that holds the knob shows the bubble above its scaled content. The top level's
    // first child is only a guess: in a stand-alone window it is a title-bar button, which would
    // clip the bubble away. It is used only for a knob that no editor holds.
    juce::Component* shownBy = slider->findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (auto* topLevel = slider->getTopLevelComponent(); shownBy == nullptr && topLevel->getNumChildComponents() > 0)
        shownBy = topLevel->getChildComponent (0);

    if (shownBy != nullptr)
        shownBy->addChildComponent (popupDisplay.get());

    popupDisplay->text = getDisplayText();
    popupDisplay->setPosition (slider, bubbleDistance, bubbleArrowLength);
    popupDisplay->repaint();
    popupDisplay->setVisible (true);
}

void PellAudioParameter::mouseExit (const juce::MouseEvent&)
{
    if (slider != nullptr)
        popupDisplay.reset();
}

void PellAudioParameter::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.testFlags (popupMenuClickFlags))
    {
        if (popupMenuEnabled)
            handlePopupMenuResult (openPopupMenu (e.eventComponent));

        return;
    }

    if (e.getNumberOfClicks() == 2 && slider != nullptr)
        // The knob's own change callback carries the default to the parameter and the host, without gesture.
        slider->setValue (range.convertFrom0to1 (defaultValue), juce::sendNotificationAsync);
}

//==============================================================================
juce::PopupMenu PellAudioParameter::createPopupMenu (juce::Component* target) const
{
    juce::PopupMenu menu;

    if (target != nullptr)
        menu.setLookAndFeel (&target->getLookAndFeel());

    menu.addSectionHeader ("Options");
    menu.addItem (midiLearnItemId, "Midi Learn", true, false);
    menu.addItem (midiUnlearnItemId, "Midi Unlearn", midiController != -1, false);

    if (modulationState != nullptr)
        addModulationItems (menu);

    return menu;
}

void PellAudioParameter::addModulationItems (juce::PopupMenu& menu) const
{
    const auto& matrix = *modulationState;
    const ModulationMenuLayout layout (matrix, modulationIndex);
    const auto n = layout.targetingRows.size();

    menu.addSeparator();

    if (n > 0)
    {
        menu.addSectionHeader ("Modulation Sources");

        for (int i = 0; i < n; ++i)
        {
            const auto& row = *matrix.rows[layout.targetingRows[i]];
            juce::PopupMenu rowMenu;
            rowMenu.addItem (ModulationMenuLayout::enableId (i), "Enable", true, row.enabled);
            rowMenu.addItem (ModulationMenuLayout::disableId (i), "Disable", true, ! row.enabled);
            menu.addSubMenu (row.sourceName, rowMenu);
        }

        menu.addSeparator();
    }

    juce::PopupMenu addMenu;

    for (int source = 1; source < matrix.sourceNames.size(); ++source)
        addMenu.addItem (layout.firstAddId + source - 1, matrix.sourceNames[source]);

    menu.addSubMenu ("Add Modulation Source", addMenu);

    juce::PopupMenu removeMenu;

    for (int i = 0; i < n; ++i)
        removeMenu.addItem (layout.firstRemoveId + i, matrix.rows[layout.targetingRows[i]]->sourceName);

    menu.addSubMenu ("Remove Modulation Source", removeMenu, n > 0);
    menu.addItem (layout.removeAllId, "Remove All Modulation Sources", n > 0, false);
}

void PellAudioParameter::applyModulationMenuResult (int result)
{
    auto& matrix = *modulationState;
    const ModulationMenuLayout layout (matrix, modulationIndex);
    const auto n = layout.targetingRows.size();

    if (result < firstModulationItemId)
        return;

    if (result < layout.firstAddId)
    {
        const auto row = layout.targetingRows[(result - firstModulationItemId) / 2];
        const auto enable = (result - firstModulationItemId) % 2 == 0;

        {
            const juce::ScopedLock lock (matrix.processor.getCallbackLock());
            matrix.rows[row]->enabled = enable;
        }

        matrix.listeners.call ([row] (ModulationMatrixState::Listener& l) { l.rowChanged (row, true); });
        return;
    }

    const auto clearRow = [&matrix] (int row) { matrix.setRow (row, 0, 0, noModulationName, noModulationName); };

    if (result < layout.firstRemoveId)
    {
        const auto source = result - layout.firstAddId + 1;

        // The new link takes the first row that has no destination.
        for (int row = 0; row < matrix.getNumUsableRows(); ++row)
        {
            if (matrix.rows[row]->destinationName == noModulationName)
            {
                const auto destinationName = juce::isPositiveAndBelow (modulationIndex, matrix.destinationNames.size())
                                                 ? matrix.destinationNames[modulationIndex]
                                                 : name;
                matrix.setRow (row, source, modulationIndex, matrix.sourceNames[source], destinationName);
                break;
            }
        }
    }
    else if (result < layout.removeAllId)
    {
        clearRow (layout.targetingRows[result - layout.firstRemoveId]);
    }
    else if (result == layout.removeAllId)
    {
        for (int i = 0; i < n; ++i)
            clearRow (layout.targetingRows[i]);
    }
}

int PellAudioParameter::openPopupMenu (juce::Component* target)
{
    return createPopupMenu (target).showAt (target);
}

void PellAudioParameter::handlePopupMenuResult (int result)
{
    if (modulationState != nullptr)
        applyModulationMenuResult (result);

    if (result > 0)
        for (int i = listeners.size(); --i >= 0;)
            if (auto* listener = listeners[i])
                listener->popupMenuResult (*this, result);

    if (slider != nullptr)
        popupDisplay.reset();
}
} // namespace tavrine
