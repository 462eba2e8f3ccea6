// An App Mod's settings file as the host reads it when the mod first asks for a setting. Its names
// are kept as plain strings rather than the framework's identifiers: it reads as the framework's
// parser reads it, is written in the same bytes as the framework's objects of it would be, and the
// size the host counts as keys are set is the size it writes.

#include "FuzzInput.h"
#include "App/JsonFiles.h"
#include "Mods/AppModHost.h"

namespace
{
    struct QuietLog : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    juce::var asVar (const tezmo::JsonMembers::Ptr& members) { return juce::var (members.get()); }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLog quiet;
    juce::Logger::setCurrentLogger (&quiet);

    tezmo::AppModHost host;
    host.tellUser = nullptr;
    host.folder = tezmo::fuzz::folder();
    tezmo::AppMod mod;
    mod.fileName = "fuzz.so";
    const auto file = tezmo::fuzz::writeInput (".moddata/fuzz.so.json", data, size);
    host.loadSettings (mod);
    if (mod.settings == nullptr)
        std::abort();

    // No file (an empty input is not written) holds no settings, as an empty one.
    const auto text = tezmo::readTextFile (file).value_or (juce::String());
    const auto framework = tezmo::parseJson (text);
    const bool readable = mod.unreadableNotice.isEmpty();
    if (readable != (framework.getDynamicObject() != nullptr || text.trim().isEmpty()))
        std::abort();
    if (framework.getDynamicObject() != nullptr)
        for (const auto form : { tezmo::JsonForm::oneLine, tezmo::JsonForm::multiLine })
            if (tezmo::toJsonText (asVar (mod.settings), form) != tezmo::toJsonText (framework, form))
                std::abort();

    if (mod.settingsBytes != tezmo::jsonBytes (asVar (mod.settings)))
        std::abort();
    for (const auto* key : { "fuzz", "a", "\xc3\xa9" })
        if (host.setSetting (mod, juce::String::fromUTF8 (key), "value \"\xc3\xa9\"") && mod.settingsBytes != tezmo::jsonBytes (asVar (mod.settings)))
            std::abort();

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
