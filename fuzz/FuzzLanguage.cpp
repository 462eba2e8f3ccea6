// A language file in the languages folder: read, chosen, and every button text translated.

#include "FuzzInput.h"
#include "Themes/LanguageManager.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = tezmo::fuzz::writeInput ("languages/fuzz.lang.json", data, size);
    tezmo::LanguageManager languages;
    languages.loadUserLanguages (file.getParentDirectory());
    for (const auto& name : languages.getLanguageNames())
    {
        languages.setLanguage (name);
        for (const auto& id : tezmo::LanguageManager::getElementIds())
            languages.translate (id);
    }
    tezmo::LanguageManager::readSelection (file);
    return 0;
}
