// The framework's one translation unit: every framework source is compiled through here.

#include "framework/DataFolder.cpp"
#include "framework/SharedTimer.cpp"
#include "framework/BPMAndTimeSignature.cpp"
#include "framework/PellAudioParameter.cpp"
#include "framework/StateRecords.cpp"
#include "framework/PluginState.cpp"
#include "framework/ParameterWidgetBindings.cpp"
#include "framework/PopupDisplayComponent.cpp"
#include "framework/UntrustedXml.cpp"
#include "framework/PluginStateXml.cpp"
#include "framework/PresetFiles.cpp"
#include "framework/PellAudioProcessor.cpp"
