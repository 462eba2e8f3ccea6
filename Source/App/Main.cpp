#include <JuceHeader.h>

#include "App/TezmoApplication.h"

START_JUCE_APPLICATION (TezmoApplication)
